#include "UpdateControl.h"

#include <exception>

#include "PythonString.h"
#include "foundation/JsonData.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"

using namespace foundation;

namespace board {

namespace {

bool StartsWith(const std::string& AText, const char* APrefix) { return AText.rfind(APrefix, 0) == 0; }

std::string LibraryText(const std::string& AFilename) { return core::LoadText(core::BoardLibraryRoot() + AFilename); }

}  // namespace

TUpdateControl& TUpdateControl::Obj() {
  static TUpdateControl* control = new TUpdateControl();
  return *control;
}

void TUpdateControl::WriteLn(const std::string& AText) {
  if (OnWriteLn) OnWriteLn(AText);
}

void TUpdateControl::Update() {
  FVersions.clear();
  FLines.clear();
  FFilename.clear();
  FVersion.clear();
  try {
    const TJsonData table(LibraryText("versions.json"));
    for (int index = 0; index < table.Count(); ++index) {
      const std::string version = table.GetJsonData(index).GetValues("Version");
      if (version.empty()) continue;
      const std::string name = table.GetNames(index);
      // A later member of the same name replaces the earlier entry, as a name=value list would.
      std::erase_if(FVersions, [&name](const auto& AEntry) { return AEntry.first == name; });
      FVersions.emplace_back(name, version);
    }
  } catch (const std::exception& error) {
    Trace("TUpdateControl.Update - " + std::string(error.what()));
  }
  // Typed at the prompt, each line of the update program lands in a string literal, so it is
  // escaped as such: a backslash, tab or Korean comment in it reaches the board unchanged.
  const std::string program = LibraryText("update.py");
  std::vector<std::string> typed{"_codes_ = ''"};
  std::string whole;
  for (std::string_view line : foundation::SplitLines(program)) {
    typed.push_back("_codes_ = _codes_ + '" + PythonStringBody(line) + "\\n'");
    whole.append(line).append("\n");
  }
  typed.push_back("exec(_codes_)");
  if (OnRunProgram) {
    OnRunProgram(whole, typed);
  } else {
    for (const auto& line : typed) WriteLn(line);
  }
  WriteLn("e:### NextFile");
}

void TUpdateControl::Execute(const std::string& AText) {
  try {
    if (StartsWith(AText, "### OrvexCODE.Version:")) VersionReply(AText);
    if (StartsWith(AText, "### NextFile")) NextFile();
    if (StartsWith(AText, "### NextLine")) NextLine();
  } catch (const std::exception& error) {
    Trace("TUpdateControl.Execute - " + std::string(error.what()));
  }
}

void TUpdateControl::VersionReply(const std::string& AText) {
  std::string version = DelimitedItem(Trim(DeleteThroughFirst(AText, ":")), '=', 1);
  if (version.find(':') != std::string::npos) version = DeleteFromLast(version, ":");
  version = Trim(version);
  if (version != FVersion) {
    FLines.clear();
    const std::string text = LibraryText(FFilename);
    for (std::string_view line : foundation::SplitLines(text)) FLines.emplace_back(line);
    WriteLn("o:" + PythonStringBody(FFilename));
  } else {
    WriteLn("e:### NextFile");
  }
}

void TUpdateControl::NextFile() {
  if (FVersions.empty()) {
    WriteLn("r:");
    return;
  }
  std::tie(FFilename, FVersion) = FVersions.front();
  FVersions.pop_front();
  Trace(Format("TUpdateControl.do_next_file - Filename: %s, Versions: %s", FFilename.c_str(), FVersion.c_str()));
  WriteLn("v:" + PythonStringBody(FFilename));
}

void TUpdateControl::NextLine() {
  if (FLines.empty()) {
    WriteLn("c:" + PythonStringBody(FFilename));
    return;
  }
  // The line goes as the body of a string literal, which the update program turns back into the
  // exact text: its tabs, quotes, backslashes and Korean text arrive as they are in the library,
  // and the command line stays printable ASCII, which every firmware's input keeps.
  const std::string line = PythonStringBody(FLines.front());
  FLines.pop_front();
  WriteLn("w:" + line);
}

}  // namespace board
