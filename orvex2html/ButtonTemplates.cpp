/*
 * Maps a button name to its HTML template. The table is built once, on first use, and only read
 * after that. It is searched with the lowercased name, and an unknown name yields empty text.
 */
#include "ButtonTemplates.h"

#include <map>

#include "foundation/TextUtils.h"

namespace orvex2html {

namespace {

// The page template and OrvexCode's bus expect these exact class names and commands.
const std::map<std::string, std::string>& Templates() {
  // The keys are lowercase because ButtonTemplate lowercases the name before the search; a key
  // with a capital letter could never be found.
  static const std::map<std::string, std::string> templates = {
      {"connect",
       "<p class=\"main_text\"><button class=\"btn btn-skyblue\" "
       "onclick=\"run_cmd('Code=OrvexCodeConnect')\"><span>@title@</span></button></p>"},
      {"blockcoding",
       "<p class=\"main_text\"><button class=\"button btn-green\" "
       "onclick=\"run_cmd('Code=BlockCoding/ID=@param1@')\"><span>@title@</span></button></p>"},
      {"blockly",
       "<p class=\"main_text\"><button class=\"button btn-green\" "
       "onclick=\"run_cmd('Code=OrvexBlock')\"><span>@title@</span></button></p>"},
      {"answer",
       "<p class=\"main_text\"><button class=\"button btn-primary\" "
       "onclick=\"answer.style.display=(answer.style.display=='none')?'block':'none';\"><span>@title@</span></button></p>"},
  };
  return templates;
}

}  // namespace

std::string ButtonTemplate(const std::string& AName) {
  const auto found = Templates().find(foundation::LowerCase(AName));
  return found == Templates().end() ? std::string() : found->second;
}

}  // namespace orvex2html
