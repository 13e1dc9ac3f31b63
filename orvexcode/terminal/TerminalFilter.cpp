#include "TerminalFilter.h"

#include <array>
#include <string_view>

namespace shell {

namespace {

// The line without its line break and without the prompt the board's echo puts in front.
std::string_view Content(std::string_view ALine) {
  while (!ALine.empty() && (ALine.back() == '\r' || ALine.back() == '\n')) ALine.remove_suffix(1);
  for (std::string_view prompt : {">>> ", "... "}) {
    if (ALine.substr(0, prompt.size()) == prompt) return ALine.substr(prompt.size());
  }
  return ALine;
}

bool IsBarePrompt(std::string_view ALine) {
  while (!ALine.empty() && (ALine.back() == '\r' || ALine.back() == '\n' || ALine.back() == ' ')) ALine.remove_suffix(1);
  return ALine == ">>>";
}

// Lines of the program's own: the collecting variable, its execution and the output parser's marks.
constexpr std::array<std::string_view, 3> kPlumbing = {"_codes_ = ", "exec(_codes_)", "### System."};

bool IsPlumbing(std::string_view ALine) {
  const std::string_view content = Content(ALine);
  for (std::string_view start : kPlumbing) {
    if (content.substr(0, start.size()) == start) return true;
  }
  return false;
}

// An unfinished line that the rest of it could still make plumbing (or a repeated prompt).
bool MayBecomePlumbing(std::string_view ALine) {
  const std::string_view content = Content(ALine);
  if (content.size() < ALine.size() && content.empty()) return true;  // a prompt, so far
  if (ALine.size() < 4 && std::string_view(">>> ").substr(0, ALine.size()) == ALine) return true;
  for (std::string_view start : kPlumbing) {
    const size_t common = std::min(start.size(), content.size());
    if (content.substr(0, common) == start.substr(0, common)) return true;
  }
  return false;
}

}  // namespace

void TTerminalFilter::Pass(const std::string& ALine, bool AComplete, std::string& AOut) {
  if (AComplete && IsPlumbing(ALine)) return;
  const bool barePrompt = IsBarePrompt(ALine);
  if (AComplete && barePrompt && FLastWasBarePrompt) return;
  AOut += ALine;
  if (AComplete) FLastWasBarePrompt = barePrompt;
}

std::string TTerminalFilter::Take(const std::string& AText) {
  FHeld += AText;
  std::string out;
  size_t start = 0;
  for (size_t end; (end = FHeld.find('\n', start)) != std::string::npos; start = end + 1) {
    Pass(FHeld.substr(start, end + 1 - start), true, out);
  }
  std::string rest = FHeld.substr(start);
  FHeld.clear();
  if (MayBecomePlumbing(rest)) {
    FHeld = std::move(rest);
  } else {
    Pass(rest, false, out);
  }
  return out;
}

std::string TTerminalFilter::Flush() {
  std::string out;
  // A finished-looking line held back: plumbing without its line end yet still goes.
  if (!FHeld.empty() && !IsPlumbing(FHeld)) Pass(FHeld, false, out);
  FHeld.clear();
  return out;
}

void TTerminalFilter::Reset() {
  FHeld.clear();
  FLastWasBarePrompt = false;
}

}  // namespace shell
