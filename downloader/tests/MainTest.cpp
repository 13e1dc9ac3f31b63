// The program as OrvexCode starts it: one address, the exit code tells how it ended.

#include <gtest/gtest.h>

#include <filesystem>

#include "LocalServer.h"
#include "TempFolder.h"
#include "foundation/Shell.h"
#include "foundation/TextFiles.h"

namespace {

// Runs the downloader with a home folder of the test's own; returns its output and "exit=<code>".
std::string RunDownloader(const std::string& AHome, const std::string& ADisplay, const std::string& AURL) {
  // Unsets DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM so that only ADisplay decides whether a
  // window can open, and points HOME and XDG_CONFIG_HOME into the test's folder. It merges stderr
  // into the output and appends the shell's exit status. An empty AURL is still passed as one
  // empty argument.
  return foundation::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME='" + AHome +
                                    "' XDG_CONFIG_HOME='" + AHome + "config' " + ADisplay + " '" DOWNLOADER_PROGRAM
                                    "' '" + AURL + "' 2>&1; echo \"exit=$?\"",
                                AHome);
}

}  // namespace

// Each case is a separate run, so the 404 and ftp addresses run twice, once checking the message
// and once the exit code: 0 saved, 1 failed, 2 refused or no address.
TEST(DownloaderProgram, ExitCodesAndSavedFiles) {
  foundation::TTempFolder served;
  foundation::TTempFolder home;
  foundation::SaveTextToFile(served / "my kit.zip", "kit");
  foundation::TLocalServer server(DOWNLOADER_TEST_SERVER, {served.Path()});
  ASSERT_NE(server.Port(), 0);
  struct {
    const char* description;
    const char* display;
    std::string url;
    const char* output;
  } cases[] = {
      {"with a window, offscreen", "QT_QPA_PLATFORM=offscreen", server.Base() + "/my%20kit.zip", "exit=0"},
      {"without any display", "", server.Base() + "/my%20kit.zip", "exit=0"},
      {"a missing file", "QT_QPA_PLATFORM=offscreen", server.Base() + "/none.zip", "404"},
      {"a missing file fails", "QT_QPA_PLATFORM=offscreen", server.Base() + "/none.zip", "exit=1"},
      {"no web address", "QT_QPA_PLATFORM=offscreen", "ftp://127.0.0.1/my%20kit.zip", "Only http and https"},
      {"no web address is refused", "", "ftp://127.0.0.1/my%20kit.zip", "exit=2"},
      {"no address at all", "", "", "exit=2"},
  };
  for (const auto& c : cases) {
    const std::string output = RunDownloader(home.Path(), c.display, c.url);
    EXPECT_NE(output.find(c.output), std::string::npos) << c.description << "\n" << output;
  }
  std::vector<std::string> names;
  // Sorted because directory order is unspecified.
  for (const auto& entry : std::filesystem::directory_iterator(home / "Downloads")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Both successful runs fetch the same file, so the second is saved as "my kit (1).zip"; the
  // failing and refused runs add nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"my kit (1).zip", "my kit.zip"}));
}
