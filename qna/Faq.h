#pragma once

// A question/answer file that answers offline: the pair whose questions share the most words with
// the asked question wins.
//
// The file is UTF-8 JSON:
//   {"pairs": [
//     {"question": "How do I connect the board?", "answer": "..."},
//     {"question": ["My code does not run", "Nothing happens when I press Run"], "answer": "..."}]}
// "question" is one text or a list of ways to ask the same thing; other members are ignored.
//
// Matching: both sides are split into words at blanks and punctuation (ASCII, Korean and
// full-width marks alike) and compared without regard to case; a few filler words ("the", "how",
// "어떻게", ...) and lone Latin letters (the "t" of "can't") are dropped. A word counts fully when it is equal and partly when the two words
// share a beginning: three letters or more covering most of the shorter Latin word, or two
// syllables or more of other words, because Korean glues endings to the stem ("보드를" and "보드가"
// both mean the board). Every word is weighted by how rare it is among the pairs, so that a word
// which many pairs share decides little. The best score wins, the earlier pair on a tie; a question
// that matches no word gets the empty answer.
//
// Threading: a loaded TFaq is read-only and may be shared between threads.

#include <string>
#include <unordered_map>
#include <vector>

namespace qna {

class TFaq {
 public:
  // Throws EQnaError (qna/Endpoint.h) when the file cannot be read or is not of the form above.
  static TFaq LoadFromFile(const std::string& AFileName);
  static TFaq FromText(const std::string& AText);

  std::string Answer(const std::string& AQuestion) const;
  size_t Count() const { return FPairs.size(); }

 private:
  struct TPair {
    std::vector<std::u16string> Words;  // distinct
    std::string Answer;
  };
  double WordWeight(const std::u16string& AWord) const;

  std::vector<TPair> FPairs;
  std::unordered_map<std::u16string, int> FPairsWithWord;
};

// The words of a text as the matching sees them: lower case, filler words dropped, in order.
std::vector<std::u16string> FaqWords(const std::string& AText);

}  // namespace qna
