/*
 * Tests block file reading end to end. The splitter cuts a file's text into one text per object.
 * CreateBlock turns an object into a block from its Type, Title and Codes. Loading skips unknown
 * types with a trace line and lays blocks out in columns. A bad file leaves an empty screen, and a
 * web address that cannot be fetched clears the screen before raising.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "TestOwner.h"
#include "TraceCapture.h"
#include "TreeBuilder.h"
#include "foundation/JsonData.h"
#include "foundation/TextFiles.h"
#include "orvexcode/blocks/PhpArrayToStringList.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"

namespace blocks::testing {
namespace {

// A fresh splitter per call, so no state carries over between cases, and its return value is
// checked as well.
std::vector<std::string> Split(const std::string& AText) {
  std::vector<std::string> list;
  EXPECT_TRUE(TphpArrayToStringList().StringToStringList(AText, list));
  return list;
}

TEST(BlockFileTest, SplitterCollectsOneTextPerObject) {
  struct TCase {
    const char* Description;
    std::string Text;
    std::vector<std::string> Expected;
  } cases[] = {
      {"two objects in an array", R"([{"Type":1}, {"Type":2}])", {R"({"Type":1})", R"({"Type":2})"}},
      {"a brace inside a string does not end the object", R"([{"Title":"a}b"}])", {R"({"Title":"a}b"})"}},
      {"line feed, tab and backspace escapes become raw", R"([{"Codes":"a\nb\tc\bd"}])",
       {"{\"Codes\":\"a\r\nb\tc\bd\"}"}},
      {"other escapes stay for the JSON reader", R"([{"Codes":"say \"hi\" \\n \/"}])",
       {R"({"Codes":"say \"hi\" \\n \/"})"}},
      {"an object directly after a closing brace is skipped", R"([{"a":1}{"b":2},{"c":3}])",
       {R"({"a":1})", R"({"c":3})"}},
      {"the last object of a text that ends at its brace", R"({"a":1})", {R"({"a":1})"}},
      {"an unfinished object is dropped", R"([{"a":1}, {"b":)", {R"({"a":1})"}},
      {"braces are not counted", R"([{"a":{"b":1}}])", {R"({"a":{"b":1})"}},
      {"no brace at all", "not json", {}},
      {"empty text", "", {}},
      {"a NUL character ends the text", std::string("[{\"a\":1}\0{\"b\":2}]", 17), {R"({"a":1})"}},
  };
  // Each whole list is compared, with the case's description in the failure message.
  for (const TCase& c : cases) EXPECT_EQ(Split(c.Text), c.Expected) << c.Description;
}

TEST(BlockFileTest, CreateBlockReadsTypeTitleAndCodes) {
  TTestOwner owner;
  struct TCase {
    const char* Description;
    std::string Object;
    std::string ClassName;
    std::string Title;
    std::vector<std::string> Code;
  } cases[] = {
      {"while block", R"({"Type":4,"Title":"forever","Codes":"while True:"})", "TBlockWhile", "forever", {"while True:"}},
      {"backslash n splits lines", R"({"Type":1,"Codes":"a = 1\\nb = 2"})", "TBlockExecute", "", {"a = 1", "b = 2"}},
      {"backslash n inside a string literal splits too", R"j({"Type":1,"Codes":"print('x\\ny')"})j", "TBlockExecute",
       "", {"print('x", "y')"}},
      {"a raw line break splits, a final one adds no line", "{\"Type\":1,\"Codes\":\"a\r\nb\nc\rd\n\"}",
       "TBlockExecute", "", {"a", "b", "c", "d"}},
      {"missing type is a setup block", R"({"Title":"start"})", "TBlockSetup", "start", {}},
      {"not JSON reads as an object without keys", "{oops", "TBlockSetup", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Description);
    std::vector<std::string> texts;
    TphpArrayToStringList().StringToStringList(c.Object, texts);
    // An object the splitter drops, such as "{oops" with no closing brace, yields no text, so the
    // raw object is passed on as it stands.
    const std::string text = texts.empty() ? c.Object : texts[0];
    auto block = owner.CreateBlock(foundation::TJsonData(text));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->ClassName(), c.ClassName);
    EXPECT_EQ(block->Title(), c.Title);
    EXPECT_EQ(block->Code(), c.Code);
  }
}

TEST(BlockFileTest, ATypeWithoutBlockKindIsSkippedWithATraceLine) {
  TTestOwner owner;
  foundation::TTraceCapture capture;
  // Types 7, -1 and "two" are each skipped with a trace line, and only the Type 1 block remains.
  owner.BlockScreen().LoadFromText(R"([{"Type":7,"Title":"x"},{"Type":-1},{"Type":"two"},{"Type":1,"Title":"ok"}])");
  ASSERT_EQ(owner.BlockScreen().Count(), 1u);
  EXPECT_EQ(owner.BlockScreen().Block(0)->Title(), "ok");
  EXPECT_EQ(capture.Matching("TBlockCoding.CreateBlock - no block of type").size(), 3u);
}

TEST(BlockFileTest, LoadingPlacesShuffledBlocksInColumns) {
  TTestOwner owner(1920, 1080);
  std::string text = "[";
  for (int i = 0; i < 30; ++i) text += R"({"Type":1,"Title":"b)" + std::to_string(i) + R"("},)";
  text += "]";
  owner.BlockScreen().LoadFromText(text);
  TBlockScreen& screen = owner.BlockScreen();
  ASSERT_EQ(screen.Count(), 30u);
  // Execute blocks are 32 high: y runs 5, 47, ... while below 1080 - 200; then x moves on by 410.
  std::set<std::string> titles;
  for (size_t i = 0; i < screen.Count(); ++i) {
    const TBlockBase* block = screen.Block(i);
    titles.insert(block->Title());
    // Rows are 42 apart (32 high plus 10). Row 20 is at 5 + 42 * 20 = 845, below 880. Row 21 would
    // be at 887, so the 22nd block starts column 1 at x 415.
    const int32_t column = static_cast<int32_t>(i) / 21, row = static_cast<int32_t>(i) % 21;
    EXPECT_EQ(block->X(), 5 + 410 * column) << i;
    EXPECT_EQ(block->Y(), 5 + 42 * row) << i;
    EXPECT_EQ(block->Width(), 400);
    EXPECT_EQ(block->Parent(), &screen);
  }
  // The blocks are shuffled, so positions are checked by index while the set of 30 titles shows
  // that each block appears exactly once.
  EXPECT_EQ(titles.size(), 30u);

  // A second load replaces all 30 blocks and starts again at (5, 5).
  owner.BlockScreen().LoadFromText(R"([{"Type":0,"Title":"one"}])");
  ASSERT_EQ(screen.Count(), 1u);
  EXPECT_EQ(screen.Block(0)->X(), 5);
  EXPECT_EQ(screen.Block(0)->Y(), 5);
}

TEST(BlockFileTest, BadFilesLeaveAnEmptyScreen) {
  const std::string folder = std::filesystem::temp_directory_path() / "blockfile-test/";
  std::filesystem::create_directories(folder);
  foundation::SaveTextToUTF8(folder + "empty.json", "");
  foundation::SaveTextToUTF8(folder + "text.json", "this is no JSON at all");
  foundation::SaveTextToUTF8(folder + "good.json", "[{\"Type\":0,\"Codes\":\"import time\"}]");
  TTestOwner owner;
  for (const char* name : {"missing.json", "empty.json", "text.json"}) {
    // The good file is loaded first each time, so each bad file must clear a screen that has a
    // block on it.
    owner.BlockScreen().LoadFromFile(folder + "good.json");
    ASSERT_EQ(owner.BlockScreen().Count(), 1u);
    owner.BlockScreen().LoadFromFile(folder + name);
    EXPECT_EQ(owner.BlockScreen().Count(), 0u) << name;
    EXPECT_EQ(owner.Code(), "") << name;
  }
  owner.BlockScreen().LoadFromFile(folder + "good.json");
  EXPECT_EQ(owner.Code(), "import time");
  std::filesystem::remove_all(folder);
}

TEST(BlockFileTest, AWebAddressThatCannotBeFetchedRaisesAfterClearing) {
  TTestOwner owner;
  // The block on the screen beforehand is what shows that the screen was cleared before the
  // download failed.
  OnScreen<TBlockSetup>(owner, 0, 0, "x = 1");
  // Port 9 on the loopback: nothing listens there, so the connection is refused at once.
  EXPECT_THROW(owner.BlockScreen().LoadFromFile("http://127.0.0.1:9/blockcodes/none.json"), core::EDownloadError);
  EXPECT_EQ(owner.BlockScreen().Count(), 0u);
}

}  // namespace
}  // namespace blocks::testing
