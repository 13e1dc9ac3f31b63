/*
 * Shared set-up for the window tests. Each test points the data folder at one temporary folder
 * kept for the whole run and sets product, country and local content. Files written under the
 * program folder are recorded and removed again in TearDown. WaitForPage polls a window's web page
 * until its address ends as asked and the document has finished loading.
 */
#include "WindowsTestSupport.h"

#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>

#include "foundation/Folders.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/web/frWeb.h"
#include "orvexcode/windows/WebWindow.h"

namespace windowstest {

void TWindowsTest::SetUp() {
  static const foundation::TTempFolder data;
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  webtest::EnsureWebApp();
  core::SetProductName("OrvexCode");
  core::SetCountry("Select", "English");
  core::SetUseLocalContent(true);
}

void TWindowsTest::TearDown() {
  for (const auto& file : FWritten) std::filesystem::remove(file);
}

std::string TWindowsTest::WriteProgramFile(const std::string& ARelative, const std::string& AText) {
  const std::string file = foundation::AppFolder() + ARelative;
  webtest::WriteFile(file, AText);
  FWritten.push_back(file);
  return file;
}

bool TWindowsTest::WaitForPage(windows::TWebWindow& AWindow, const std::string& ASuffix) {
  QWebEnginePage& page = *AWindow.frWeb().Chromium()->page();
  return webtest::WaitFor([&] {
    // The query is dropped, so a suffix such as "/web.html" also matches a page opened with
    // parameters. The size test comes first, so compare never starts before the string's
    // beginning.
    const std::string url = page.url().toString(QUrl::RemoveQuery).toStdString();
    return url.size() >= ASuffix.size() && url.compare(url.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0 &&
           webtest::RunScript(page, "document.readyState").toString() == "complete";
  });
}

QVariant TWindowsTest::Script(windows::TWebWindow& AWindow, const std::string& AScript) {
  return webtest::RunScript(*AWindow.frWeb().Chromium()->page(), QString::fromStdString(AScript));
}

}  // namespace windowstest
