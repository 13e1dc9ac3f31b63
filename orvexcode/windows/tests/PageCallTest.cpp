// The page call after "OpenFile": only plain script names reach the pages.
#include "orvexcode/windows/PageCall.h"

#include <gtest/gtest.h>

namespace {

// One row of the table below. Description is printed beside a failing check so the row can be
// found, and Plain is what IsPlainScriptName is expected to return for Name.
struct TNameCase {
  const char* Description;
  std::string Name;
  bool Plain;
};

TEST(PageCallTest, OnlyPlainDottedNamesArePlain) {
  const TNameCase cases[] = {
      {"a simple name", "on_open", true},
      {"a member of an object", "editor.onOpen", true},
      {"dollar and digits", "$cb2", true},
      {"empty", "", false},
      {"a leading digit", "1abc", false},
      {"a dotted part with a leading digit", "a.1b", false},
      {"a leading dot", ".a", false},
      {"a trailing dot", "a.", false},
      {"two dots in a row", "a..b", false},
      {"a call with a script after it", "alert(1);f", false},
      {"a blank", "on open", false},
      {"brackets", "a[0]", false},
      {"a quote", "a\"", false},
      {"a letter outside ASCII", "열기", false},
  };
  // Each row is checked on its own, so one wrong row does not hide the others.
  for (const auto& c : cases) EXPECT_EQ(windows::IsPlainScriptName(c.Name), c.Plain) << c.Description;
}

TEST(PageCallTest, CallsTheHandlerWithTheTagOrNothing) {
  // A plain name gives a call with the tag in double quotes. A name that holds a script, or a tag
  // that holds a quote followed by a script, is expected to give std::nullopt rather than a
  // changed call.
  EXPECT_EQ(windows::HandlerCall("on_open", "editor"), "on_open(\"editor\")");
  EXPECT_EQ(windows::HandlerCall("x);alert(1);(", "editor"), std::nullopt);
  EXPECT_EQ(windows::HandlerCall("f", "a\");alert(\""), std::nullopt);
}

}  // namespace
