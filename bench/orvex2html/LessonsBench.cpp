// Converts a generated tree of 2,000 lessons (about 20 MB) with orvex2html and Markdown of the same
// size with cmark, and prints both throughputs and their ratio. Both run as programs, reading their
// input from files and writing their output to files; each is run three times and the best time
// counts. cmark gets its whole input as one file, its fastest case.
//
// Usage: bench_orvex2html [lessons]   (default 2000; needs cmark on the PATH)

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLessonSize = 10 * 1024;
constexpr int kLessonsPerFolder = 100;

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

// Markdown with the same kinds of content, a little over ASize bytes.
std::string Markdown(TGenerator& AGen, size_t ASize) {
  std::string text = "# Lesson " + AGen.Sentence(3) + "\n\n";
  int chapter = 0;
  while (text.size() < ASize) {
    text += "## " + std::to_string(++chapter) + ". " + AGen.Sentence(3) + "\n\n";
    for (int i = AGen.Between(2, 4); i > 0; --i) text += AGen.Sentence(AGen.Between(8, 20)) + ".\n\n";
    text += "### " + AGen.Sentence(3) + "\n\n";
    for (int i = AGen.Between(2, 4); i > 0; --i) text += "* " + AGen.Sentence(6) + "\n";
    text += "\n![" + AGen.Sentence(1) + "](images/" + AGen.Sentence(1) + ".svg)\n\n";
    text += "```python\nfrom machine import Pin\nled = Pin(25, Pin.OUT)\n";
    for (int i = AGen.Between(2, 6); i > 0; --i) text += "led.value(" + std::to_string(i % 2) + ")\n";
    text += "```\n\n```python\nimport time\nfor i in range(10):\n    print('" + AGen.Sentence(2) +
            "', i)\n    time.sleep(0.5)\n```\n\n[Connect the board](#connect)\n\n";
  }
  return text;
}

void Save(const fs::path& AFile, const std::string& AText) {
  std::ofstream out(AFile, std::ios::binary);
  out << AText;
  if (!out) throw std::runtime_error("cannot write " + AFile.string());
}

double Seconds(const std::string& ACommand) {
  const auto started = std::chrono::steady_clock::now();
  const int status = std::system(ACommand.c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("failed: " + ACommand);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int lessons = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (std::system("command -v cmark > /dev/null") != 0) {
      std::fprintf(stderr, "bench_orvex2html: cmark is not installed (apt-get install cmark)\n");
      return 1;
    }
    const fs::path root = fs::temp_directory_path() / ("orvex2html-bench-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Folder mode converts the tree below the program's own folder, so the program sits at its root.
    fs::copy_file(ORVEX2HTML_EXE, root / "orvex2html");

    TGenerator generator;
    size_t markupBytes = 0;
    for (int i = 0; i < lessons; ++i) {
      const fs::path folder = root / ("unit" + std::to_string(i / kLessonsPerFolder));
      if (i % kLessonsPerFolder == 0) {
        fs::create_directories(folder);
        Save(folder / "templete.html", "<html><head><title>@title@</title></head>\n<body><ul>@list@</ul>\n@body@\n</body></html>\n");
        Save(folder / "orvex2html.ini", "[orvex2html]\nrun=Run\nstop=Stop\nconnect=Connect the board\n@1=1.\n");
      }
      const std::string lesson = Lesson(generator, kLessonSize);
      markupBytes += lesson.size();
      Save(folder / ("s1001." + std::to_string(i) + ".ac"), lesson);
    }
    const std::string markdown = Markdown(generator, markupBytes);
    const fs::path markdownFile = root / "lessons.md";
    Save(markdownFile, markdown);

    const std::string convert = "'" + (root / "orvex2html").string() + "' < /dev/null > /dev/null";
    const std::string common = "cmark '" + markdownFile.string() + "' > '" + (root / "lessons.html").string() + "'";
    double best = 1e9, bestCmark = 1e9;
    for (int round = 0; round < 3; ++round) {
      best = std::min(best, Seconds(convert));
      bestCmark = std::min(bestCmark, Seconds(common));
    }
    const double mb = static_cast<double>(markupBytes) / 1e6;
    const double mbCmark = static_cast<double>(markdown.size()) / 1e6;
    const double rate = mb / best;
    const double rateCmark = mbCmark / bestCmark;
    std::printf("lessons:    %d in %d folders, %.1f MB of markup\n", lessons,
                (lessons + kLessonsPerFolder - 1) / kLessonsPerFolder, mb);
    std::printf("orvex2html: %.3f s  %.1f MB/s\n", best, rate);
    std::printf("cmark:      %.3f s  %.1f MB/s  (%.1f MB of Markdown in one file)\n", bestCmark, rateCmark, mbCmark);
    std::printf("ratio:      %.2f of cmark's throughput (target: at least 0.50)\n", rate / rateCmark);
    fs::remove_all(root);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bench_orvex2html: %s\n", error.what());
    return 1;
  }
}
