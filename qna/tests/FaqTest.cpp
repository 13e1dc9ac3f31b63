/*
 * Checks the offline question file. FaqWords must split text into lowercase words without filler
 * words, and TFaq must pick the pair with the best word overlap. Malformed files must be refused,
 * and the bundled English and Korean files must answer typical student questions. A pair may hold
 * one question text or a list of them; no overlap gives the empty answer.
 */
#include "qna/Faq.h"

#include <gtest/gtest.h>

#include "qna/Endpoint.h"
#include "foundation/TextUtils.h"

using namespace qna;

namespace {

// Joins the words with "|" so a whole split compares as one string; an empty list gives "".
std::string Joined(const std::vector<std::u16string>& AWords) {
  std::string text;
  for (const auto& word : AWords) text += (text.empty() ? "" : "|") + foundation::Utf16ToUtf8(word);
  return text;
}

// Three pairs that share words on purpose: "board" in two of them, Korean stems with endings.
const char* const kFixture = R"({"pairs": [
  {"question": "How do I connect the board?", "answer": "connect"},
  {"question": ["The LED does not light", "LED 불이 안 켜져요"], "answer": "led"},
  {"question": ["Reset the board", "보드가 멈췄어요"], "answer": "reset"}
]})";

}  // namespace

// Expected splits: lowercase, broken at ASCII, full-width and ideographic marks and blanks, with
// filler words and lone letters dropped, while Korean endings stay on their stems ("보드를").
TEST(Faq, WordsAreSplitAtBlanksAndPunctuationOfEveryScript) {
  struct {
    const char* description;
    const char* text;
    const char* words;
  } cases[] = {
      {"case is ignored and filler words go", "How do I Connect THE Board?", "connect|board"},
      {"ASCII punctuation and digits", "led.value(1); pin-25", "led|value|1|pin|25"},
      {"Korean words split on blanks, a question mark and an ideographic full stop",
       "보드를 연결하려면?  LED는。깜빡", "보드를|연결하려면|led는|깜빡"},
      {"full-width marks, wide blanks and curly quotes", "보드！연결，“LED”\u3000핀", "보드|연결|led|핀"},
      {"lone letters of contractions go", "It's a board I can't see", "board|see"},
      {"Korean filler words go too", "어떻게 하나요 보드 리셋 방법", "보드|리셋"},
      {"nothing but marks", " ?!…  ", ""},
  };
  // The description is printed with a failing case, since the loop shares one expectation.
  for (const auto& c : cases) EXPECT_EQ(Joined(FaqWords(c.text)), c.words) << c.description;
}

TEST(Faq, TheBestOverlapWins) {
  // In the fixture "board" occurs in the first and third pairs, so alone it ties and only a rarer
  // word decides.
  const TFaq faq = TFaq::FromText(kFixture);
  ASSERT_EQ(faq.Count(), 3u);
  struct {
    const char* description;
    const char* question;
    const char* answer;
  } cases[] = {
      {"the exact question", "How do I connect the board?", "connect"},
      {"a rarer word outweighs a shared one", "my board needs a reset", "reset"},
      {"a word of the second way to ask", "LED 불 켜기", "led"},
      {"a Korean stem with another ending", "보드는 멈추면 어떡해요", "reset"},
      {"an English stem with an ending", "connecting", "connect"},
      {"a shared word alone: the earlier pair wins the tie", "board", "connect"},
      {"a short shared beginning is no match", "lemon", ""},
      {"filler words only", "how do I do it?", ""},
      {"no words at all", "", ""},
  };
  // Traced: "my board needs a reset" matches "board" in two pairs but "reset" in one, so reset
  // wins; "board" alone ties and the earlier pair wins; "lemon" shares only its start with "led"
  // and matches nothing.
  for (const auto& c : cases) EXPECT_EQ(faq.Answer(c.question), c.answer) << c.description;
}

// Each text breaks one rule of the format: a JSON object with a "pairs" list, each pair with an
// answer and a question text or non-empty list of texts. All must throw EQnaError, as must a file
// that does not exist.
TEST(Faq, FilesThatAreNotQuestionListsAreRefused) {
  struct {
    const char* description;
    const char* text;
  } cases[] = {
      {"no JSON", "pairs: none"},
      {"a list instead of an object", "[]"},
      {"no pairs member", "{\"questions\": []}"},
      {"a pair without answer", "{\"pairs\": [{\"question\": \"q\"}]}"},
      {"a pair without question", "{\"pairs\": [{\"answer\": \"a\"}]}"},
      {"an empty list of questions", "{\"pairs\": [{\"question\": [], \"answer\": \"a\"}]}"},
      {"a question that is a number", "{\"pairs\": [{\"question\": [\"q\", 3], \"answer\": \"a\"}]}"},
  };
  for (const auto& c : cases) EXPECT_THROW(TFaq::FromText(c.text), EQnaError) << c.description;
  EXPECT_THROW(TFaq::LoadFromFile("/nonexistent/faq.json"), EQnaError);
  EXPECT_EQ(TFaq::FromText("{\"pairs\": []}").Answer("board"), "") << "an empty list answers nothing";
}

// The bundled files, asked the way a student asks rather than the way the file words it.
TEST(Faq, BundledFilesAnswerTypicalQuestions) {
  struct {
    const char* file;
    const char* question;
    const char* fragment;  // a piece of the expected answer
  } cases[] = {
      {"faq_English.json", "my computer can't find the board", "/comlist"},
      {"faq_English.json", "permission denied on /dev/ttyUSB0", "dialout"},
      {"faq_English.json", "How can I make the led blink faster?", "time.sleep"},
      {"faq_English.json", "what is pin for the LED", "pin 25"},
      {"faq_English.json", "IndentationError: unexpected indent", "same number of spaces"},
      {"faq_English.json", "NameError: name 'pin' isn't defined", "capital letters"},
      {"faq_English.json", "my loop runs forever, how to stop it", "Stop button"},
      {"faq_English.json", "how do I save my code on the board", "main.py"},
      {"faq_English.json", "can I program with blocks instead of typing", "snap them together"},
      {"faq_Korean.json", "보드가 연결이 안돼요", "/comlist"},
      {"faq_Korean.json", "LED 깜빡이는 코드 알려주세요", "time.sleep"},
      {"faq_Korean.json", "SyntaxError가 나왔어요", "쌍점"},
      {"faq_Korean.json", "블록으로 코딩하고 싶어요", "퍼즐"},
      {"faq_Korean.json", "프로그램이 안 멈춰요", "정지"},
      {"faq_Korean.json", "코드를 저장하고 싶어요", "main.py"},
      {"faq_Korean.json", "버튼을 눌렀는지 알고 싶어요", "0번 핀"},
  };
  // QNA_FAQ_FOLDER is joined straight to the file name, so it has to end with a separator.
  for (const auto& c : cases) {
    const TFaq faq = TFaq::LoadFromFile(std::string(QNA_FAQ_FOLDER) + c.file);
    // Each bundled file must hold at least 15 pairs.
    EXPECT_GE(faq.Count(), 15u) << c.file;
    const std::string answer = faq.Answer(c.question);
    // Only a fragment must appear, so the rest of an answer may be reworded; the message shows the
    // whole answer given.
    EXPECT_NE(answer.find(c.fragment), std::string::npos) << c.question << "\n  answered: " << answer;
  }
}
