/*
 * Checks the navigation rules the web frame depends on. These cover completing a short page name
 * into a folder address, sorting an address into proceed, download, external or refuse, writing
 * download addresses, deciding which failed pages are replaced, and reading the external domains.
 * Each test runs a table of cases through one function and attaches the case's description to any
 * failure. The fixture sets the product, country and local-content switch before every test. It
 * deletes the settings file afterwards, so a test that writes settings leaves nothing behind for
 * the next one.
 */
#include "orvexcode/web/NavigationRules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Para.h"
#include "orvexcode/core/Globals.h"

namespace {

class NavigationRulesTest : public ::testing::Test {
 protected:
  // The first test's lesson folder, the program folder plus "OrvexCode/English/", is built from
  // these same product and language settings with local content switched on.
  void SetUp() override {
    core::SetProductName("OrvexCode");
    core::SetCountry("Select", "English");
    core::SetUseLocalContent(true);
  }
  // ExternalDomainsComeFromTheSettingsFile writes a settings file, and removing it here keeps its
  // two domains out of the tests that follow.
  void TearDown() override { std::filesystem::remove(core::SettingsFileName()); }
};

TEST_F(NavigationRulesTest, CompletesNamesIntoTheCommonAndLessonFolders) {
  // A name without "./" is a common page and goes to the common folder, while "./" marks a lesson
  // page. Either one gets ".html" when it lacks it and has surrounding blanks trimmed, and a query
  // stays after the extension. Addresses that already have a scheme come back unchanged.
  const std::string common = foundation::AppFolder() + "common/";
  const std::string lessons = foundation::AppFolder() + "OrvexCode/English/";
  struct {
    const char* Description;
    std::string Address;
    std::string Expected;
  } cases[] = {
      {"a common page with its extension", "connect_English.html", common + "connect_English.html"},
      {"a common page without it", "connect_English", common + "connect_English.html"},
      {"a lesson page", "./unit1", lessons + "unit1.html"},
      {"a lesson page with blanks around and its extension", "  ./unit1.html ", lessons + "unit1.html"},
      {"a page with a query keeps it", "./index.html?gcodes=1", lessons + "index.html?gcodes=1"},
      {"a web address stays", "https://example.org/a/b", "https://example.org/a/b"},
      {"a plain http address stays", "http://example.org/x", "http://example.org/x"},
      {"a file address stays", "file:///srv/page.html", "file:///srv/page.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(web::CompleteAddress(c.Address), c.Expected) << c.Description;
}

TEST_F(NavigationRulesTest, SendsDownloadsAndOtherSitesAway) {
  using web::TNavigation;
  // A download is judged by the extension of the path's last part, in any letter case. "pack.z"
  // counts because a piece of a listed extension is enough, while "lesson", whose only dot is in
  // the host, proceeds. The domain check comes before the extension check, so a zip on the first
  // domain goes External rather than Download.
  const std::vector<std::string> domains = {"www.orvexit.com", "files.example.net"};
  struct {
    const char* Description;
    const char* Address;
    TNavigation Expected;
  } cases[] = {
      {"a zip file in any case", "http://content.example.org/kits/My Lesson.ZIP", TNavigation::Download},
      {"a 7z file", "file:///srv/a.7z", TNavigation::Download},
      {"a program", "http://content.example.org/setup.exe", TNavigation::Download},
      {"an extension that is only a piece of the list", "http://content.example.org/pack.z", TNavigation::Download},
      {"a page", "http://content.example.org/unit1.html", TNavigation::Proceed},
      {"a page whose last dot is in the host", "http://content.example.org/lesson", TNavigation::Proceed},
      {"a page with a query", "http://content.example.org/a.html?b=c", TNavigation::Proceed},
      {"a blank page", "about:blank", TNavigation::Proceed},
      {"the learning site, in other case", "https://WWW.OrvexIT.com/board/list.html", TNavigation::External},
      {"the learning site wins over a download", "https://www.orvexit.com/a.zip", TNavigation::External},
      {"the file store", "https://files.example.net/x/y", TNavigation::External},
  };
  for (const auto& c : cases) EXPECT_EQ(web::NavigationFor(c.Address, domains), c.Expected) << c.Description;
  // With an empty domain list nothing can be External, so even the learning site's address falls
  // through to Proceed.
  EXPECT_EQ(web::NavigationFor("https://www.orvexit.com/", {}), TNavigation::Proceed) << "no domains configured";
}

// Only web and mail addresses leave for another program, and a web address only when its host is
// an external domain or lies under one: a domain's name elsewhere in the address counts for nothing.
TEST_F(NavigationRulesTest, ExternalAddressesAreJudgedByTheirSchemeAndHost) {
  using web::TNavigation;
  // The host is isolated before matching: user info before "@" and a port are skipped, and a
  // trailing dot is ignored. A backslash ends the host, and matching is on whole labels, so hosts
  // that only begin or end like a domain proceed. The other schemes tried here are refused even
  // when they name a domain, and local, blob and data addresses proceed.
  const std::vector<std::string> domains = {"www.orvexit.com", "files.example.net"};
  struct {
    const char* Description;
    const char* Address;
    TNavigation Expected;
  } cases[] = {
      {"the domain itself", "https://www.orvexit.com/board", TNavigation::External},
      {"a host under the domain", "http://cdn.files.example.net/a.png", TNavigation::External},
      {"the host with a port and a user", "https://kim@www.orvexit.com:8443/x", TNavigation::External},
      {"the host with its final dot", "https://www.orvexit.com./x", TNavigation::External},
      {"a look-alike host that begins like it", "https://www.orvexit.com.evil.test/x", TNavigation::Proceed},
      {"a look-alike host that ends like it", "https://evilwww.orvexit.com/x", TNavigation::Proceed},
      {"the domain only in the query", "https://evil.test/?www.orvexit.com", TNavigation::Proceed},
      {"the domain only in the path", "https://evil.test/www.orvexit.com/", TNavigation::Proceed},
      {"the domain as the user of another host", "https://www.orvexit.com@evil.test/", TNavigation::Proceed},
      {"a backslash ends the host", "https://evil.test\\@www.orvexit.com/", TNavigation::Proceed},
      {"a mail address", "mailto:teacher@orvexit.com", TNavigation::External},
      {"another program's scheme with the domain", "orvextest://www.orvexit.com/run", TNavigation::Refuse},
      {"a file-transfer address", "ftp://www.orvexit.com/a.zip", TNavigation::Refuse},
      {"a script address", "javascript:alert(1)", TNavigation::Refuse},
      {"a page's source", "view-source:https://www.orvexit.com/", TNavigation::Refuse},
      {"a local file", "file:///srv/a.html", TNavigation::Proceed},
      {"a picture made by a page", "blob:file:///8c4e-11", TNavigation::Proceed},
      {"an inline page", "data:text/html,<p>hi</p>", TNavigation::Proceed},
  };
  for (const auto& c : cases) EXPECT_EQ(web::NavigationFor(c.Address, domains), c.Expected) << c.Description;
}

// Every country's first pages (its login page and its lesson home) stay inside the program with the
// deployment's default servers and external domains.
TEST_F(NavigationRulesTest, EveryCountrysFirstPagesStayInsideTheProgram) {
  // Emptying the parameters and reloading the settings gives the deployment defaults. Local
  // content is switched off so the login and home addresses point at each country's own server.
  foundation::SetPara(foundation::TPara(std::vector<std::string>{}));
  core::LoadSettings();
  core::SetProductName("OrvexCode");
  core::SetUseLocalContent(false);
  core::SetFreeVersion(false);
  // The count pins the default server table to five countries, so a change to the table is noticed
  // here before any address is checked.
  ASSERT_EQ(core::CountryServers().size(), 5u);
  for (const auto& [country, server] : core::CountryServers()) {
    core::SetCountry(country, "English");
    // ContentBase must equal the table's server, which shows that SetCountry switched the content
    // addresses before the rules are applied to them.
    ASSERT_EQ(core::ContentBase(), server) << country;
    const std::string login = core::ContentRoot() + "OrvexCode/Select/login-" + country + ".html";
    const std::string home = core::LessonRoot() + "index.html";
    // Both first pages must Proceed with the default external domains. If a country's server lay
    // under one of those domains, its login or home page would be sent to the system browser
    // instead.
    EXPECT_EQ(web::NavigationFor(login, web::ExternalDomains()), web::TNavigation::Proceed) << country << ": " << login;
    EXPECT_EQ(web::NavigationFor(home, web::ExternalDomains()), web::TNavigation::Proceed) << country << ": " << home;
  }
}

TEST_F(NavigationRulesTest, DownloadAddressWritesBlanksAsPercent20) {
  // Blanks become %20, while an existing %20 is kept as it is and not encoded a second time.
  EXPECT_EQ(web::DownloadAddress("http://h/My Lesson 2.zip"), "http://h/My%20Lesson%202.zip");
  EXPECT_EQ(web::DownloadAddress("http://h/a%20b.zip"), "http://h/a%20b.zip");
}

TEST_F(NavigationRulesTest, OnlyFailedContentPagesOtherThan404AreReplaced) {
  const std::string root = foundation::AppFolder();
  // The backslashed case is a plain path, not a file address, so both forms and both separators
  // are accepted. Lesson pages in the program folder are replaced, but the 404 page itself is not,
  // so a failed 404 page never leads back to itself. A file elsewhere on disk and a web page are
  // not replaced.
  std::string backslashed = root + "OrvexCode\\English\\unit9.html";
  struct {
    const char* Description;
    std::string Address;
    bool Expected;
  } cases[] = {
      {"a lesson page", "file://" + root + "OrvexCode/English/unit9.html", true},
      {"a lesson page written with backslashes", backslashed, true},
      {"the 404 page itself", "file://" + root + "common/404.html", false},
      {"a page outside the content", "file:///nowhere/unit9.html", false},
      {"a web page", "http://example.org/unit9.html", false},
  };
  for (const auto& c : cases) EXPECT_EQ(web::IsFailedContentPage(c.Address), c.Expected) << c.Description;
}

TEST_F(NavigationRulesTest, ExternalDomainsComeFromTheSettingsFile) {
  // With no settings file the two deployment defaults apply. A written list is split on commas,
  // each entry is trimmed and empty entries are dropped, and the list replaces the defaults rather
  // than adding to them.
  EXPECT_EQ(web::ExternalDomains().size(), 2u) << "the deployment's two defaults";
  webtest::WriteFile(core::SettingsFileName(), "[Web]\nExternalDomains= a.example.com , ,b.example.net\n");
  EXPECT_EQ(web::ExternalDomains(), (std::vector<std::string>{"a.example.com", "b.example.net"}));
}

}  // namespace
