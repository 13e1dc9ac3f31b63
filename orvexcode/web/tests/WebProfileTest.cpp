// The browser profile: where it keeps its storage and which pages may read what.
#include "orvexcode/web/WebProfile.h"

#include <gtest/gtest.h>

#include <QWebEngineProfile>
#include <cstdlib>

#include "LocalServer.h"
#include "TempFolder.h"
#include "WebTestSupport.h"
#include "foundation/Folders.h"
#include "foundation/Para.h"
#include "orvexcode/web/WebPage.h"

namespace {

// EnsureWebApp has already pointed XDG_CACHE_HOME at a per-process temporary folder, so the
// expected path is built from that variable, the "orvexit" folder and a name ending in
// ParamStr(1).
TEST(WebProfileTest, StorageLivesInTheUsersCacheFolder) {
  webtest::EnsureWebApp();
  const std::string storage = web::OrvexProfile()->persistentStoragePath().toStdString();
  const std::string expected = std::string(std::getenv("XDG_CACHE_HOME")) + "/orvexit/OrvexIT-" + foundation::Para().ParamStr(1);
  EXPECT_EQ(storage, expected);
  // Cache and persistent storage must be the same folder.
  EXPECT_EQ(web::OrvexProfile()->cachePath().toStdString(), expected);
  EXPECT_FALSE(web::OrvexProfile()->isOffTheRecord());
  EXPECT_EQ(web::OrvexProfile()->httpUserAgent(), "OrvexCodeApp");
}

// Program-folder pages read files and use the web's scripts; a web page must not read the
// student's files. (The engine still applies CORS to a local page's XMLHttpRequest to the web.)
TEST(WebProfileTest, OnlyLocalPagesReadFiles) {
  webtest::EnsureWebApp();
  foundation::TTempFolder folder;
  webtest::WriteFile(folder / "data.txt", "student file");
  webtest::WriteFile(folder / "remote.js", "window.remoteLoaded = 'yes';");
  // The server serves the temporary folder over HTTP, giving the test a second, non-file origin
  // for the same files; a port of 0 means it did not start.
  foundation::TLocalServer server(ORVEX_WEB_TEST_DIR "/page_server.py", {folder.Path()});
  ASSERT_NE(server.Port(), 0);
  // The page is written once but reached two ways below: as a file address and through the server.
  webtest::WriteFile(folder / "page.html", "<html><head><script src='" + server.Base() +
                                               "/remote.js'></script></head><body>page</body></html>");
  // A synchronous XMLHttpRequest returns the file's text, or 'blocked' when the engine throws on
  // the request; %1 takes the file address.
  const QString read = "(function (u) { try { var x = new XMLHttpRequest(); x.open('GET', u, false); x.send();"
                       " return x.responseText; } catch (e) { return 'blocked'; } })('%1')";
  const QString fileData = QString::fromStdString("file://" + (folder / "data.txt"));

  web::TWebPage page;
  ASSERT_TRUE(webtest::LoadAndWait(page, QString::fromStdString("file://" + (folder / "page.html"))));
  EXPECT_EQ(webtest::RunScript(page, read.arg(fileData)).toString().toStdString(), "student file") << "a local page reads a file";
  EXPECT_EQ(webtest::RunScript(page, "window.remoteLoaded").toString().toStdString(), "yes") << "a local page runs a web script";

  // The same document from the server's origin: the file read must now throw, and the App object
  // must be absent.
  ASSERT_TRUE(webtest::LoadAndWait(page, QString::fromStdString(server.Base() + "/page.html")));
  EXPECT_EQ(webtest::RunScript(page, read.arg(fileData)).toString().toStdString(), "blocked") << "a web page reads no file";
  EXPECT_EQ(webtest::RunScript(page, "typeof App").toString(), "undefined")
      << "a web site the settings do not name as a content server gets no App";
}

}  // namespace
