/*
 * Checks how TViewerOptions reads the command line, which defaults it falls back to, which values
 * it refuses, and how it reads the settings file named by ORVEX_SITE_SETTINGS, whose values the
 * command line overrides.
 */
#include <gtest/gtest.h>

#include <teacher/view/ViewerOptions.h>

#include <cstdlib>
#include <fstream>

#include "TempFolder.h"

namespace teacher {
namespace {

TEST(ViewerOptions, CommandLines) {
  const auto all = TViewerOptions::Parse({"--host", "cc.example", "--port", "41001", "--user", "김선생", "--relay-host",
                                          "relay.example", "--relay-port", "9000"});
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Host, "cc.example");
  EXPECT_EQ(all->Port, 41001);
  EXPECT_EQ(all->User, "김선생");
  EXPECT_EQ(all->EffectiveRelayHost(), "relay.example");
  EXPECT_EQ(all->RelayPort, 9000);

  const auto defaults = TViewerOptions::Parse({"--host", "cc.example"});
  ASSERT_TRUE(defaults);
  // With only a host given, the ports fall back to 41000 and 8282.
  EXPECT_EQ(defaults->Port, 41000);
  EXPECT_EQ(defaults->EffectiveRelayHost(), "cc.example") << "the relay runs beside the call center unless named";
  EXPECT_EQ(defaults->RelayPort, 8282);

  struct TCase {
    const char* Description;
    std::vector<std::string> Arguments;
  };
  // Parse must fail for each of these: unknown or valueless options, ports with trailing text or
  // outside 1 to 65535, and a password.
  const TCase refused[] = {
      {"unknown option", {"--colour", "blue"}},
      {"missing value", {"--port"}},
      {"port not a number", {"--port", "41000x"}},
      {"port 0", {"--port", "0"}},
      {"port above 65535", {"--relay-port", "65536"}},
      {"a password on the command line", {"--password", "secret"}},
  };
  for (const auto& c : refused) EXPECT_FALSE(TViewerOptions::Parse(c.Arguments)) << c.Description;
}

// The computer's settings file names the school's call center and relay; the command line still wins.
TEST(ViewerOptions, TheComputersSettingsAreTheDefaults) {
  foundation::TTempFolder folder;
  // The ;Port=1 line is not read as a port, so Port stays 41000, while the Remote section's
  // Port=9100 becomes RelayPort.
  std::ofstream(folder / "orvexit.ini") << "[Server]\nHost=cc.school.example\n;Port=1\n[Remote]\nPort=9100\n";
  setenv("ORVEX_SITE_SETTINGS", (folder / "orvexit.ini").c_str(), 1);
  const auto plain = TViewerOptions::Parse({});
  const auto given = TViewerOptions::Parse({"--host", "other.example", "--relay-port", "9200"});
  // Unset before the asserts, so an assert that fails does not leave the variable set for later
  // tests.
  unsetenv("ORVEX_SITE_SETTINGS");
  ASSERT_TRUE(plain && given);
  EXPECT_EQ(plain->Host, "cc.school.example");
  EXPECT_EQ(plain->Port, 41000);
  EXPECT_EQ(plain->EffectiveRelayHost(), "cc.school.example");
  EXPECT_EQ(plain->RelayPort, 9100);
  EXPECT_EQ(given->Host, "other.example");
  EXPECT_EQ(given->RelayPort, 9200);
}

}  // namespace
}  // namespace teacher
