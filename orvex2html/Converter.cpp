#include "Converter.h"

#include <ostream>

#include "FileName.h"
#include "LessonFiles.h"
#include "MarkDown.h"
#include "SearchDir.h"
#include "Translation.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace orvex2html {

namespace {

bool IsLesson(const std::string& AName) {
  const size_t dot = AName.rfind('.');
  return dot != std::string::npos && foundation::LowerCase(AName.substr(dot)) == ".ac";
}

void ConvertText(const std::string& AFileName, const std::string& AText, std::ostream& AConsole) {
  TFileName::Obj().Init(AFileName);
  TMarkDown& converter = TMarkDown::Obj();
  converter.SetConsole(AConsole);
  converter.Execute(AText);
}

}  // namespace

void RunConverter(const std::vector<std::string>& AArgs, const std::string& AProgramFolder, std::ostream& AConsole) {
  TTranslation::Obj().SetText("");
  TMarkDown::Obj().NewRun();
  if (AArgs.size() == 1 && AArgs[0] != ".ac") {
    AConsole << "orvex2html: " << AArgs[0] << "\n";
    ConvertText(AArgs[0], ReadTextFile(AArgs[0]), AConsole);
    return;
  }
  std::string tableFolder;
  SearchDir(AProgramFolder, [&](const std::string& AFolder, const std::string& AName) {
    if (!IsLesson(AName)) return true;
    const std::string lesson = AFolder + AName;
    AConsole << "orvex2html: " << lesson << "\n";
    if (AFolder != tableFolder) {
      TTranslation::Obj().SetText(ReadTextFile(AFolder + "orvex2html.ini"));
      tableFolder = AFolder;
    }
    std::string text;
    try {
      text = ReadTextFile(lesson);
    } catch (const ENotRegularFile& error) {
      // A pipe, device or folder that merely bears the extension is no lesson; it must neither hang
      // nor stop the run.
      AConsole << "    * Skipped - not a regular file\n";
      foundation::Trace("RunConverter - " + std::string(error.what()));
      return true;
    }
    ConvertText(lesson, text, AConsole);
    return true;
  });
}

}  // namespace orvex2html
