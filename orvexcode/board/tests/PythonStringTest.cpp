/*
 * Checks PythonStringBody, which escapes text for the inside of a Python literal closed by the
 * given quote, and that every result also passes StockFirmwareKeeps.
 */
#include "orvexcode/board/PythonString.h"

#include <gtest/gtest.h>

#include "StockFirmware.h"

using board::PythonStringBody;
using board::testing::StockFirmwareKeeps;

namespace {

struct TBodyCase {
  const char* Description;
  std::string Text;
  char Quote;
  std::string Expected;
};

const TBodyCase kBodyCases[] = {
    {"plain text stays", "print(1) # x", '\'', "print(1) # x"},
    {"the delimiting single quote is escaped, the double quote not", "it's \"so\"", '\'', "it\\'s \"so\""},
    {"the delimiting double quote is escaped, the single quote not", "it's \"so\"", '"', "it's \\\"so\\\""},
    {"a backslash is doubled, so it never escapes the quote after it", "a\\'b\\", '\'', "a\\\\\\'b\\\\"},
    {"tab, line feed and carriage return", "a\tb\nc\rd", '\'', "a\\tb\\nc\\rd"},
    {"other control characters and DEL", std::string("\x01\x1b\x7f", 3) + std::string(1, '\0'), '\'',
     "\\x01\\x1b\\x7f\\x00"},
    {"Latin and Korean text as four-digit escapes", "é안녕", '\'', "\\u00e9\\uc548\\ub155"},
    {"a character beyond the first plane as an eight-digit escape", "a😀", '\'', "a\\U0001f600"},
    {"an invalid byte stands for the replacement character", "a\xFF" "b", '\'', "a\\ufffdb"},
    {"a crafted name stays inside the literal", "x'); import os; os.remove('y", '\'',
     "x\\'); import os; os.remove(\\'y"},
};

class PythonStringBodyTest : public ::testing::TestWithParam<TBodyCase> {};

// Each body is compared with its expected text and must also keep to printable ASCII.
TEST_P(PythonStringBodyTest, Escapes) {
  const std::string body = PythonStringBody(GetParam().Text, GetParam().Quote);
  EXPECT_EQ(body, GetParam().Expected) << GetParam().Description;
  EXPECT_TRUE(StockFirmwareKeeps(body)) << GetParam().Description;
}

INSTANTIATE_TEST_SUITE_P(Texts, PythonStringBodyTest, ::testing::ValuesIn(kBodyCases));

}  // namespace
