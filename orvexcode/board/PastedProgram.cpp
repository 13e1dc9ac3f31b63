/*
 * Turns a file's text into raw-paste programs for the board. PreparedText normalises every line
 * once. SaveToFilePrograms cuts that prepared text into pieces of at most kMaxFilePiece bytes that
 * end on UTF-8 character boundaries. The first program prints the upload marker and creates the
 * temporary file, and later ones append to it. The last program also carries SaveCommitProgram's
 * statements, built from the same prepared text.
 */
#include "PastedProgram.h"

#include "PromptInput.h"
#include "PythonString.h"
#include "SafeSave.h"
#include "foundation/TextUtils.h"

using foundation::ReplaceAll;

namespace board {

namespace {

// The end of the longest piece of AText from AFrom, at most ALimit bytes, that ends on a character
// boundary.
size_t CharBoundaryBefore(const std::string& AText, size_t AFrom, size_t ALimit) {
  size_t cut = std::min(AFrom + ALimit, AText.size());
  while (cut > AFrom && cut < AText.size() && (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// The page's placeholders filled in: "{mod}" becomes "%" and "@@NOW" the local time as a tuple.
std::string FillPlaceholders(const std::string& AText) {
  std::string text = ReplaceAll(AText, "{mod}", "%");
  if (text.find("@@NOW") != std::string::npos) text = ReplaceAll(text, "@@NOW", foundation::NowAsTimeTuple());
  return text;
}

}  // namespace

std::string PreparedText(const std::string& AText) {
  std::string text;
  text.reserve(AText.size());
  for (std::string_view line : foundation::SplitLines(AText)) {
    text += FillPlaceholders(StripComment(foundation::SpacesToTabs(std::string(line)))) + "\n";
  }
  return text;
}

std::vector<std::string> SaveToFilePrograms(const std::string& AFilename, const std::string& AText) {
  const std::string text = PreparedText(AText);
  const std::string temp = PythonStringBody(SaveTempName(AFilename));
  std::vector<std::string> programs;
  size_t from = 0;
  // A do-while, so an empty text still gives one program that creates an empty file and commits
  // it.
  do {
    const size_t to = CharBoundaryBefore(text, from, kMaxFilePiece);
    std::string program;
    if (from == 0) program += "print(\"" + std::string(kUploadStartMarker) + PythonStringBody(AFilename, '"') + "\")\n";
    program += "f = open('" + temp + "', '" + (from == 0 ? "w" : "a") + "')\n";
    program += "f.write('" + PythonStringBodyUtf8(std::string_view(text).substr(from, to - from)) + "')\n";
    program += "f.close()\n";
    from = to;
    if (from >= text.size()) {
      for (const auto& line : SaveCommitProgram(AFilename, text)) program += line + "\n";
    }
    programs.push_back(std::move(program));
  } while (from < text.size());
  return programs;
}

}  // namespace board
