#pragma once

// Puts the lesson web view and the terminal into the main window's host panels and connects the
// window's links to them: navigation and page script to the web view, the learning-site state to
// the login service, clearing and reading to the terminal.
// Threading: the user-interface thread, once, after the window has been made.

namespace web {
class TfrWeb;
}

namespace shell {

class TfmMainOfOrvexCode;
class TfrTerminal;

struct TMainFrames {
  web::TfrWeb* Web;          // owned by the window's web host
  TfrTerminal* Terminal;     // owned by the window's terminal host
};

TMainFrames PlaceFrames(TfmMainOfOrvexCode& AWindow);

}  // namespace shell
