// The bundled pages as the program folder holds them after the build: every local link and resource
// names a file that is there, nothing is fetched from the network, and the start pages, login pages
// and connect pages that the program composes addresses for exist.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvexcode/core/Globals.h"

using namespace core;
namespace fs = std::filesystem;

namespace {

const fs::path kApp = fs::path(ORVEX_APP_DIR).lexically_normal();
const fs::path kContent = fs::path(ORVEX_CONTENT_DIR).lexically_normal();

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pages the program shows: everything below the common, lesson and tool page folders.
std::vector<fs::path> Pages() {
  std::vector<fs::path> pages;
  for (const char* folder : {"common", "OrvexCode", "ImageEditor", "OrvexBlock"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kApp / folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".html") pages.push_back(entry.path());
    }
  }
  return pages;
}

std::string PercentDecoded(const std::string& AText) {
  std::string result;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '%' && i + 2 < AText.size() && std::isxdigit(static_cast<unsigned char>(AText[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(AText[i + 2]))) {
      result += static_cast<char>(std::stoi(AText.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      result += AText[i];
    }
  }
  return result;
}

// The file a link of a page names, or an empty path when the link leaves the page's files
// (another scheme, a fragment of the same page).
fs::path LocalTarget(const fs::path& APage, std::string ALink) {
  static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
  if (ALink.empty() || ALink[0] == '#' || ALink.rfind("//", 0) == 0 || std::regex_search(ALink, scheme)) return {};
  ALink = ALink.substr(0, ALink.find_first_of("?#"));
  if (ALink.empty()) return {};
  return (APage.parent_path() / PercentDecoded(ALink)).lexically_normal();
}

std::vector<std::string> Links(const std::string& AHtml) {
  static const std::regex attribute(R"re(\b(?:href|src)\s*=\s*(?:"([^"]*)"|'([^']*)'))re", std::regex::icase);
  std::vector<std::string> links;
  for (auto it = std::sregex_iterator(AHtml.begin(), AHtml.end(), attribute); it != std::sregex_iterator(); ++it) {
    links.push_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  }
  return links;
}

std::set<fs::path> LocalTargets(const fs::path& APage) {
  std::set<fs::path> targets;
  for (const std::string& link : Links(ReadFile(APage))) {
    fs::path target = LocalTarget(APage, link);
    if (!target.empty()) targets.insert(target);
  }
  return targets;
}

bool Inside(const fs::path& AFolder, const fs::path& APath) {
  const auto [folderEnd, pathAt] = std::mismatch(AFolder.begin(), AFolder.end(), APath.begin(), APath.end());
  return folderEnd == AFolder.end();
}

// The lesson folders of the bundled content are those with a page template.
std::vector<fs::path> LessonFolders() {
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(kContent / "OrvexCode")) {
    if (fs::exists(entry.path() / "templete.html")) folders.push_back(entry.path().filename());
  }
  return folders;
}

TEST(ContentPages, LocalLinksNameFilesOfTheProgramFolder) {
  const std::vector<fs::path> pages = Pages();
  ASSERT_GT(pages.size(), 20u) << "the content and the lesson pages are built first";
  int links = 0;
  for (const fs::path& page : pages) {
    for (const fs::path& target : LocalTargets(page)) {
      ++links;
      EXPECT_TRUE(Inside(kApp, target)) << page << " links outside the program folder: " << target;
      EXPECT_TRUE(fs::is_regular_file(target)) << page << " links to a missing file: " << target;
    }
  }
  EXPECT_GT(links, 50);
}

TEST(ContentPages, NothingIsFetchedFromTheNetwork) {
  // Scripts, style sheets, pictures, fonts and embedded players of a page load from the program
  // folder, so pages work offline as their footer promises.
  static const std::regex remoteResource(
      R"re(<(?:script|link|img|source|video|audio|iframe|embed|object)\b[^>]*\b(?:src|href|data)\s*=\s*["']?\s*(?:https?:)?//)re",
      std::regex::icase);
  static const std::regex remoteCss(R"re((?:url\(\s*["']?|@import\s+["']?)\s*(?:https?:)?//)re", std::regex::icase);
  for (const fs::path& page : Pages()) {
    const std::string html = ReadFile(page);
    EXPECT_FALSE(std::regex_search(html, remoteResource)) << page;
    EXPECT_FALSE(std::regex_search(html, remoteCss)) << page;
  }
  for (const char* folder : {"common", "ImageEditor", "OrvexBlock"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kApp / folder)) {
      if (entry.path().extension() != ".css" && entry.path().extension() != ".js") continue;
      EXPECT_FALSE(std::regex_search(ReadFile(entry.path()), remoteCss)) << entry.path();
    }
  }
}

TEST(ContentPages, StartPagesLinkEveryLessonOfTheirFolder) {
  const std::vector<fs::path> folders = LessonFolders();
  ASSERT_FALSE(folders.empty());
  for (const fs::path& folder : folders) {
    std::vector<fs::path> lessons;
    for (const auto& entry : fs::directory_iterator(kContent / "OrvexCode" / folder)) {
      if (entry.path().extension() != ".ac") continue;
      lessons.push_back((kApp / "OrvexCode" / folder / entry.path().filename()).replace_extension(".html"));
    }
    ASSERT_FALSE(lessons.empty()) << folder;
    for (const char* start : {"free.html", "index.html"}) {
      const fs::path page = kApp / "OrvexCode" / folder / start;
      ASSERT_TRUE(fs::is_regular_file(page)) << page;
      const std::set<fs::path> targets = LocalTargets(page);
      for (const fs::path& lesson : lessons) {
        EXPECT_TRUE(targets.count(lesson)) << page << " does not list " << lesson.filename();
      }
    }
  }
}

TEST(ContentPages, EveryCountryAndLanguageHasItsPages) {
  // The login page is composed from the country, the connect page from the language; a country
  // of the server table or a lesson language without its page would end on the error page.
  LoadSettings();
  std::vector<std::string> countries = {"Select"};
  for (const auto& [country, server] : CountryServers()) countries.push_back(country);
  ASSERT_GT(countries.size(), 1u);
  for (const std::string& country : countries) {
    EXPECT_TRUE(fs::is_regular_file(kApp / "OrvexCode" / "Select" / ("login-" + country + ".html"))) << country;
  }
  for (const fs::path& folder : LessonFolders()) {
    std::string language = folder.string();
    if (language.ends_with("-Dex")) language.resize(language.size() - 4);
    SetCountry("Select", language);
    const fs::path connect = kApp / "common" / ("connect_" + LanguageOr("English") + ".html");
    EXPECT_TRUE(fs::is_regular_file(connect)) << language << ": " << connect;
  }
  EXPECT_TRUE(fs::is_regular_file(kApp / "common" / "404.html"));
}

TEST(ContentPages, ConnectPagesGiveTheExactCommands) {
  const struct {
    const char* description;
    const char* text;
  } commands[] = {
      {"the device check", "ls /dev/ttyUSB*"},
      {"the kernel's messages", "dmesg | tail"},
      {"the serial group", "sudo usermod -aG dialout $USER"},
      {"removing brltty", "sudo apt remove brltty"},
      {"masking brltty's device rule", "/dev/null /etc/udev/rules.d/85-brltty.rules"},
  };
  for (const char* language : {"English", "Korean"}) {
    const std::string html = ReadFile(kApp / "common" / (std::string("connect_") + language + ".html"));
    ASSERT_FALSE(html.empty()) << language;
    // The student's steps come first and hold no command: those are for the grown-up who helps.
    const size_t adults = html.find("class=\"for-adults\"");
    ASSERT_NE(adults, std::string::npos) << language << " has no part for a teacher or parent";
    EXPECT_EQ(html.find("<pre class=\"command\""), html.find("<pre class=\"command\"", adults)) << language;
    EXPECT_EQ(html.find("sudo"), html.find("sudo", adults)) << language;
    for (const auto& command : commands) {
      EXPECT_NE(html.find(command.text, adults), std::string::npos) << language << " lacks " << command.description;
    }
  }
}

TEST(ContentPages, TheStartPagesAndEveryLessonOfferTheStudentsTools) {
  const char* tools[] = {"Code=ShowEditor", "Code=OrvexBlock", "Code=ShowImageEditor", "Code=ShowSimulation/Page=Board"};
  int pages = 0;
  for (const fs::path& folder : LessonFolders()) {
    for (const auto& entry : fs::directory_iterator(kApp / "OrvexCode" / folder)) {
      const std::string name = entry.path().filename().string();
      const bool lesson = entry.path().extension() == ".html" && name != "templete.html";
      if (!lesson) continue;
      ++pages;
      const std::string html = ReadFile(entry.path());
      for (const char* tool : tools) {
        EXPECT_NE(html.find(std::string("data-cmd=\"") + tool + "\""), std::string::npos) << entry.path() << " lacks " << tool;
      }
    }
  }
  EXPECT_GE(pages, 4 * 3) << "the start pages and the lessons of every folder";
}

}  // namespace
