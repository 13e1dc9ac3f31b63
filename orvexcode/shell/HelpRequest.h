#pragma once

// A student's call for help: the question, the terminal's text and the editor's program are left
// in the temporary folder under a fresh 64-character identifier, and the help-call client is
// started with that identifier. Nothing comes back from the client, and it is not watched.
// Threading: main thread (the help request's bus handler).

#include <string>

namespace shell {

struct THelpRequest {
  std::string Question;      // as the page sent it, "{div}" standing for "/"
  std::string ScreenShot;    // passed on unchanged; the client takes only "true"
  std::string TerminalText;  // the terminal view's whole text
  std::string EditorText;    // the shared editor slot's text
};

class THelpSender {
 public:
  // AFolder receives the files (the temporary folder, ending with "/"); AProgram is the client.
  THelpSender(std::string AFolder, std::string AProgram);
  // The temporary folder and the program folder's "velotap".
  THelpSender();

  // Writes "<id>.question", "<id>.terminal" and "<id>.editor" (each only when its trimmed text
  // is not empty; readable by the user alone) and starts the client with "-id=<id>" and
  // "-screen_shot=<ScreenShot>". A file that cannot be written, or a client that cannot be
  // started, is traced; the rest goes on. Returns the identifier.
  std::string Send(const THelpRequest& ARequest) const;

 private:
  std::string FFolder;
  std::string FProgram;
};

}  // namespace shell
