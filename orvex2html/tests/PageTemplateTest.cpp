/*
 * Checks that TPageTemplate::Fill gives exactly the page that InTurn builds. InTurn replaces
 * @title@, then @list@, then @body@, each without regard to letter case and each over the whole
 * text. The check runs on hand-picked rows and on many random texts. So a placeholder that a
 * filled value brings in, or one that forms across a slot's edges, must come out just as the three
 * passes in that order give it.
 */
#include "orvex2html/PageTemplate.h"

#include <gtest/gtest.h>

#include <random>

#include "orvex2html/MarkupText.h"

using namespace orvex2html;

namespace {

// The page as the three replacements give it, one after the other over the whole text.
std::string InTurn(const std::string& ATemplate, const std::string& ATitle, const std::string& AList,
                   const std::string& ABody) {
  std::string page = ReplaceTextI(ATemplate, "@title@", ATitle);
  page = ReplaceTextI(page, "@list@", AList);
  return ReplaceTextI(page, "@body@", ABody);
}

TEST(PageTemplate, FillsAsTheReplacementsInTurn) {
  struct TRow {
    const char* Description;
    std::string Template, Title, List, Body, Page;
  };
  // In the last row, "@title@list@" first becomes "Tlist@". The "@" that both slots share is used
  // up by the title, so no list slot is left.
  const TRow rows[] = {
      {"every slot, in any letter case, more than once", "<t>@Title@</t>@LIST@|@body@|@title@", "T", "L", "B",
       "<t>T</t>L|B|T"},
      {"a title holding a placeholder gets it filled", "@title@ @list@", "x@list@", "L", "", "xL L"},
      {"a list holding the body's placeholder gets the body", "@list@", "", "<@BODY@>", "B", "<B>"},
      {"the body is not searched again", "@body@", "", "", "@title@ @list@", "@title@ @list@"},
      {"a placeholder formed by the template around a title", "@li@title@@", "st", "L", "", "L"},
      {"a placeholder formed around an empty list", "@bo@list@dy@", "", "", "B", "B"},
      {"a template without slots", "plain", "T", "L", "B", "plain"},
      {"the title's slot takes the bytes it overlaps", "@title@list@", "T", "L", "B", "Tlist@"},
  };
  for (const TRow& row : rows) {
    // Each row is checked against both Fill and InTurn, so the expected page also pins down the
    // reference.
    EXPECT_EQ(TPageTemplate(row.Template).Fill(row.Title, row.List, row.Body), row.Page) << row.Description;
    EXPECT_EQ(InTurn(row.Template, row.Title, row.List, row.Body), row.Page) << row.Description << " (reference)";
  }
}

// Random templates and texts built from pieces of the placeholders, so that placeholders form and
// break across the slots in every way.
TEST(PageTemplate, RandomTextsMatchTheReplacementsInTurn) {
  const char* pieces[] = {"@", "@title@", "@TITLE@", "@list@", "@body@", "ti", "tle", "li", "st", "bo", "dy",
                          "@ti", "st@", "x", "\r\n", "@@", "@body", "list@", "<p>"};
  // The fixed seed makes every run draw the same texts, so a failing case can be reproduced.
  std::mt19937 random(7);
  const auto text = [&](int AMost) {
    std::string result;
    // The piece count is drawn from 0 to AMost inclusive, so empty templates and values occur too.
    for (int n = static_cast<int>(random() % static_cast<unsigned>(AMost + 1)); n > 0; --n) {
      result += pieces[random() % (sizeof pieces / sizeof *pieces)];
    }
    return result;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string source = text(8), title = text(3), list = text(3), body = text(3);
    // ASSERT stops the loop at the first mismatch, and the message prints the four texts of that
    // case.
    ASSERT_EQ(TPageTemplate(source).Fill(title, list, body), InTurn(source, title, list, body))
        << "template \"" << source << "\" title \"" << title << "\" list \"" << list << "\" body \"" << body << "\"";
  }
}

}  // namespace
