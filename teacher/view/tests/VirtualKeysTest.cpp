/*
 * Checks VirtualKeyOf, which turns a Qt key and a keypad flag into the 16-bit key code sent to the
 * student's side, and gives 0 for keys it has no code for.
 */
#include <gtest/gtest.h>

#include <teacher/view/VirtualKeys.h>

namespace teacher {
namespace {

TEST(VirtualKeys, QtKeysBecomeTheStudentsVirtualKeys) {
  // Letters and digits keep their ASCII codes: Key_A gives 0x41 and Key_9 gives 0x39.
  struct TCase {
    const char* Description;
    int Key;
    // With Keypad set, digits and operators take keypad codes: 0 gives 0x60 and 7 gives 0x60 + 7 =
    // 0x67. Enter and Home keep the codes of return and home.
    bool Keypad;
    // The function keys run in order from F1 at 0x70, so F24 is 0x70 + 23 = 0x87.
    uint16_t Expected;
  };
  // A shifted symbol maps to the code of the key it is typed on, so ! gives the 1 key's 0x31 and :
  // gives the semicolon key's 0xBA.
  const TCase cases[] = {
      {"letter A", Qt::Key_A, false, 0x41},
      {"letter Z", Qt::Key_Z, false, 0x5A},
      {"digit 0", Qt::Key_0, false, 0x30},
      {"digit 9", Qt::Key_9, false, 0x39},
      {"shifted 1 is the key of 1", Qt::Key_Exclam, false, 0x31},
      {"shifted 0 is the key of 0", Qt::Key_ParenRight, false, 0x30},
      {"semicolon", Qt::Key_Semicolon, false, 0xBA},
      {"colon on the semicolon key", Qt::Key_Colon, false, 0xBA},
      {"plus on the equal key", Qt::Key_Plus, false, 0xBB},
      {"comma", Qt::Key_Comma, false, 0xBC},
      {"minus", Qt::Key_Minus, false, 0xBD},
      {"period", Qt::Key_Period, false, 0xBE},
      {"question mark on the slash key", Qt::Key_Question, false, 0xBF},
      {"back quote", Qt::Key_QuoteLeft, false, 0xC0},
      {"left bracket", Qt::Key_BracketLeft, false, 0xDB},
      {"backslash", Qt::Key_Backslash, false, 0xDC},
      {"right brace on the bracket key", Qt::Key_BraceRight, false, 0xDD},
      {"double quote on the apostrophe key", Qt::Key_QuoteDbl, false, 0xDE},
      {"Korean/English toggle", Qt::Key_Hangul, false, 0x15},
      {"Hanja", Qt::Key_Hangul_Hanja, false, 0x19},
      {"F1", Qt::Key_F1, false, 0x70},
      {"F12", Qt::Key_F12, false, 0x7B},
      {"F24", Qt::Key_F24, false, 0x87},
      {"left arrow", Qt::Key_Left, false, 0x25},
      {"down arrow", Qt::Key_Down, false, 0x28},
      {"home", Qt::Key_Home, false, 0x24},
      {"end", Qt::Key_End, false, 0x23},
      {"page up", Qt::Key_PageUp, false, 0x21},
      {"page down", Qt::Key_PageDown, false, 0x22},
      {"insert", Qt::Key_Insert, false, 0x2D},
      {"delete", Qt::Key_Delete, false, 0x2E},
      {"backspace", Qt::Key_Backspace, false, 0x08},
      {"tab", Qt::Key_Tab, false, 0x09},
      {"shift-tab is the tab key", Qt::Key_Backtab, false, 0x09},
      {"return", Qt::Key_Return, false, 0x0D},
      {"escape", Qt::Key_Escape, false, 0x1B},
      {"space", Qt::Key_Space, false, 0x20},
      {"shift", Qt::Key_Shift, false, 0x10},
      {"control", Qt::Key_Control, false, 0x11},
      {"alt", Qt::Key_Alt, false, 0x12},
      {"caps lock", Qt::Key_CapsLock, false, 0x14},
      {"super is the left Windows key", Qt::Key_Meta, false, 0x5B},
      {"keypad 0", Qt::Key_0, true, 0x60},
      {"keypad 7", Qt::Key_7, true, 0x67},
      {"keypad star", Qt::Key_Asterisk, true, 0x6A},
      {"keypad plus", Qt::Key_Plus, true, 0x6B},
      {"keypad minus", Qt::Key_Minus, true, 0x6D},
      {"keypad decimal point", Qt::Key_Period, true, 0x6E},
      {"keypad slash", Qt::Key_Slash, true, 0x6F},
      {"keypad enter is return", Qt::Key_Enter, true, 0x0D},
      {"keypad home without Num Lock is home", Qt::Key_Home, true, 0x24},
      {"num lock", Qt::Key_NumLock, false, 0x90},
      {"a key with no code", Qt::Key_MediaPlay, false, 0},
      {"no key at all", 0, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VirtualKeyOf(c.Key, c.Keypad), c.Expected) << c.Description;
}

}  // namespace
}  // namespace teacher
