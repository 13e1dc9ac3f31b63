#pragma once

// What of the board's output the terminal shows a student: everything but the program's own
// plumbing. The board echoes what the program types into its prompt, and the listing and viewing
// commands collect their code in a board variable line by line ("_codes_ = _codes_ + ..." and
// "exec(_codes_)") and mark their output with "### System." lines for the output parser. None of
// that is the student's; it is dropped. A prompt with nothing after it that follows another such
// prompt is dropped too, so that runs do not pile up empty ">>>" lines.
// Output arrives in pieces: a last, unfinished line that may still turn out to be plumbing is held
// back until the rest of it arrives, or until the caller flushes (a short while later), so that a
// waiting prompt still shows.
// Threading: one instance per terminal view, used on its thread.

#include <string>

namespace shell {

class TTerminalFilter {
 public:
  // The part of the output so far that may be shown: AText appended to what was held back.
  std::string Take(const std::string& AText);
  // Everything held back that may be shown, now.
  std::string Flush();
  // Whether an unfinished line is held back.
  bool Holding() const { return !FHeld.empty(); }
  // The view was emptied: nothing before counts for the empty-prompt rule.
  void Reset();

 private:
  // Appends ALine (with its line break, if any) to AOut unless it is plumbing or a repeated prompt.
  void Pass(const std::string& ALine, bool AComplete, std::string& AOut);

  std::string FHeld;
  bool FLastWasBarePrompt = false;
};

}  // namespace shell
