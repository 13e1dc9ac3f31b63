/*
 * Answers questions offline from a JSON list of question/answer pairs. FromText parses the pairs,
 * turns each pair's questions into distinct words through FaqWords, and counts how many pairs hold
 * each word. Answer splits the asked question the same way. It scores each pair by adding, for
 * every asked word, its best match among the pair's words times that word's rarity weight, and
 * returns the answer of the highest score.
 */
#include "Faq.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "Endpoint.h"
#include "foundation/JsonData.h"
#include "foundation/TextFiles.h"
#include "foundation/TextUtils.h"

namespace qna {

namespace {

// Words that only make a sentence a question; they would tie every pair to every question.
const char* const kFillerWords[] = {
    "an",   "the",   "me",    "my",     "you",   "your",  "it",    "its",   "is",
    "are",  "am",    "was",   "be",    "do",    "does",   "did",   "to",    "of",    "in",    "on",
    "at",   "for",   "and",   "or",    "can",   "could",  "how",   "what",  "why",   "when",  "where",
    "which", "who",  "this",  "that",  "with",  "there",  "please", "should", "will", "would", "so",
    "if",   "about", "from",  "by",    "as",    "we",     "our",   "have",  "has",   "get",
    "어떻게", "어떡해요", "왜", "뭐", "뭐예요", "뭐에요", "뭔가요", "무엇", "무엇인가요", "무엇을", "있나요",
    "하나요", "해요", "하면", "하나", "돼요", "되나요", "좀", "제", "내", "저", "나", "그", "이", "것",
    "거", "수", "있어요", "할", "하는", "방법", "방법은", "알려", "알려주세요", "알려줘", "궁금해요", "요"};

const std::unordered_set<std::u16string>& FillerWords() {
  // Built once on first use, in UTF-16, so it compares directly with the words FaqWords makes.
  static const std::unordered_set<std::u16string> words = [] {
    std::unordered_set<std::u16string> set;
    for (const char* word : kFillerWords) set.insert(foundation::Utf8ToUtf16(word));
    return set;
  }();
  return words;
}

bool IsSeparator(char16_t c) {
  // Within ASCII only digits and letters build words, so "_" and the apostrophe split "can't" into
  // "can" and "t".
  if (c < 0x80) return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  return c <= 0xBF                      // Latin-1 blanks and marks: no-break space, «, ¿, ...
         || c == 0xD7 || c == 0xF7      // × ÷
         || (c >= 0x2000 && c <= 0x206F)  // general punctuation: wide blanks, dashes, quotes, …
         || (c >= 0x3000 && c <= 0x303F)  // CJK blank and marks: 、。「」
         || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20)  // full-width ！？，．：
         || (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65) || c == 0xFEFF;
}

char16_t Lower(char16_t c) {
  // Lowers ASCII, Latin-1 capitals other than × and full-width Latin capitals by adding 0x20. For
  // example, 0xFF21 becomes 0xFF41. All other characters stay as they are.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0xFF21 && c <= 0xFF3A)) return c + 0x20;
  return c;
}

bool IsAscii(const std::u16string& AWord) {
  return std::all_of(AWord.begin(), AWord.end(), [](char16_t c) { return c < 0x80; });
}

// 1 for the same word, 0.7 for the same stem (see the header), else 0.
double Match(const std::u16string& A, const std::u16string& B) {
  if (A == B) return 1.0;
  const size_t shorter = std::min(A.size(), B.size());
  size_t common = 0;
  while (common < shorter && A[common] == B[common]) ++common;
  // For ASCII words, "connect" and "connection" share 7 of 7 letters (28 ≥ 21), so they match as a
  // stem. "board" and "boat" share 3 of 4 (12 ≥ 12), so they also match. "cat" and "car" share
  // only 2, so they do not. For other words, two shared code units are enough.
  const bool stem = IsAscii(A) && IsAscii(B) ? common >= 3 && 4 * common >= 3 * shorter : common >= 2;
  return stem ? 0.7 : 0.0;
}

// Keeps the first of equal words, in their original order.
std::vector<std::u16string> Distinct(std::vector<std::u16string> AWords) {
  std::vector<std::u16string> result;
  for (auto& word : AWords) {
    if (std::find(result.begin(), result.end(), word) == result.end()) result.push_back(std::move(word));
  }
  return result;
}

}  // namespace

std::vector<std::u16string> FaqWords(const std::string& AText) {
  const std::u16string text = foundation::Utf8ToUtf16(foundation::SanitizeUtf8(AText));
  std::vector<std::u16string> words;
  std::u16string word;
  auto finish = [&] {
    // A lone Latin letter is what is left of "can't" or "it's".
    const bool letter = word.size() == 1 && word[0] >= 'a' && word[0] <= 'z';
    if (!word.empty() && !letter && !FillerWords().count(word)) words.push_back(word);
    word.clear();
  };
  for (char16_t c : text) {
    if (IsSeparator(c)) {
      finish();
    } else {
      word += Lower(c);
    }
  }
  // Flushes the last word when the text does not end with a separator.
  finish();
  return words;
}

TFaq TFaq::LoadFromFile(const std::string& AFileName) {
  std::string text;
  if (!foundation::ReadFileBytes(AFileName, text)) throw EQnaError("cannot read the question file " + AFileName);
  try {
    return FromText(text);
  } catch (const EQnaError& error) {
    // Errors from FromText get the file's name in front.
    throw EQnaError(AFileName + ": " + error.what());
  }
}

TFaq TFaq::FromText(const std::string& AText) {
  using TKind = foundation::TJsonValue::TKind;
  foundation::TJsonValue root;
  if (!foundation::TJsonValue::Parse(AText, root) || root.Kind != TKind::Object) throw EQnaError("no JSON object");
  const foundation::TJsonValue* pairs = root.Find("pairs");
  if (!pairs || pairs->Kind != TKind::Array) throw EQnaError("no \"pairs\" list");

  TFaq faq;
  for (size_t index = 0; index < pairs->Items.size(); ++index) {
    const foundation::TJsonValue& item = pairs->Items[index];
    const foundation::TJsonValue* question = item.Find("question");
    const foundation::TJsonValue* answer = item.Find("answer");
    // Pairs are numbered from 1 in error messages.
    const std::string where = "pair " + std::to_string(index + 1);
    if (!answer || answer->Kind != TKind::String) throw EQnaError(where + " has no \"answer\" text");
    std::vector<const foundation::TJsonValue*> questions;
    if (question && question->Kind == TKind::String) {
      questions.push_back(question);
    } else if (question && question->Kind == TKind::Array) {
      // Items of a question list may be of any kind. Each is checked below, so one non-text item
      // fails the whole pair.
      for (const auto& one : question->Items) questions.push_back(&one);
    }
    if (questions.empty()) throw EQnaError(where + " has no \"question\"");
    TPair pair;
    for (const auto* one : questions) {
      if (one->Kind != TKind::String) throw EQnaError(where + " has a question that is no text");
      for (auto& word : FaqWords(one->Text)) pair.Words.push_back(std::move(word));
    }
    // A word repeated across a pair's questions is counted once in FPairsWithWord.
    pair.Words = Distinct(std::move(pair.Words));
    pair.Answer = answer->Text;
    for (const auto& word : pair.Words) ++faq.FPairsWithWord[word];
    faq.FPairs.push_back(std::move(pair));
  }
  return faq;
}

double TFaq::WordWeight(const std::u16string& AWord) const {
  const auto found = FPairsWithWord.find(AWord);
  const int pairs = found == FPairsWithWord.end() ? 1 : found->second;
  // With 10 pairs, a word held by 1 pair weighs log(11) ≈ 2.40, and one held by all 10 weighs
  // log(2) ≈ 0.69. A word missing from the map counts as held by one pair.
  return std::log(1.0 + static_cast<double>(FPairs.size()) / pairs);
}

std::string TFaq::Answer(const std::string& AQuestion) const {
  // The asked words are made distinct, so repeating a word in the question does not add its score
  // twice.
  const std::vector<std::u16string> asked = Distinct(FaqWords(AQuestion));
  const TPair* best = nullptr;
  double bestScore = 0;
  for (const auto& pair : FPairs) {
    double score = 0;
    for (const auto& word : asked) {
      double wordScore = 0;
      for (const auto& own : pair.Words) {
        const double match = Match(word, own);
        // Only the best match among the pair's words counts for each asked word. An asked word
        // that stems several of them adds one score, not several.
        if (match > 0) wordScore = std::max(wordScore, match * WordWeight(own));
      }
      score += wordScore;
    }
    // The margin keeps rounding from letting a later pair win a tie.
    if (score > bestScore + 1e-9) {
      bestScore = score;
      best = &pair;
    }
  }
  return best ? best->Answer : std::string();
}

}  // namespace qna
