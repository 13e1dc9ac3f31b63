#include <gtest/gtest.h>

#include <teacher/view/ViewerOptions.h>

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
  EXPECT_EQ(defaults->Port, 41000);
  EXPECT_EQ(defaults->EffectiveRelayHost(), "cc.example") << "the relay runs beside the call center unless named";
  EXPECT_EQ(defaults->RelayPort, 8282);

  struct TCase {
    const char* Description;
    std::vector<std::string> Arguments;
  };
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

}  // namespace
}  // namespace teacher
