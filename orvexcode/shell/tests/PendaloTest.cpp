/*
 * Tests how the login state reads a server answer: the status line decides whether the user is
 * logged in, and the ID line supplies the user's fields.
 */
#include "orvexcode/shell/Pendalo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using shell::TPendalo;

namespace {

TEST(PendaloTest, LoginAnswerGivesStateAndUserData) {
  struct TCase {
    const char* Description;
    std::string Answer;
    bool Logined;
    std::string UserID, UserLevel, Codes;
  };
  // The cases cover success, a failed status that still fills the fields, a missing ID line, names
  // given in any case and order, duplicate lines, garbage and values that hold colons.
  const std::vector<TCase> cases = {
      {"success", "status:000\r\nID:kim|Access Level:3|Access Subject Code:AB12", true, "kim", "3", "AB12"},
      {"failure still fills the user data", "status:001\nID:kim|Access Level:3|Access Subject Code:AB12", false,
       "kim", "3", "AB12"},
      {"success without an ID line", "<html>status:000</html>", true, "", "", ""},
      {"names without regard to case, in any order", "status:000\naccess subject code:C1|ACCESS LEVEL:2|ID:lee", true,
       "lee", "2", "C1"},
      {"only the first ID line counts", "status:000\nID:a|Access Level:1\nID:b|Access Level:9", true, "a", "1", ""},
      {"ID: must match case to find the line", "status:000\nid:a|Access Level:1", true, "", "", ""},
      {"garbage", "\x01\xff<<|||:::", false, "", "", ""},
      {"a value holding a colon keeps the rest", "status:000\nID:k:m|Access Level:3", true, "k=m", "3", ""},
  };
  for (const auto& c : cases) {
    TPendalo pendalo;
    // Fills in old values first, so each case shows that a new answer replaces them and does not
    // merge with them.
    pendalo.SetLoginResult("status:000\nID:old|Access Level:7|Access Subject Code:OLD");
    pendalo.SetLoginResult(c.Answer);
    EXPECT_EQ(pendalo.IsLogined(), c.Logined) << c.Description;
    EXPECT_EQ(pendalo.UserID(), c.UserID) << c.Description;
    EXPECT_EQ(pendalo.UserLevel(), c.UserLevel) << c.Description;
    EXPECT_EQ(pendalo.Codes(), c.Codes) << c.Description;
  }
}

TEST(PendaloTest, LogoutForgetsTheUserAndKeepsTheAnswerLines) {
  TPendalo pendalo;
  pendalo.SetLoginResult("status:000\nID:kim|Access Level:3|Access Subject Code:AB12");
  pendalo.Logout();
  EXPECT_FALSE(pendalo.IsLogined());
  EXPECT_EQ(pendalo.UserID() + pendalo.UserLevel() + pendalo.Codes(), "");
  // The two lines of the answer stay available after logout.
  EXPECT_EQ(pendalo.Text().size(), 2u);
}

}  // namespace
