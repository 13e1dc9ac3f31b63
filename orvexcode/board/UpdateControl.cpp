#include "UpdateControl.h"

#include <exception>

#include "Serial.h"
#include "PromptInput.h"
#include "foundation/JsonData.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"
#include "orvexcode/core/Globals.h"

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

TUpdateControl::TUpdateControl() {
  OnWriteLn = [](const std::string& AText) { TSerial::Obj().WriteLn(AText); };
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
  WriteLn("_codes_ = ''");
  // The update program is escaped as typed source is, so that a backslash or a tab in it reaches
  // the board unchanged instead of being read as an escape or an auto-completion key.
  const std::string program = LibraryText("update.py");
  for (std::string_view line : foundation::SplitLines(program)) {
    std::string escaped = ReplaceAll(std::string(line), "\\", "\\\\");
    escaped = ReplaceAll(escaped, "'", "\\'");
    escaped = ReplaceAll(escaped, "\t", "\\t");
    WriteLn("_codes_ = _codes_ + '" + escaped + "\\n'");
  }
  WriteLn("exec(_codes_)");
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
    WriteLn("o:" + FFilename);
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
  WriteLn("v:" + FFilename);
}

void TUpdateControl::NextLine() {
  if (FLines.empty()) {
    WriteLn("c:" + FFilename);
    return;
  }
  const std::string line = ReplaceAll(FLines.front(), "\t", "    ");
  FLines.pop_front();
  WriteLn("w:" + line);
}

}  // namespace board
