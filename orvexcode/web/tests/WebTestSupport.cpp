/*
 * Shared helpers for the web engine tests: a one-time setup that points the engine's cache at a
 * per-process temporary folder and creates the Qt application, waits that spin the Qt event loop
 * until a load or script answer arrives or a time limit passes, small file helpers, and a bus
 * observer that records chosen messages. EnsureWebApp must run before anything touches the
 * profile. The registered gtest environment later releases the profile and deletes the application
 * once all tests have run. LoadAndWait and RunScript get their answers through callbacks that can
 * only fire while WaitFor processes events.
 */
#include "WebTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QtTestApp.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/web/WebProfile.h"

namespace webtest {

namespace {

// The engine is shut down before the process ends: left running, its threads would still work while
// the process's static objects are destroyed.
class TWebEnvironment : public ::testing::Environment {
 public:
  // The profile is released while the application still exists, and only then is the application
  // deleted.
  void TearDown() override {
    // No test created the application, so there is nothing to shut down.
    if (!QCoreApplication::instance()) return;
    web::ReleaseOrvexProfile();
    delete QCoreApplication::instance();
  }
};

// Registering during static initialisation makes gtest call TearDown once after all tests; the
// pointer is kept only so that the call runs.
const auto* const kWebEnvironment = ::testing::AddGlobalTestEnvironment(new TWebEnvironment);

}  // namespace

void EnsureWebApp() {
  // The lambda runs on the first call only, as a function-local static is initialised once; later
  // calls do nothing.
  static bool done = [] {
    // The profile's storage goes into a folder of this run, never into the user's cache.
    static const std::string cache = std::filesystem::temp_directory_path() / ("orvex-web-tests-" + std::to_string(getpid()));
    // Overwrites any existing value (third argument 1), and must come before the engine
    // environment and the application are made.
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    web::PrepareWebEngineEnvironment();
    foundation::QtTestApp();
    // The engine may still be writing its session files while the process ends.
    std::atexit([] {
      // The error_code overload reports failures instead of throwing, and they are ignored at
      // exit.
      std::error_code ignored;
      std::filesystem::remove_all(cache, ignored);
    });
    return true;
  }();
  (void)done;
}

bool WaitFor(const std::function<bool()>& APredicate, int AMilliseconds) {
  QElapsedTimer timer;
  timer.start();
  // Events are processed in slices of at most 20 ms, so the predicate is checked about that often;
  // with a limit of 0 the loop never runs.
  while (!APredicate() && timer.elapsed() < AMilliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Checked once more, so that a condition that became true during the last slice still counts.
  return APredicate();
}

bool LoadAndWait(QWebEnginePage& APage, const QString& AURL) {
  bool finished = false, ok = false;
  // The lambda captures locals by reference; the connection is removed before returning.
  auto connection = QObject::connect(&APage, &QWebEnginePage::loadFinished, [&](bool AOk) {
    finished = true;
    ok = AOk;
  });
  APage.load(QUrl(AURL));
  // A timeout leaves ok false, so the caller sees the same result as for a failed load.
  WaitFor([&] { return finished; }, 20000);
  QObject::disconnect(connection);
  return ok;
}

QVariant RunScript(QWebEnginePage& APage, const QString& AScript) {
  bool answered = false;
  QVariant value;
  // If no answer comes within WaitFor's default 10 seconds, value stays an invalid QVariant.
  APage.runJavaScript(AScript, [&](const QVariant& AValue) {
    value = AValue;
    answered = true;
  });
  WaitFor([&] { return answered; });
  return value;
}

void WriteFile(const std::string& AFileName, const std::string& AText) {
  std::filesystem::create_directories(std::filesystem::path(AFileName).parent_path());
  // The temporary stream is flushed and closed at the end of the statement; an existing file is
  // overwritten.
  std::ofstream(AFileName, std::ios::binary) << AText;
}

std::string ReadFile(const std::string& AFileName) {
  std::ifstream file(AFileName, std::ios::binary);
  std::stringstream text;
  // Reads the whole file; a file that cannot be opened gives an empty string.
  text << file.rdbuf();
  return text.str();
}

// Registers with the core view so that the recorder gets bus messages for its whole lifetime; the
// destructor unregisters it.
TBusRecorder::TBusRecorder() { core::TCore::Obj().View().Add(this); }
TBusRecorder::~TBusRecorder() { core::TCore::Obj().View().Remove(this); }

std::vector<foundation::TJsonData> TBusRecorder::Of(const std::string& ACode) const {
  std::vector<foundation::TJsonData> result;
  for (const auto& message : Messages) {
    // Matched on the message's Code value; for example, Of("RunCode") returns every kept message
    // whose Code is RunCode.
    if (message.GetValues("Code") == ACode) result.push_back(message);
  }
  return result;
}

const foundation::THandlerTable& TBusRecorder::HandlerTable() {
  // Every listed code is handled by Keep, so these messages are stored and codes that are not
  // listed are not. The table is built once and shared by every recorder.
  static const auto table = foundation::THandlerTable::Of<TBusRecorder>(
      nullptr, {{"rp_GoLevel", &TBusRecorder::Keep},
                {"rp_RunCode", &TBusRecorder::Keep},
                {"rp_RunText", &TBusRecorder::Keep},
                {"rp_LoadURL", &TBusRecorder::Keep},
                {"rp_Logout", &TBusRecorder::Keep},
                {"rp_SaveOrvexBlock", &TBusRecorder::Keep},
                {"rp_ShowWeb", &TBusRecorder::Keep},
                {"rp_SystemMessage", &TBusRecorder::Keep},
                {"rp_FromChild", &TBusRecorder::Keep},
                {"rp_Clicked", &TBusRecorder::Keep},
                {"rp_Upload", &TBusRecorder::Keep},
                {"rp_UploadAs", &TBusRecorder::Keep},
                {"rp_UDP", &TBusRecorder::Keep},
                {"rp_Download", &TBusRecorder::Keep},
                {"rp_SystemMainJS", &TBusRecorder::Keep},
                {"rp_SystemRunJS", &TBusRecorder::Keep},
                {"rp_ShowImageEditor", &TBusRecorder::Keep}});
  return table;
}

}  // namespace webtest
