/*
 * Wires one lesson conversion together: each group the group parser yields goes to the line
 * parser, whose events feed the page builder. Execute resets the builder, parses, then saves.
 */
#include "MarkDown.h"

#include "MarkupText.h"

namespace orvex2html {

TMarkDown& TMarkDown::Obj() {
  thread_local TMarkDown instance;
  return instance;
}

TMarkDown::TMarkDown() {
  FGroupParser.OnGroup = [this](const std::string& AGroup) { FLineParser.Execute(AGroup); };
  FLineParser.OnMinaTitle = [this](const std::string& ATitle) { FGeneratorHTML.SetMainTitle(ATitle); };
  FLineParser.OnTitle = [this](const std::string& ATitle) { FGeneratorHTML.AddTitle(ATitle); };
  FLineParser.OnBody = [this](const std::string& AHtml) { FGeneratorHTML.AddBody(AHtml); };
  FLineParser.OnAnswer = [this](const std::string& AHtml) {
    // Answers join the body wrapped in a hidden div.
    FGeneratorHTML.AddBody(ReplaceTextI("<div id=\"answer\" style=\"display: none;\">@html@</div>", "@html@", AHtml));
  };
}

void TMarkDown::Execute(const std::string& AText) {
  FGeneratorHTML.Init();
  FGroupParser.Execute(AText);
  FGeneratorHTML.SaveToFile();
}

}  // namespace orvex2html
