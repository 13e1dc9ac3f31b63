// The bundled demo lessons: they convert without a single group error, and in every language folder
// they use every tag and block of the markup, so the pages exercise everything the template offers.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "foundation/TextFiles.h"
#include "orvex2html/Converter.h"
#include "orvex2html/LessonFiles.h"
#include "orvex2html/MarkupText.h"

using namespace orvex2html;
namespace fs = std::filesystem;

namespace {

const fs::path kLessons = fs::path(ORVEX_SOURCE_DIR) / "content" / "OrvexCode";

std::vector<fs::path> LanguageFolders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(kLessons)) {
    // A lesson folder has a page template; the others (the login pages) hold no lessons.
    if (entry.is_directory() && fs::exists(entry.path() / "templete.html")) folders.push_back(entry.path());
  }
  return folders;
}

TEST(DemoLessons, EveryLanguageFolderCoversTheMarkup) {
  const std::vector<fs::path> folders = LanguageFolders();
  ASSERT_EQ(folders.size(), 4u);
  for (const fs::path& folder : folders) {
    std::string lessons;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".ac") continue;
      ++count;
      lessons += ReadTextFile(entry.path().string());
    }
    EXPECT_GE(count, 4) << folder;
    // Lines as the parser sees them: body lines without their indent, headings as they are.
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(lessons)) lines.emplace_back(TrimView(line));
    const auto has = [&](const std::string& AStart) {
      for (const std::string& line : lines) {
        if (StartsWithI(line, AStart)) return true;
      }
      return false;
    };
    // Every tag but "[youtube": an online video would not play offline, where the bundled lessons
    // must work (the parser's own tests convert it).
    for (const char* tag : {"[image ", "[video ", "[part ", "[slide ", "[button connect",
                            "[button blockcoding ", "[button blockly", "[button answer", "[file ", "[block_setup", "[block_execute",
                            "[block_html", "[html", "[code]", "[code_image ", "[block_image ", "[code_view",
                            "[run_code", "* ", "@ ", "answer", ". ", "0. "}) {
      EXPECT_TRUE(has(tag)) << folder << " lacks " << tag;
    }
    EXPECT_NE(lessons.find("[video_button]"), std::string::npos) << folder << ": chapter video button";
    EXPECT_NE(lessons.find("[video_button CH"), std::string::npos) << folder << ": subtitle video button";
    const std::string page = ReadTextFile((folder / "templete.html").string());
    for (const char* function : {"function run_cmd(", "function run_code(", "function run_editor(", "function fnMove("}) {
      EXPECT_NE(page.find(function), std::string::npos) << folder << " template lacks " << function;
    }
  }
}

TEST(DemoLessons, ConvertWithoutErrors) {
  const fs::path root = fs::temp_directory_path() / ("orvex2html-demo-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(kLessons, root / "OrvexCode", fs::copy_options::recursive);
  std::ostringstream console;
  RunConverter({}, root.string() + "/", console);
  EXPECT_EQ(console.str().find("* Error"), std::string::npos) << console.str();
  int pages = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".ac") continue;
    fs::path page = entry.path();
    page.replace_extension(".html");
    EXPECT_TRUE(fs::exists(page)) << page;
    ++pages;
  }
  EXPECT_GE(pages, 16);
  fs::remove_all(root);
}

}  // namespace
