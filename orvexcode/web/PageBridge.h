// How a lesson page's button reaches the board:
//   page button -> `App.run_code` -> bus -> `rp_RunCode` -> `TSerial.RunCode` -> board.
// The page's App object (app.js, in every frame) turns the call into a synchronous prompt() with
// a marker; the view's page (TWebPage) answers it through this bridge, posts the request on the bus
// and returns at once; the main window's rp_RunCode later gives the source to TSerial.RunCode.
#pragma once

// The native end of the page channel: recognises App's prompts, checks their arguments and answers
// them with TJSExtension. A call with the wrong number or kinds of arguments is traced and gets the
// function's neutral answer (no request sent, empty text, or an empty port list).
// Threading: the main thread, where the engine asks its page for a prompt's answer.

#include <QString>
#include <QWebEngineScript>
#include <optional>
#include <string>

namespace web {

class TPageBridge {
 public:
  // What App sends as the prompt's message, so that a page's own prompt() still reaches the user.
  static const QString& Marker();
  // The App object: runs at document creation in the main world of every frame.
  static QWebEngineScript Script();
  // The answer to one call; ARequest is the prompt's default text: {"f": name, "a": [arguments]}.
  // The answer is a JSON object {"r": text} for functions with a result and {} for the others.
  static QString Answer(const QString& ARequest);
  // The target name one of our pages noted for the pop-up it is opening, emptied by the reading;
  // none when no trusted document announced a pop-up (it came from a foreign frame).
  static std::optional<std::string> TakePopupName();
};

}  // namespace web
