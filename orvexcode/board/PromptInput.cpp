/*
 * Builds what is typed at the board's interactive prompt. Each program line becomes a statement
 * that appends the escaped line to _codes_, and a closing exec(_codes_) runs the collected program
 * as a whole, so indented blocks never pass through the line editor one line at a time.
 * RunCodeChunks and SaveToFileChunks use this for running code and saving files. WriteLnInput
 * turns the slash commands into such chunk lists, each led by kStopChunk, and clears the buffer
 * for all of them but /del. StripComment and PrepareLine treat every typed line as PreparedText
 * treats pasted text, and add the escaping.
 */
#include "PromptInput.h"

#include <algorithm>

#include "PastedProgram.h"
#include "PythonString.h"
#include "SafeSave.h"
#include "foundation/TextUtils.h"

using foundation::ReplaceAll;

namespace board {

namespace {

// Each typed line ends with LF CR: the board's line input takes either as the end of the line.
constexpr const char* kEnter = "\n\r";

// One line of a program collected in _codes_, given as the body of a single-quoted literal.
std::string CodesLine(const std::string& ABody) { return "_codes_ = _codes_ + '" + ABody + "\\n'" + kEnter; }

// The slash commands take the name after the command; a name without an extension is a Python file.
std::string ScriptName(const std::string& AArgument) {
  // For example, "/run blink" runs "blink.py", while "data.txt" stays as it is.
  return AArgument.find('.') == std::string::npos ? AArgument + ".py" : AArgument;
}

const std::vector<std::string>& ListingProgram() {
  static const std::vector<std::string> program = {
      "files = os.listdir(\"\")",
      "count = 0",
      "for f in files:",
      "    if f == \"system.run.temp.py\":",
      "        continue",
      "    count = count + 1",
      "    print(f)",
      "print(count, \"file(s)\")",
  };
  return program;
}

std::vector<std::string> ViewProgram(const std::string& AName) {
  const std::string name = PythonStringBody(AName, '"');
  return {
      "print(\"### System.Start.View: " + name + "\")",
      "f = open(\"" + name + "\")",
      "while True:",
      "    line = f.readline()",
      "    if not line:",
      "        break",
      "    print(\"> \" + line[:-1])",
      "f.close()",
      "print(\"### System.End.View\")",
  };
}

}  // namespace

std::string StripComment(const std::string& ALine) {
  // A backslash skips the next character inside and outside quotes, so an escaped quote neither
  // opens nor closes a string, and a "#" inside quotes is kept: print("a#b") # c becomes
  // print("a#b") followed by a space.
  char quote = 0;
  for (size_t pos = 0; pos < ALine.size(); ++pos) {
    const char c = ALine[pos];
    if (c == '\\') {
      ++pos;
    } else if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '#') {
      return ALine.substr(0, pos);
    }
  }
  return ALine;
}

std::string PrepareLine(const std::string& ALine) {
  // Tabs and comment stripping work on the raw line before escaping; the placeholders are filled
  // after escaping, so their replacements go in unescaped.
  std::string line = PythonStringBody(StripComment(foundation::SpacesToTabs(ALine)));
  line = ReplaceAll(line, "{mod}", "%");
  if (line.find("@@NOW") != std::string::npos) line = ReplaceAll(line, "@@NOW", foundation::NowAsTimeTuple());
  return line;
}

TChunks RunCodeChunks(const std::string& AText) {
  TChunks chunks{std::string("_codes_ = ''") + kEnter};
  for (std::string_view line : foundation::SplitLines(AText)) chunks.push_back(CodesLine(PrepareLine(std::string(line))));
  chunks.push_back(std::string("exec(_codes_)") + kEnter);
  return chunks;
}

TChunks SaveToFileChunks(const std::string& AFilename, const std::string& AText) {
  // The text is prepared once, so that the bytes written are exactly those the check expects.
  const std::string text = PreparedText(AText);
  TChunks chunks;
  chunks.push_back("print(\"" + std::string(kUploadStartMarker) + PythonStringBody(AFilename, '"') + "\")" + kEnter);
  // The text goes to a temporary name first; the commit statements run only after f.close().
  chunks.push_back("f = open('" + PythonStringBody(SaveTempName(AFilename)) + "', 'w')" + kEnter);
  // Every write puts back the LF that the split removed, so the board receives the same prepared
  // text the commit check is built from.
  for (std::string_view line : foundation::SplitLines(text)) {
    chunks.push_back("f.write('" + PythonStringBody(line) + "\\n')" + kEnter);
  }
  chunks.push_back(std::string("f.close()") + kEnter);
  chunks.push_back(std::string("_codes_ = ''") + kEnter);
  // The commit statements are collected in _codes_ and run by one exec, like any multi-line
  // program typed at the prompt.
  for (const auto& statement : SaveCommitProgram(AFilename, text)) chunks.push_back(CodesLine(PythonStringBody(statement)));
  chunks.push_back(std::string("exec(_codes_)") + kEnter);
  return chunks;
}

bool IsCommand(const std::string& AText) {
  for (const char* command : {"/list", "/view", "/run", "/del"}) {
    // rfind with position 0 matches only at the start, so "/listing" also counts as "/list".
    if (AText.rfind(command, 0) == 0) return true;
  }
  return false;
}

TTypedLine TypedLine(const std::string& ALine) {
  // Leading spaces, tabs and backspaces are kept apart as keys; an all-blank line gives npos,
  // which is clamped to the size, so Text is empty.
  const size_t keys = std::min(ALine.find_first_not_of(" \t\b"), ALine.size());
  TTypedLine line{ALine.substr(0, keys), ALine.substr(keys), {}};
  // Pure ASCII lines and slash commands go as typed; any other line also gets a Statement that
  // carries it as an escaped literal, compiled in 'single' mode so an expression's value is echoed
  // as at the prompt.
  const bool ascii = std::all_of(ALine.begin(), ALine.end(), [](char AChar) { return (AChar & 0x80) == 0; });
  if (ascii || IsCommand(ALine)) return line;
  line.Statement = "exec(compile('" + PythonStringBody(line.Text) + "', '<stdin>', 'single'))";
  return line;
}

TCommandInput WriteLnInput(const std::string& AText) {
  auto startsWith = [&AText](const char* APrefix) { return AText.rfind(APrefix, 0) == 0; };
  auto argument = [&AText](size_t APrefixLength) { return foundation::Trim(AText.substr(APrefixLength)); };
  TCommandInput input;
  if (startsWith("/list")) {
    input.ClearBuffer = true;
    input.Chunks = {kStopChunk, std::string("import os") + kEnter, std::string("_codes_ = ''") + kEnter};
    for (const auto& statement : ListingProgram()) input.Chunks.push_back(CodesLine(PythonStringBody(statement)));
    input.Chunks.push_back(std::string("exec(_codes_)") + kEnter);
  } else if (startsWith("/view")) {
    input.ClearBuffer = true;
    input.Chunks = {kStopChunk, std::string("_codes_ = ''") + kEnter};
    for (const auto& statement : ViewProgram(ScriptName(argument(5)))) {
      input.Chunks.push_back(CodesLine(PythonStringBody(statement)));
    }
    input.Chunks.push_back(std::string("exec(_codes_)") + kEnter);
  } else if (startsWith("/run")) {
    input.ClearBuffer = true;
    input.Chunks = {kStopChunk, "import disk;disk.run('" + PythonStringBody(ScriptName(argument(4))) + "')" + kEnter};
  } else if (startsWith("/del")) {
    // /del uses the name as given, with no ".py" added, and neither stops the program nor clears
    // the buffer.
    input.Chunks = {"import os; os.remove('" + PythonStringBody(argument(4)) + "')" + kEnter};
  } else {
    input.Chunks = {AText + kEnter};
  }
  return input;
}

}  // namespace board
