#pragma once

// The functions that lesson, editor and block pages call as App.<name>: each takes and returns text.
// Functions that only compute answer directly; functions that ask the program to act hand one bus
// message text to Send and return at once, so a page never waits for the handler.
// Threading: the main thread (the page channel answers there); ask_to_ai blocks its caller for the
// length of the question's network call.

#include <functional>
#include <string>
#include <vector>

namespace web {

class TJSExtension {
 public:
  static std::string version();
  static std::string port_list();
  static std::string load(const std::string& AFilename);
  static void go_url(const std::string& AURL);
  static void logout();
  static void run_cmd(const std::string& ACommand);
  static void run_code(const std::string& ASource);
  static void run_text(const std::string& AText);
  static void saveOrvexBlock(const std::string& AText);
  static void SetString(const std::string& AName, const std::string& AText);
  static std::string GetString(const std::string& AName);
  static std::string ask_to_ai(const std::string& AQuestion);

  // The folder App.load reads from: the program folder + "OrvexCode/Select/", the lesson folder
  // that a renderer of the original layout computed from the settings' initial values.
  static std::string LoadRoot();
  // Where request texts go; by default the core's bus (TView.AsyncBroadcast).
  static void SetSender(std::function<void(const std::string&)> ASender);
  // Where the system's serial devices come from (the board link's port finder, set by the
  // program's wiring); unset, pages see only the simulated board's device.
  static void SetPortLister(std::function<std::vector<std::string>()> ALister);
  // The serial devices offered to pages, sorted without regard to case.
  static std::vector<std::string> PortNames();
};

}  // namespace web
