#pragma once

// Puts the lesson web view and the terminal into the main window's host panels and connects the
// commands to them and to the window: navigation and page script to the web view, the learning-site
// state to the login service, clearing and reading to the terminal, questions, notices and titles to
// the window, and the window's Ctrl+L to the commands.
// Threading: the user-interface thread, once, after the window and the commands have been made.

namespace web {
class TfrWeb;
}

namespace shell {

class TCommands;
class TfmMainOfOrvexCode;
class TfrTerminal;

struct TMainFrames {
  web::TfrWeb* Web;          // owned by the window's web host
  TfrTerminal* Terminal;     // owned by the window's terminal host
};

TMainFrames PlaceFrames(TfmMainOfOrvexCode& AWindow, TCommands& ACommands);

}  // namespace shell
