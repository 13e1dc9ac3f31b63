/*
 * Answers App's prompt requests by name. Answer parses the JSON request, looks the name up in a
 * fixed table, requires exactly the expected number of text arguments, calls the entry and wraps
 * its text in a JSON reply. Each entry carries its arity, whether it returns text, and the neutral
 * text used when a call fails. note_popup fills one shared slot that TakePopupName empties; this
 * is how a pop-up a page announced is matched to the window request that follows.
 */
#include "PageBridge.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "JSExtension.h"
#include "foundation/Trace.h"

namespace web {

namespace {

using TArguments = std::vector<std::string>;

// Call is invoked only with exactly Arity strings, so its A[0] and A[1] stay in range.
struct TFunction {
  int Arity;
  bool HasResult;
  std::string Neutral;
  std::function<std::string(const TArguments&)> Call;
};

// There is one slot for the whole program: a second note_popup before the next take replaces the
// first name.
std::optional<std::string>& PopupName() {
  static std::optional<std::string> name;
  return name;
}

std::string None(const std::function<void()>& AAction) {
  AAction();
  return {};
}

// The map is built once on first use; "hello" answers "1" without reaching TJSExtension.
const std::map<std::string, TFunction>& Functions() {
  using J = TJSExtension;
  static const std::map<std::string, TFunction> functions = {
      {"version", {0, true, "", [](const TArguments&) { return J::version(); }}},
      {"port_list", {0, true, "{\"count\": 0}", [](const TArguments&) { return J::port_list(); }}},
      {"load", {1, true, "", [](const TArguments& A) { return J::load(A[0]); }}},
      {"go_url", {1, false, "", [](const TArguments& A) { return None([&] { J::go_url(A[0]); }); }}},
      {"logout", {0, false, "", [](const TArguments&) { return None([] { J::logout(); }); }}},
      {"run_cmd", {1, false, "", [](const TArguments& A) { return None([&] { J::run_cmd(A[0]); }); }}},
      {"run_code", {1, false, "", [](const TArguments& A) { return None([&] { J::run_code(A[0]); }); }}},
      {"run_text", {1, false, "", [](const TArguments& A) { return None([&] { J::run_text(A[0]); }); }}},
      {"saveOrvexBlock", {1, false, "", [](const TArguments& A) { return None([&] { J::saveOrvexBlock(A[0]); }); }}},
      {"SetString", {2, false, "", [](const TArguments& A) { return None([&] { J::SetString(A[0], A[1]); }); }}},
      {"GetString", {1, true, "", [](const TArguments& A) { return J::GetString(A[0]); }}},
      {"ask_to_ai", {1, true, "", [](const TArguments& A) { return J::ask_to_ai(A[0]); }}},
      {"note_popup", {1, false, "", [](const TArguments& A) { return None([&] { PopupName() = A[0]; }); }}},
      {"hello", {0, true, "", [](const TArguments&) { return std::string("1"); }}},
  };
  return functions;
}

// Reply(true, "7") gives {"r":"7"}; Reply(false, ...) gives {} whatever the text.
QString Reply(bool AHasResult, const std::string& AResult) {
  QJsonObject reply;
  if (AHasResult) reply["r"] = QString::fromStdString(AResult);
  return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

}  // namespace

const QString& TPageBridge::Marker() {
  static const QString marker = QStringLiteral("\u0001OrvexApp\u0001");
  return marker;
}

QWebEngineScript TPageBridge::Script() {
  QFile file(":/orvexcode/web/app.js");
  file.open(QIODevice::ReadOnly);
  QWebEngineScript script;
  script.setName("OrvexApp");
  script.setSourceCode(QString::fromUtf8(file.readAll()));
  // Injecting at document creation puts App in place before any of the page's own scripts run.
  // Sub-frames get it too, and TWebPage judges their calls by origin.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  return script;
}

// std::exchange hands back the name and leaves the slot empty, so one announcement serves at most
// one pop-up.
std::optional<std::string> TPageBridge::TakePopupName() { return std::exchange(PopupName(), std::nullopt); }

QString TPageBridge::Answer(const QString& ARequest) {
  // Text that is not a JSON object gives an empty object, hence an empty name and the
  // unknown-function path.
  const QJsonObject request = QJsonDocument::fromJson(ARequest.toUtf8()).object();
  const std::string name = request.value("f").toString().toStdString();
  const auto found = Functions().find(name);
  if (found == Functions().end()) {
    foundation::Trace("TPageBridge.Answer - no App function named \"" + name + "\"");
    return Reply(false, {});
  }
  const TFunction& function = found->second;
  const QJsonArray arguments = request.value("a").toArray();
  TArguments texts;
  for (const auto& argument : arguments) {
    // Collection stops at the first non-string, so the size check below sees fewer texts than
    // arguments. Example: run_code with [5] has one argument and no texts, so the neutral {} comes
    // back.
    if (!argument.isString()) break;
    texts.push_back(argument.toString().toStdString());
  }
  if (arguments.size() != function.Arity || static_cast<int>(texts.size()) != function.Arity) {
    foundation::Trace(foundation::Format("TJSExtension.%s - expects %d text argument(s), got %d argument(s)",
                                         name.c_str(), function.Arity, static_cast<int>(arguments.size())));
    return Reply(function.HasResult, function.Neutral);
  }
  // Only exceptions derived from std::exception are turned into the neutral answer.
  try {
    return Reply(function.HasResult, function.Call(texts));
  } catch (const std::exception& e) {
    foundation::Trace("TJSExtension." + name + " - " + e.what());
    return Reply(function.HasResult, function.Neutral);
  }
}

}  // namespace web
