#include "Converter.h"

#include <ostream>

#include "FileName.h"
#include "LessonFiles.h"
#include "MarkDown.h"
#include "SearchDir.h"
#include "Translation.h"
#include "foundation/TextUtils.h"

namespace orvex2html {

namespace {

bool IsLesson(const std::string& AName) {
  const size_t dot = AName.rfind('.');
  return dot != std::string::npos && foundation::LowerCase(AName.substr(dot)) == ".ac";
}

void ConvertLesson(const std::string& AFileName, std::ostream& AConsole) {
  TFileName::Obj().Init(AFileName);
  const std::string text = ReadTextFile(AFileName);
  TMarkDown& converter = TMarkDown::Obj();
  converter.SetConsole(AConsole);
  converter.Execute(text);
}

}  // namespace

void RunConverter(const std::vector<std::string>& AArgs, const std::string& AProgramFolder, std::ostream& AConsole) {
  TTranslation::Obj().SetText("");
  if (AArgs.size() == 1 && AArgs[0] != ".ac") {
    AConsole << "orvex2html: " << AArgs[0] << "\n";
    ConvertLesson(AArgs[0], AConsole);
    return;
  }
  std::string tableFolder;
  SearchDir(AProgramFolder, [&](const std::string& AFolder, const std::string& AName) {
    if (!IsLesson(AName)) return true;
    AConsole << "orvex2html: " << AFolder << AName << "\n";
    if (AFolder != tableFolder) {
      TTranslation::Obj().SetText(ReadTextFile(AFolder + "orvex2html.ini"));
      tableFolder = AFolder;
    }
    ConvertLesson(AFolder + AName, AConsole);
    return true;
  });
}

}  // namespace orvex2html
