// velotap: the window a student sees after asking for help. Started by OrvexCode as
//   velotap -id=<question id> [-screen_shot=true]
// One runs at a time; a second start says so and ends.

#include <QApplication>
#include <QMessageBox>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

#include <foundation/Folders.h>
#include <foundation/NamedMutex.h>
#include <foundation/Para.h>
#include <foundation/SimpleThread.h>
#include <foundation/Trace.h>
#include <foundation/gui/CloseOnSignals.h>
#include <foundation/gui/QtDispatcher.h>

#include "Core.h"
#include "FmMain.h"

namespace {

// As high as an ordinary program asks for, so the chat and the upload keep their pace while the
// student's other programs run; an ordinary user may only lower its priority, and then the system
// keeps the current one.
constexpr int kHighNice = -10;

void RaisePriority() {
  if (::setpriority(PRIO_PROCESS, 0, kHighNice) != 0)
    foundation::Trace(std::string("velotap - priority: ") + std::strerror(errno));
  // The socket clients' I/O threads register with the foundation and follow this level.
  foundation::SetThreadsPriorityHighest();
}

}  // namespace

int main(int argc, char** argv) {
  RaisePriority();
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(true);

  const std::string id = foundation::Para().SwitchValue("id");
  // The identifier names files in the temporary folder and objects in the store: it is the plain
  // name OrvexCode makes (letters and digits), never a path.
  const bool plainID = !id.empty() && std::all_of(id.begin(), id.end(), [](char AChar) {
    return (AChar >= 'a' && AChar <= 'z') || (AChar >= 'A' && AChar <= 'Z') || (AChar >= '0' && AChar <= '9') ||
           AChar == '_' || AChar == '-';
  });
  if (!plainID) {
    foundation::Trace("velotap - the question identifier \"" + id + "\" is no plain name; nothing is sent");
    foundation::TraceFlush();
    std::fprintf(stderr, "velotap: -id= must be a plain name of letters and digits\n");
    return 2;
  }

  foundation::TNamedMutex mutex("OrvexIT_Velotap");
  if (!mutex.Acquired()) {
    foundation::Trace("velotap - another question is in progress; this start ends");
    foundation::TraceFlush();
    QMessageBox::critical(nullptr, QString::fromUtf8("OrvexIT - 온라인 Q&A"),
                          QString::fromUtf8("다른 질문이 진행 중입니다. 진행 중인 질문을 먼저 취소하세요."), QMessageBox::Ok);
    return 1;
  }

  foundation::InstallDispatcherOnQt();
  const foundation::TPara& para = foundation::Para();
  velotap::TQuestionStart start;
  start.ID = id;
  // Only the exact text "true" asks for the screenshot.
  start.ScreenShot = para.SwitchValue("screen_shot") == "true";

  velotap::TCore& core = velotap::TCore::Obj();
  {
    velotap::TfmMain window(start);
    window.OnRemoteAccepted = [&core] { core.AcceptRemote(); };
    window.show();
    // Logout, shutdown and kill end the question as closing the window does.
    const foundation::TCloseOnSignals closeOnSignals([&window] { window.close(); });
    app.exec();
  }
  core.Finalize();
  return 0;
}
