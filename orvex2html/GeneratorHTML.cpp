/*
 * Collects the parts of one lesson page and fills the folder's template with them. Init must come
 * first for each lesson: it clears the title, contents list and body and loads the template.
 * AddTitle and AddBody then append, and SaveToFile fills the template and writes the page or hands
 * it to OnPage.
 */
#include "GeneratorHTML.h"

#include "FileName.h"
#include "LessonFiles.h"
#include "MarkupText.h"
#include "Title.h"

namespace orvex2html {

void TGeneratorHTML::Init() {
  FTile.clear();
  FList.clear();
  FBody.clear();
  const std::string folder = TFileName::Obj().Path();
  if (FSourceRead && folder == FSourceFolder) return;
  // This is cleared before the read, so a template that fails to load is read again by the next
  // Init instead of being taken as loaded.
  FSourceRead = false;
  FSource = TPageTemplate(ReadTextFile(folder + "templete.html"));
  FSourceFolder = folder;
  FSourceRead = true;
}

void TGeneratorHTML::ForgetTemplate() { FSourceRead = false; }

void TGeneratorHTML::SetMainTitle(const std::string& ATitle) { FTile = ATitle; }

void TGeneratorHTML::AddTitle(const std::string& ATitle) {
  TTitle& title = TTitle::Obj();
  title.Init(ATitle);
  const std::string no = title.No();
  if (no == "0") return;
  const std::string text = title.Text();
  if (!no.empty()) {
    // The "pn" anchor matches the id that TLineParser::DoHeading gives the chapter's body item.
    FList.append("<li><a href=\"javascript:fnMove('pn").append(no).append("')\">").append(text).append("</a></li>\r\n");
  } else {
    const size_t dot = text.find('.');
    FList.append("<p><br><b>").append(dot == std::string::npos ? text : text.substr(dot + 1)).append("</b></p>\r\n");
  }
}

void TGeneratorHTML::AddBody(const std::string& ABody) { FBody.append(ABody).append("\r\n"); }

void TGeneratorHTML::SaveToFile() {
  const TFileName& file = TFileName::Obj();
  // A lesson given with the extension ".html" would otherwise be replaced by its own page.
  if (file.Html() == file.Name()) throw EFileError("the page of " + file.Name() + " would replace the lesson itself");
  if (OnPage) {
    OnPage(file.Html(), FSource.Fill(FTile, FList, FBody));
    return;
  }
  WriteTextFile(file.Html(), FSource.Fill(FTile, FList, FBody));
}

}  // namespace orvex2html
