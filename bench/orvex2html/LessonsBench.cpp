// Lesson conversion throughput against Debian's CommonMark converter (cmark), measured in one run on
// two corpora:
//   bundled    the bundled lessons (content/OrvexCode/*/) copied 100 times, with their real templates,
//              translation tables and included files: short lessons, a 6.8 KB template;
//   generated  2,000 generated lessons of about 10 KB, 100 to a folder, with a small template.
// orvex2html converts the whole tree in folder mode, rewriting the pages that the warm-up run wrote,
// as an author re-runs it; the bundled corpus is also timed creating its pages afresh. cmark converts
// Markdown of the same content (each lesson's headings, paragraphs, lists, pictures and code blocks
// written as Markdown), all of it in one file, its fastest case. Both run as programs reading files
// and writing files. The rounds alternate between the two, so that both see the same load, and each
// time printed is the median of the rounds.
//
// Usage: bench_orvex2html [rounds] [generated lessons]   (default 7 and 2000; needs cmark on the PATH)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t kLessonSize = 10 * 1024;
constexpr int kLessonsPerFolder = 100;
constexpr int kBundledCopies = 100;

const char* kWords[] = {"the",   "board", "LED",    "pin",   "button", "sensor", "program", "value", "loop",
                        "print", "time",  "blinks", "reads", "output", "input",  "switch",  "wait",  "light"};

struct TGenerator {
  std::mt19937 Random{20240601};
  std::string Sentence(int AWords) {
    std::string text;
    for (int i = 0; i < AWords; ++i) {
      if (i) text += ' ';
      text += kWords[Random() % (sizeof kWords / sizeof *kWords)];
    }
    return text;
  }
  int Between(int ALow, int AHigh) { return ALow + static_cast<int>(Random() % static_cast<unsigned>(AHigh - ALow + 1)); }
};

// One lesson in the kit's markup, a little over ASize bytes.
std::string Lesson(TGenerator& AGen, size_t ASize) {
  std::string text = "Lesson " + AGen.Sentence(3) + "\n";
  int chapter = 0;
  while (text.size() < ASize) {
    text += std::to_string(++chapter) + ". " + AGen.Sentence(3) + " [video_button]\n";
    for (int i = AGen.Between(2, 4); i > 0; --i) text += "    " + AGen.Sentence(AGen.Between(8, 20)) + ".\n";
    text += "    @ " + AGen.Sentence(3) + "\n";
    for (int i = AGen.Between(2, 4); i > 0; --i) text += "    * " + AGen.Sentence(6) + "\n";
    text += "    [image images/" + AGen.Sentence(1) + ".svg]\n";
    text += "    [run_code]\n        from machine import Pin\n        led = Pin(25, Pin.OUT)\n";
    for (int i = AGen.Between(2, 6); i > 0; --i) text += "        led.value(" + std::to_string(i % 2) + ")\n";
    text += "    ]\n    [code]\n        import time\n        for i in range(10):\n            print('" +
            AGen.Sentence(2) + "', i)\n            time.sleep(0.5)\n    ]\n";
    text += "    [button connect]\n\n";
  }
  text += "Answer\n    " + AGen.Sentence(10) + "\n";
  return text;
}

// The same content as Markdown: headings, paragraphs, bullets, pictures, fenced code for the
// blocks, a link for every other tag.
std::string ToMarkdown(const std::string& ALesson) {
  std::istringstream in(ALesson);
  std::string out, line;
  bool block = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool indented = line.rfind("    ", 0) == 0;
    const std::string body = indented ? line.substr(4) : line;
    if (block) {
      if (body == "]") {
        out += "```\n\n";
        block = false;
      } else {
        out += (body.rfind("    ", 0) == 0 ? body.substr(4) : body) + "\n";
      }
    } else if (body.find_first_not_of(' ') == std::string::npos) {
      out += "\n";
    } else if (!indented) {
      out += "## " + line + "\n\n";
    } else if (body.rfind("@ ", 0) == 0) {
      out += "### " + body.substr(2) + "\n\n";
    } else if (body.rfind("* ", 0) == 0) {
      out += body + "\n";
    } else if (body.rfind("[image ", 0) == 0) {
      out += "![](" + body.substr(7, body.size() - 8) + ")\n\n";
    } else if (body[0] == '[' && body.back() != ']') {
      out += "```python\n";
      block = true;
    } else if (body[0] == '[') {
      out += "[" + body.substr(1, body.size() - 2) + "](#)\n\n";
    } else {
      out += body + "\n\n";
    }
  }
  if (block) out += "```\n";
  return out;
}

void Save(const fs::path& AFile, const std::string& AText) {
  std::ofstream out(AFile, std::ios::binary);
  out << AText;
  if (!out) throw std::runtime_error("cannot write " + AFile.string());
}

std::string Load(const fs::path& AFile) {
  std::ifstream in(AFile, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TTime {
  double Wall = 0;
  double Cpu = 0;  // user and system time of the program
};

// Runs the program with input from /dev/null and output to AOutput; the time it took.
TTime Seconds(const std::vector<std::string>& AArgs, const std::string& AOutput) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, AOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const std::string& arg : AArgs) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const auto started = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  rusage usage{};
  if (error == 0) wait4(child, &status, 0, &usage);
  TTime time;
  time.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  time.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("failed: " + AArgs[0]);
  return time;
}

TTime Median(const std::vector<TTime>& ATimes) {
  const auto median = [&](double TTime::*AField) {
    std::vector<double> values;
    for (const TTime& time : ATimes) values.push_back(time.*AField);
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  };
  return {median(&TTime::Wall), median(&TTime::Cpu)};
}

// A tree to convert: the program at its root, the lessons below, their Markdown in one file.
struct TCorpus {
  std::string Name;
  fs::path Root;
  size_t Lessons = 0;
  size_t MarkupBytes = 0;
  size_t MarkdownBytes = 0;
};

void Finish(TCorpus& ACorpus) {
  std::string markdown;
  for (const auto& entry : fs::recursive_directory_iterator(ACorpus.Root)) {
    if (entry.path().extension() != ".ac") continue;
    const std::string lesson = Load(entry.path());
    ++ACorpus.Lessons;
    ACorpus.MarkupBytes += lesson.size();
    markdown += ToMarkdown(lesson);
  }
  ACorpus.MarkdownBytes = markdown.size();
  Save(ACorpus.Root / "lessons.md", markdown);
  fs::copy_file(ORVEX2HTML_EXE, ACorpus.Root / "orvex2html");
}

TCorpus Bundled(const fs::path& ABase) {
  TCorpus corpus{"bundled", ABase / "bundled"};
  const fs::path lessons = fs::path(ORVEX_SOURCE_DIR) / "content" / "OrvexCode";
  for (int copy = 0; copy < kBundledCopies; ++copy) {
    const fs::path folder = corpus.Root / ("copy" + std::to_string(copy));
    fs::create_directories(folder);
    fs::copy(lessons, folder, fs::copy_options::recursive);
  }
  Finish(corpus);
  return corpus;
}

TCorpus Generated(const fs::path& ABase, int ALessons) {
  TCorpus corpus{"generated", ABase / "generated"};
  TGenerator generator;
  for (int i = 0; i < ALessons; ++i) {
    const fs::path folder = corpus.Root / ("unit" + std::to_string(i / kLessonsPerFolder));
    if (i % kLessonsPerFolder == 0) {
      fs::create_directories(folder);
      Save(folder / "templete.html", "<html><head><title>@title@</title></head>\n<body><ul>@list@</ul>\n@body@\n</body></html>\n");
      Save(folder / "orvex2html.ini", "[orvex2html]\nrun=Run\nstop=Stop\nconnect=Connect the board\n@1=1.\n");
    }
    Save(folder / ("s1001." + std::to_string(i) + ".ac"), Lesson(generator, kLessonSize));
  }
  Finish(corpus);
  return corpus;
}

void RemovePages(const fs::path& ARoot) {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::recursive_directory_iterator(ARoot)) {
    if (entry.path().extension() != ".ac") continue;
    fs::path page = entry.path();
    pages.push_back(page.replace_extension(".html"));
  }
  for (const fs::path& page : pages) fs::remove(page);
}

void Measure(const TCorpus& ACorpus, int ARounds, bool AFresh) {
  const std::vector<std::string> convert = {(ACorpus.Root / "orvex2html").string()};
  const std::vector<std::string> common = {"cmark", (ACorpus.Root / "lessons.md").string()};
  const std::string console = (ACorpus.Root / "console.txt").string();
  const std::string html = (ACorpus.Root / "lessons.html").string();
  // The warm-up runs write the pages that the timed runs rewrite, and fill the caches.
  Seconds(convert, console);
  Seconds(common, html);
  std::vector<TTime> rewrite, fresh, cmark;
  for (int round = 0; round < ARounds; ++round) {
    rewrite.push_back(Seconds(convert, console));
    cmark.push_back(Seconds(common, html));
    if (AFresh) {
      RemovePages(ACorpus.Root);
      fresh.push_back(Seconds(convert, console));
    }
  }
  const double mb = static_cast<double>(ACorpus.MarkupBytes) / 1e6;
  const double mbCmark = static_cast<double>(ACorpus.MarkdownBytes) / 1e6;
  const TTime ours = Median(rewrite), theirs = Median(cmark);
  std::printf("%s: %zu lessons, %.2f MB of markup; %.2f MB of Markdown for cmark\n", ACorpus.Name.c_str(),
              ACorpus.Lessons, mb, mbCmark);
  const auto line = [&](const char* AWhat, const TTime& ATime, double AMb) {
    std::printf("  %-21s %.3f s  %5.1f MB/s   (processor time %.3f s)\n", AWhat, ATime.Wall, AMb / ATime.Wall, ATime.Cpu);
  };
  line("orvex2html rewriting:", ours, mb);
  if (AFresh) line("orvex2html creating:", Median(fresh), mb);
  line("cmark:", theirs, mbCmark);
  std::printf("  time orvex2html / cmark: %.2f; throughput %.2f of cmark's (target: at least 2)\n",
              ours.Wall / theirs.Wall, (mb / ours.Wall) / (mbCmark / theirs.Wall));
  std::printf("  processor time orvex2html / cmark: %.2f\n", ours.Cpu / theirs.Cpu);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int lessons = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    if (std::system("command -v cmark > /dev/null") != 0) {
      std::fprintf(stderr, "bench_orvex2html: cmark is not installed (apt-get install cmark)\n");
      return 1;
    }
    const fs::path base = fs::temp_directory_path() / ("orvex2html-bench-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::printf("medians of %d rounds\n", rounds);
    Measure(Bundled(base), rounds, true);
    Measure(Generated(base, lessons), rounds, false);
    fs::remove_all(base);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_orvex2html: %s\n", error.what());
    return 1;
  }
}
