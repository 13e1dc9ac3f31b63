#pragma once

// What the main window asks of its lesson web view: the navigation calls of the bus handlers and
// page script in the main frame. The web view frame fills it in when it is placed in the window.
// Threading: main thread only.

#include <functional>
#include <string>

namespace shell {

struct TWebFrameLink {
  std::function<void()> Prepare;
  std::function<void()> GoHome;
  std::function<void()> GoLogin;
  std::function<void(const std::string& ALevel)> GoLevel;
  std::function<void(const std::string& AURL)> GoURL;
  std::function<void()> GoBack;
  std::function<void()> RefreshContent;
  std::function<void(const std::string& AScript)> RunJS;
  // The web view takes "LoadURL" from the bus itself; the window then leaves it alone, so that the
  // page is loaded once (a second load would make "back" return to the same page).
  bool HandlesLoadURL = false;
};

}  // namespace shell
