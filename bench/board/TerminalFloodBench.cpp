// A board that prints without pause while nobody collects the terminal text: the output parser
// keeps only the last kMaxText bytes. Prints the parser's time for 15 MB of 100-byte lines against
// the same bytes appended to a string that is cut back to the cap the cheapest way (amortised), as
// medians of five rounds. The ratio stays near a small constant when keeping the cap costs no move
// of the kept text per line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "orvexcode/board/SerialLineParser.h"

using namespace std::chrono;

namespace {

constexpr int kLines = 150000;
constexpr int kRounds = 5;

double Median(std::vector<double> AValues) {
  std::sort(AValues.begin(), AValues.end());
  return AValues[AValues.size() / 2];
}

}  // namespace

int main() {
  const std::string line = std::string(100, 'z') + "\r";
  std::vector<double> parser, reference;
  size_t kept = 0;
  for (int round = 0; round < kRounds; ++round) {
    {
      board::TSerialLineParser flood;
      const auto start = steady_clock::now();
      for (int i = 0; i < kLines; ++i) flood.Execute(line);
      kept += flood.GetText().size();
      parser.push_back(duration<double>(steady_clock::now() - start).count());
    }
    {
      std::string text;
      const auto start = steady_clock::now();
      for (int i = 0; i < kLines; ++i) {
        text.append(line.data(), line.size() - 1);
        text += "\r\n";
        if (text.size() > board::TSerialLineParser::kMaxText * 3 / 2) {
          text.erase(0, text.size() - board::TSerialLineParser::kMaxText);
        }
      }
      reference.push_back(duration<double>(steady_clock::now() - start).count());
    }
  }
  std::printf("15 MB of lines, nobody collecting (medians of %d): parser %.3f s, capped string %.3f s\n", kRounds,
              Median(parser), Median(reference));
  std::printf("the parser kept %zu bytes\n", kept / kRounds);
  std::printf("terminal flood ratio: %.2f\n", Median(parser) / Median(reference));
}
