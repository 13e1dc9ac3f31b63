#pragma once

// What the window tests share: the web application with its own data folder (window placements
// go there, not into the user's), local content in the test program's folder, fixture pages
// written there and removed again, and waiting for a window's page.

#include <gtest/gtest.h>

#include <QVariant>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "foundation/Folders.h"
#include "WebTestSupport.h"

namespace windows {
class TWebWindow;
}

namespace windowstest {

class TWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a page (or any file) under the program folder; removed after the test.
  std::string WriteProgramFile(const std::string& ARelative, const std::string& AText);
  // Waits until the window's page has the address ending with ASuffix and has finished loading.
  static bool WaitForPage(windows::TWebWindow& AWindow, const std::string& ASuffix);
  static QVariant Script(windows::TWebWindow& AWindow, const std::string& AScript);

  // Inside the program folder: only its pages get App.
  foundation::TTempFolder FFolder{foundation::AppFolder()};

 private:
  std::vector<std::string> FWritten;
};

}  // namespace windowstest
