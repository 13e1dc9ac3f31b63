/*
 * Tests TJsonData, an ordered JSON document read and written by member name or index, and
 * CommandToJsonText. Text gives a compact form that keeps numbers as written, duplicate names and
 * member order, and invalid text leaves the document empty rather than throwing. Member writes
 * need an object: on any other document they start a fresh one, and replacing a member moves it to
 * the end. Typed reads give neutral values for missing names and throw EConvertError for values
 * that do not convert. Files are written as one line ending in CRLF and read with or without a
 * byte-order mark.
 */
#include "foundation/JsonData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "TraceCapture.h"
#include "foundation/TextFiles.h"

using namespace foundation;

TEST(JsonData, EmptyDocumentHasNoTextAndNeutralReads) {
  TJsonData document;
  EXPECT_EQ(document.Text(), "");
  EXPECT_EQ(document.Count(), 0);
  EXPECT_EQ(document.GetValues("a"), "");
  EXPECT_EQ(document.GetIntegers("a"), 0);
  EXPECT_EQ(document.GetInt64s("a"), 0);
  EXPECT_EQ(document.GetDoubles("a"), 0.0);
  EXPECT_FALSE(document.GetBooleans("a"));
  EXPECT_EQ(document.GetJsonText("a"), "");
  // An index read on an empty document gives an empty name too.
  EXPECT_EQ(document.GetNames(0), "");
}

TEST(JsonData, WritesAppendAndReplaceMovesToTheEnd) {
  TJsonData document;
  document.SetValues("a", "b");
  EXPECT_EQ(document.Text(), R"({"a":"b"})");
  document.SetValues("b", "x");
  document.SetIntegers("a", 7);
  // Setting a again removes the old member and appends the new one, so b now comes first.
  EXPECT_EQ(document.Text(), R"({"b":"x","a":7})");
  document.SetBooleans("f", true);
  document.SetInt64s("big", 9007199254740993LL);
  document.SetDoubles("d", 0.1);
  // Booleans are written as 1, not true, and each value type keeps its own textual form.
  EXPECT_EQ(document.Text(), R"({"b":"x","a":7,"f":1,"big":9007199254740993,"d":0.1})");
  // Indexes out of range, below zero or equal to Count, give an empty name.
  EXPECT_EQ(document.GetNames(-1), "");
  EXPECT_EQ(document.GetNames(document.Count()), "");
  EXPECT_EQ(document.GetNames(1), "a");
  // Delete(0) removes b, the first member; unknown names and indexes are ignored.
  document.Delete(0);
  document.Delete("d");
  document.Delete("missing");
  document.Delete(99);
  EXPECT_EQ(document.Text(), R"({"a":7,"f":1,"big":9007199254740993})");
}

TEST(JsonData, EmptyNameIsNeverAdded) {
  // The parse keeps no member with an empty name, and a write with one is ignored.
  TJsonData document(std::string(R"({"":1,"a":2})"));
  document.SetValues("", "x");
  EXPECT_EQ(document.Text(), R"({"a":2})");
}

TEST(JsonData, TypedReads) {
  TJsonData document(std::string(R"({"s":"42","n":-17,"bad":"4x","two":2,"one":"1","t":true,"o":{},"big":1e3})"));
  EXPECT_EQ(document.GetIntegers("s"), 42);
  EXPECT_EQ(document.GetIntegers("n"), -17);
  EXPECT_EQ(document.GetIntegers("missing"), 0);
  // 4x is not wholly a number, so it throws rather than giving 4.
  EXPECT_THROW(document.GetIntegers("bad"), EConvertError);
  EXPECT_THROW(document.GetIntegers("o"), EConvertError);
  // A number written with an exponent does not convert to an integer, though it reads as a double
  // below.
  EXPECT_THROW(document.GetIntegers("big"), EConvertError);
  // The number 2 reads false, while the string "1" and true read true.
  EXPECT_FALSE(document.GetBooleans("two"));
  EXPECT_TRUE(document.GetBooleans("one"));
  EXPECT_TRUE(document.GetBooleans("t"));
  EXPECT_EQ(document.GetDoubles("big"), 1000.0);
  EXPECT_THROW(document.GetDoubles("bad"), EConvertError);
  // 2147483648 is one past the largest 32-bit int, so GetIntegers throws while GetInt64s reads it.
  TJsonData overflow(std::string(R"({"i":"2147483648"})"));
  EXPECT_THROW(overflow.GetIntegers("i"), EConvertError);
  EXPECT_EQ(overflow.GetInt64s("i"), 2147483648LL);
}

TEST(JsonData, TextFormIsCompactAndKeepsWhatWasWritten) {
  struct {
    const char* description;
    std::string input;
    std::string text;
  } cases[] = {
      {"blanks between tokens go", "{ \"a\" : [ 1 , 2 ] ,\n \"b\" : null }", R"({"a":[1,2],"b":null})"},
      {"a number keeps its text", R"({"n":1.50,"e":-0.5E+3})", R"({"n":1.50,"e":-0.5E+3})"},
      {"non-ASCII is written as it is", R"({"k":"\ud55c글"})", "{\"k\":\"한글\"}"},
      {"the slash is not escaped", R"({"u":"a\/b/c"})", R"({"u":"a/b/c"})"},
      {"control characters are escaped", "{\"c\":\"\\u0001\\b\\f\"}", R"({"c":"\u0001\b\f"})"},
      {"a duplicate name is kept", R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
      {"a top-level array", R"([true,false,"x"])", R"([true,false,"x"])"},
      {"a top-level scalar", R"( "s" )", R"("s")"},
      {"an empty object", "{}", "{}"},
  };
  for (const auto& c : cases) {
    TJsonData document(c.input);
    EXPECT_EQ(document.Text(), c.text) << c.description;
    // Parsing the output again gives the same text, so Text is stable under a round trip.
    EXPECT_EQ(TJsonData(document.Text()).Text(), c.text) << c.description << " (round trip)";
  }
  EXPECT_EQ(TJsonData(std::string(R"({"a":1,"a":2})")).GetValues("a"), "1") << "lookups find the first";
}

TEST(JsonData, InvalidTextLeavesTheDocumentEmpty) {
  // Each is rejected whole: trailing text, a leading zero, a bare point, single quotes, a trailing
  // comma, an unknown escape, a truncated literal, a missing colon and an unclosed string.
  const char* invalid[] = {"", "{", "{\"a\":}", "{'a':1}", "[1,]", "{\"a\":1} x", "01", "1.", "-", "\"\\x\"", "nul",
                           "{\"a\" 1}", "\"open"};
  for (const char* text : invalid) {
    TJsonData document{std::string(text)};
    EXPECT_EQ(document.Count(), 0) << text;
    EXPECT_EQ(document.Text(), "") << text;
  }
  TJsonData document(std::string(R"({"x":1})"));
  // SetText with invalid text empties a document that held a member.
  document.SetText("no json");
  EXPECT_EQ(document.Text(), "");
  // A write on the emptied document starts a new object.
  document.SetValues("a", "b");
  EXPECT_EQ(document.Text(), R"({"a":"b"})");
}

TEST(JsonData, DeepNestingIsRefusedNotACrash) {
  // A parse that recursed once per bracket would run out of stack here; the parse must instead
  // fail and leave empty text.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  EXPECT_EQ(TJsonData(deep).Text(), "");
}

TEST(JsonData, StringsSurviveTheRoundTrip) {
  const std::string value = "back\\slash \"quote\"\nline 한국어\ttab";
  TJsonData document;
  document.SetValues("v", value);
  // Backslash, quote, newline, tab and non-ASCII text are escaped on write and read back
  // unchanged.
  EXPECT_EQ(TJsonData(document.Text()).GetValues("v"), value);
}

TEST(JsonData, RawControlCharactersInsideStringsAreAccepted) {
  // Raw newline and tab inside a string fall outside strict JSON but are accepted, and Text writes
  // them escaped.
  TJsonData document(std::string("{\"code\":\"a\nb\tc\"}"));
  EXPECT_EQ(document.GetValues("code"), "a\nb\tc");
  EXPECT_EQ(document.Text(), R"({"code":"a\nb\tc"})");
}

TEST(JsonData, ValuesOfEveryKind) {
  TJsonData document(std::string(R"({"s":"x","n":1.50,"t":true,"f":false,"z":null,"o":{"a":[1]},"l":[1,"2"]})"));
  EXPECT_EQ(document.GetValues("n"), "1.50");
  EXPECT_EQ(document.GetValues("t"), "true");
  EXPECT_EQ(document.GetValues("f"), "false");
  EXPECT_EQ(document.GetValues("z"), "null");
  // GetValues gives the text of scalars only; objects and arrays give empty text, and GetJsonText
  // gives them as JSON.
  EXPECT_EQ(document.GetValues("o"), "");
  EXPECT_EQ(document.GetValues("l"), "");
  EXPECT_EQ(document.GetJsonText("o"), R"({"a":[1]})");
  EXPECT_EQ(document.GetJsonText("s"), R"("x")");
  // Index 6 is l, the seventh member.
  EXPECT_EQ(document.GetJsonText(6), R"([1,"2"])");
  EXPECT_EQ(document.GetJsonData("o").GetJsonText("a"), "[1]");
}

TEST(JsonData, SetJsonDataStoresParsedValuesOrRemoves) {
  TJsonData document;
  document.SetJsonData("o", R"({"x":[1,2]})");
  document.SetJsonData("n", "3");
  EXPECT_EQ(document.Text(), R"({"o":{"x":[1,2]},"n":3})");
  // Invalid text removes the member rather than storing anything.
  document.SetJsonData("o", "{broken");
  EXPECT_EQ(document.Text(), R"({"n":3})");

  // Invalid text still makes the object that every member write makes first.
  TJsonData empty;
  // Even with nothing stored, the call turns the document into an empty object.
  empty.SetJsonData("o", "{broken");
  EXPECT_EQ(empty.Text(), "{}");
  TJsonData scalar(std::string("42"));
  scalar.SetJsonData("o", "{broken");
  EXPECT_EQ(scalar.Text(), "{}");
}

TEST(JsonData, WritesOnANonObjectDocumentStartAFreshObject) {
  TJsonData document(std::string("[1,2]"));
  // A top-level array has no named members, so Count is 0.
  EXPECT_EQ(document.Count(), 0);
  EXPECT_EQ(document.GetValues("a"), "");
  document.SetValues("a", "b");
  EXPECT_EQ(document.Text(), R"({"a":"b"})");
}

TEST(JsonData, DoublesAreShortestAndReadBack) {
  TJsonData document;
  for (double value : {0.1, 1.0 / 3.0, -2.5e-300, 123456789.0}) {
    document.SetDoubles("d", value);
    // Each double is written in a form that reads back as exactly the same value.
    EXPECT_EQ(TJsonData(document.Text()).GetDoubles("d"), value);
  }
  document.SetDoubles("d", 2.0);
  // 2.0 is written as 2, with no point.
  EXPECT_EQ(document.Text(), R"({"d":2})");
}

TEST(JsonData, FilesAreOneLineWithCrLfAndBomsAreHonoured) {
  // A per-process folder keeps parallel runs apart.
  const auto folder = std::filesystem::temp_directory_path() / ("jsondata-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string file = (folder / "doc.json").string();
  TJsonData document;
  document.SetValues("k", "한");
  document.SaveToFile(file);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  // Non-ASCII text is written as UTF-8 without escaping, with one CRLF after the single line.
  EXPECT_EQ(bytes, "{\"k\":\"한\"}\r\n");

  TJsonData loaded;
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.GetValues("k"), "한");

  // A file in the encoding its byte-order mark names loads to the same compact text; the length 16
  // is passed because the bytes hold zeros.
  SaveTextToFile(file, std::string("\xFF\xFE{\0\"\0a\0\"\0:\0" "1\0}\0", 16));
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.Text(), R"({"a":1})");

  // A leading byte-order mark is skipped.
  SaveTextToFile(file, "\xEF\xBB\xBF{\"b\":2}");
  loaded.LoadFromFile(file);
  EXPECT_EQ(loaded.Text(), R"({"b":2})");

  // A missing file leaves the document empty, replacing what was loaded before.
  loaded.LoadFromFile((folder / "missing.json").string());
  EXPECT_EQ(loaded.Text(), "");
  std::filesystem::remove_all(folder);
}

TEST(CommandToJson, ItemsBecomeMembers) {
  struct {
    const char* description;
    const char* command;
    const char* text;
  } cases[] = {
      {"items without = are skipped, \\ becomes /", R"(Code=Upload/FileName=lib\main.py/x)",
       R"({"Code":"Upload","FileName":"lib/main.py"})"},
      {"empty command", "", ""},
      {"no = at all", "a/b/c", ""},
      {"blanks do not split", "Code=Run Text/Msg=a b", R"({"Code":"Run Text","Msg":"a b"})"},
      {"a later item replaces an earlier one", "a=1/b=2/a=3", R"({"b":"2","a":"3"})"},
      {"a quoted item may hold the slash", R"(Code=LoadURL/"URL=http://x/y")", R"({"Code":"LoadURL","URL":"http://x/y"})"},
      {"a doubled quote inside quotes is one", R"("a=say ""hi"" /x")", R"({"a":"say \"hi\" /x"})"},
      {"the value runs past further =", "Code=x=y", R"({"Code":"x=y"})"},
  };
  for (const auto& c : cases) {
    // Each name=value item becomes a string member and the result is Text, so a command with no
    // such item gives the empty string.
    EXPECT_EQ(CommandToJsonText(c.command, "&"), c.text) << c.description;
  }
}
