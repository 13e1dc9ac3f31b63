// Cold start of orvexcode to its first lesson page painted, offscreen, against a bare web view of
// ours loading the same bundled page in the same run. The clock starts before the fork of the
// program and stops when the program reports the page painted (loaded, and a frame taken from the
// view shows more than one colour). Each start has a fresh home folder, as a first start has. The
// runs alternate between the two programs. After each start, once the page has settled, the memory
// of the program's whole process tree (the engine's helper processes included) is read.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "StartedProgram.h"

using namespace std::chrono;

namespace {

constexpr int kRuns = 5;
constexpr auto kLimit = seconds(60);
constexpr auto kSettle = seconds(2);

struct TRun {
  double Seconds = -1;
  bench::TMemory Memory;
};

TRun Start(const std::vector<std::string>& AArguments, const std::map<std::string, std::string>& AEnvironment,
           const std::string& APrefix) {
  TRun run;
  const auto start = steady_clock::now();
  bench::TStartedProgram program(AArguments, AEnvironment);
  const auto line = program.WaitForLine(APrefix, kLimit);
  if (!line) return run;
  run.Seconds = duration<double>(steady_clock::now() - start).count();
  std::this_thread::sleep_for(kSettle);
  run.Memory = program.Memory();
  return run;
}

}  // namespace

int main() {
  const std::string app = bench::OwnFolder();
  // The page run.sh shows first: the free start page of the English lessons.
  const std::string page = app + "OrvexCode/English/free.html";
  const std::map<std::string, std::string> offscreen = {{"QT_QPA_PLATFORM", "offscreen"}};
  const std::map<std::string, std::string> reporting = {{"QT_QPA_PLATFORM", "offscreen"},
                                                        {"ORVEX_REPORT_FIRST_PAINT", "1"}};

  std::vector<double> orvex, bare;
  std::vector<double> orvexPss, barePss, orvexRss, bareRss;
  for (int i = 0; i < kRuns; ++i) {
    const TRun mine = Start({app + "orvexcode", "OrvexCode", "Korea", "English", "-Local", "-Free"}, reporting,
                            "First page painted: ");
    const TRun reference = Start({app + "bench_bare_webview", "file://" + page}, offscreen, "Painted: ");
    if (mine.Seconds < 0 || reference.Seconds < 0) {
      std::printf("run %d: %s did not report a painted page within %lld s\n", i + 1,
                  mine.Seconds < 0 ? "orvexcode" : "the bare web view", static_cast<long long>(kLimit.count()));
      return 1;
    }
    std::printf("run %d: orvexcode %.3f s (%d processes, PSS %ld MiB), bare web view %.3f s (%d processes, PSS %ld MiB)\n",
                i + 1, mine.Seconds, mine.Memory.Processes, mine.Memory.PssKiB / 1024, reference.Seconds,
                reference.Memory.Processes, reference.Memory.PssKiB / 1024);
    std::fflush(stdout);
    orvex.push_back(mine.Seconds);
    bare.push_back(reference.Seconds);
    orvexPss.push_back(mine.Memory.PssKiB / 1024.0);
    barePss.push_back(reference.Memory.PssKiB / 1024.0);
    orvexRss.push_back(mine.Memory.RssKiB / 1024.0);
    bareRss.push_back(reference.Memory.RssKiB / 1024.0);
  }
  const double orvexMedian = bench::Median(orvex), bareMedian = bench::Median(bare);
  std::printf("\npage: %s\n", page.c_str());
  std::printf("cold start to the first page painted, median of %d: orvexcode %.3f s, bare web view %.3f s, ratio %.2f "
              "(target: at most 1.5 s and 1.5)\n",
              kRuns, orvexMedian, bareMedian, orvexMedian / bareMedian);
  // The best run shows what the programs need when nothing else competes for the processors.
  const double orvexBest = *std::min_element(orvex.begin(), orvex.end());
  const double bareBest = *std::min_element(bare.begin(), bare.end());
  std::printf("best of %d: orvexcode %.3f s, bare web view %.3f s, ratio %.2f\n", kRuns, orvexBest, bareBest,
              orvexBest / bareBest);
  std::printf("memory of the process tree %lld s after the paint, median: orvexcode PSS %.0f MiB (RSS sum %.0f MiB), "
              "bare web view PSS %.0f MiB (RSS sum %.0f MiB), PSS ratio %.2f\n",
              static_cast<long long>(kSettle.count()), bench::Median(orvexPss), bench::Median(orvexRss),
              bench::Median(barePss), bench::Median(bareRss), bench::Median(orvexPss) / bench::Median(barePss));
  return 0;
}
