/*
 * Answers the calls that pages make as App functions. Functions that compute return text at once.
 * Functions that ask for an action build a JSON message holding a Code member and at most one
 * value, then pass it to Send. Send hands the text to the function installed by SetSender, or else
 * broadcasts it asynchronously on the core's bus, so the caller never waits for a handler. Port
 * names come from the lister set by SetPortLister plus the ORVEX_BOARD_PORT device. load reads
 * UTF-8 text below LoadRoot, and ask_to_ai runs its question on a worker thread while a nested
 * event loop keeps the windows drawn.
 */
#include "JSExtension.h"

#include <QEventLoop>
#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "foundation/BusObserver.h"
#include "foundation/Folders.h"
#include "foundation/IniFile.h"
#include "foundation/JsonData.h"
#include "foundation/NamedShareMemory.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"
#include "qna/QnaMaker.h"

namespace web {

using foundation::Trace;

namespace {

// A function-local static, so it exists on first use whether SetSender or Send runs first; it
// stays empty until SetSender installs a function.
std::function<void(const std::string&)>& Sender() {
  static std::function<void(const std::string&)> sender;
  return sender;
}

// Same arrangement as Sender; while it is unset, PortNames starts from an empty list.
std::function<std::vector<std::string>()>& PortLister() {
  static std::function<std::vector<std::string>()> lister;
  return lister;
}

// An installed sender takes every message in place of the bus, not in addition to it.
void Send(const std::string& AText) {
  if (Sender()) {
    Sender()(AText);
    return;
  }
  core::TCore::Obj().View().AsyncBroadcast(AText);
}

// With AMember null only Code is set, as logout does. For example, go_url("lesson2") sends Code
// "LoadURL" with URL "lesson2".
void SendMessage(const std::string& ACode, const char* AMember, const std::string& AValue) {
  foundation::TJsonData message;
  message.SetValues("Code", ACode);
  if (AMember) message.SetValues(AMember, AValue);
  Send(message.Text());
}

// Orders by the case-folded texts, so names that differ only in case compare equal and stable_sort
// keeps them in their listed order.
bool LessThanWithoutCase(const std::string& A, const std::string& B) {
  return foundation::FoldCase(A) < foundation::FoldCase(B);
}

}  // namespace

void TJSExtension::SetSender(std::function<void(const std::string&)> ASender) { Sender() = std::move(ASender); }

std::string TJSExtension::version() {
  Trace("TJSExtension.version");
  return "1.9";
}

void TJSExtension::SetPortLister(std::function<std::vector<std::string>()> ALister) {
  PortLister() = std::move(ALister);
}

std::vector<std::string> TJSExtension::PortNames() {
  std::vector<std::string> names;
  for (const auto& name : PortLister() ? PortLister()() : std::vector<std::string>{}) {
    // Each name is cut at its first NUL character, if it has one, and then trimmed; names left
    // empty are dropped.
    const std::string trimmed = foundation::Trim(name.substr(0, name.find('\0')));
    if (!trimmed.empty()) names.push_back(trimmed);
  }
  // The simulated board's pseudo-terminal is no device of the system's serial map.
  if (const char* simulated = std::getenv("ORVEX_BOARD_PORT"); simulated && *simulated) {
    // The environment's device is added only if the lister did not already report it.
    if (std::find(names.begin(), names.end(), simulated) == names.end()) names.emplace_back(simulated);
  }
  std::stable_sort(names.begin(), names.end(), LessThanWithoutCase);
  return names;
}

std::string TJSExtension::port_list() {
  try {
    const auto names = PortNames();
    // For an empty list the rows member is left out entirely.
    if (names.empty()) return "{\"count\": 0}";
    std::string rows;
    for (const auto& name : names) {
      const std::string row = foundation::Format("{\"name\": \"%s\"}", name.c_str());
      Trace("TJSExtension.port_list - " + row);
      if (!rows.empty()) rows += ", ";
      rows += row;
    }
    // For example, two ports give {"count": 2, "rows": [{"name": "/dev/ttyACM0"}, {"name":
    // "/dev/ttyUSB0"}]}.
    return foundation::Format("{\"count\": %d, \"rows\": [%s]}", static_cast<int>(names.size()), rows.c_str());
  } catch (const std::exception& e) {
    Trace(std::string("TJSExtension.port_list - ") + e.what());
    return "{\"count\": 0}";
  }
}

std::string TJSExtension::LoadRoot() { return foundation::AppFolder() + "OrvexCode/Select/"; }

std::string TJSExtension::load(const std::string& AFilename) {
  std::string name = AFilename;
  // Everything up to and including the first "./" is dropped, so "./main.py" becomes "main.py";
  // the check below sees the shortened name.
  if (const auto dot = name.find("./"); dot != std::string::npos) name.erase(0, dot + 2);
  // A refused name and a read that throws both give an empty string, so a page cannot tell a
  // refused file from a missing one.
  if (foundation::LeavesFolder(name)) {
    Trace("TJSExtension.load - refused a name outside the lesson folder: " + AFilename);
    return {};
  }
  Trace("TJSExtension.load - " + LoadRoot() + name);
  try {
    return core::LoadTextUTF8(LoadRoot() + name);
  } catch (const std::exception& e) {
    Trace(std::string("TJSExtension.load - ") + e.what());
    return {};
  }
}

void TJSExtension::go_url(const std::string& AURL) {
  Trace("TJSExtension.go_url - " + AURL);
  SendMessage("LoadURL", "URL", AURL);
}

void TJSExtension::logout() {
  Trace("TJSExtension.logout");
  SendMessage("Logout", nullptr, {});
}

void TJSExtension::run_cmd(const std::string& ACommand) {
  // CommandToJsonText, given "/" as its second argument, turns the command into the message text,
  // which is then sent as it is.
  const std::string text = foundation::CommandToJsonText(ACommand, "/");
  Trace("TJSExtension.run_cmd - " + text);
  Send(text);
}

void TJSExtension::run_code(const std::string& ASource) {
  Trace("TJSExtension.run_code - " + ASource);
  SendMessage("RunCode", "Source", ASource);
}

void TJSExtension::run_text(const std::string& AText) {
  Trace("TJSExtension.run_text - " + AText);
  SendMessage("RunText", "Text", AText);
}

void TJSExtension::saveOrvexBlock(const std::string& AText) {
  Trace("TJSExtension.saveOrvexBlock - " + AText);
  SendMessage("SaveOrvexBlock", "Text", AText);
}

void TJSExtension::SetString(const std::string& AName, const std::string& AText) {
  foundation::TNamedShareMemory::Write(AName, AText);
}

std::string TJSExtension::GetString(const std::string& AName) { return foundation::TNamedShareMemory::Read(AName); }

std::string TJSExtension::ask_to_ai(const std::string& AQuestion) {
  // Offline, the bundled question file of the user's language answers.
  const std::string ini = core::SettingsFileName();
  // The default is the bundled faq file for the language that LanguageOr gives, falling back to
  // English.
  const std::string defaultURL =
      "file://" + foundation::AppFolder() + "common/faq/faq_" + core::LanguageOr("English") + ".json";
  // EndpointURL and EndpointKey in the settings file's QnA section take the place of these
  // defaults; the key otherwise stays empty.
  const std::string url = foundation::ReadIniStr(ini, "QnA", "EndpointURL", defaultURL);
  const std::string key = foundation::ReadIniStr(ini, "QnA", "EndpointKey", "");
  // The page waits for its answer, but an endpoint may take up to its time-out to give one: the
  // question is asked on a thread of its own while this thread goes on drawing the windows and
  // showing the board's output, as it does under a modal dialog. Keys and clicks wait meanwhile.
  std::string result;
  std::string error;
  QEventLoop loop;
  // The worker writes result and error by reference, and this thread reads them only after join,
  // so the two threads never touch them at the same time.
  std::thread asker([&] {
    try {
      if (const char* answer = qna_maker_ask(url.c_str(), key.c_str(), AQuestion.c_str())) result = answer;
    } catch (const std::exception& e) {
      error = e.what();
    }
    // The quit is queued to the loop's thread, so it is delivered even if the worker finishes
    // before exec starts, and the loop cannot wait forever.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The loop also ends when the application quits; the answer is still awaited before returning.
  asker.join();
  // A thrown error discards any partial result; a null answer from qna_maker_ask also leaves the
  // result empty.
  if (!error.empty()) {
    Trace("TJSExtension.ask_to_ai - " + error);
    result.clear();
  }
  Trace(foundation::Format("TJSExtension.ask_to_ai - question: %s, Result: %s", AQuestion.c_str(), result.c_str()));
  return result;
}

}  // namespace web
