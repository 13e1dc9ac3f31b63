#include "Converter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include "FileName.h"
#include "LessonFiles.h"
#include "MarkDown.h"
#include "SearchDir.h"
#include "Translation.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

namespace orvex2html {

namespace {

// How many jobs the converting threads may run ahead of the pages written.
constexpr size_t kJobsAhead = 32;
constexpr unsigned kMaxThreads = 4;

bool IsLesson(const std::string& AName) {
  const size_t dot = AName.rfind('.');
  return dot != std::string::npos && foundation::LowerCase(AName.substr(dot)) == ".ac";
}

void ConvertText(const std::string& AFileName, const std::string& AText, std::ostream& AConsole) {
  TFileName::Obj().Init(AFileName);
  TMarkDown& converter = TMarkDown::Obj();
  converter.SetConsole(AConsole);
  converter.Execute(AText);
}

// Lessons of one folder that follow each other in the walk's order.
struct TLesson {
  std::string Name;
  bool ListedRegular = false;
  // The walk saw no file of the page's name beside the lesson, or a regular one.
  bool PageListedSafe = false;
};
struct TJob {
  std::string Folder;
  std::vector<TLesson> Lessons;
};

// What converting a lesson gave: its console lines and, unless it was skipped or failed, its page.
struct TLessonOutput {
  std::string Console;
  std::string PagePath;
  std::string Page;
  bool HasPage = false;
  bool PageListedSafe = false;
};

struct TJobOutput {
  std::vector<TLessonOutput> Lessons;
  // Set when the job stopped: the run ends after the lessons before it.
  std::exception_ptr Error;
  bool Done = false;
};

// Converts a job's lessons on the calling thread without writing anything.
void Convert(const TJob& AJob, TJobOutput& AOutput) {
  TMarkDown& converter = TMarkDown::Obj();
  TLessonOutput* current = nullptr;
  converter.SetPageSink([&](const std::string& APath, std::string AText) {
    current->PagePath = APath;
    current->Page = std::move(AText);
    current->HasPage = true;
  });
  std::ostringstream console;
  try {
    TTranslation::Obj().SetText(ReadTextFile(AJob.Folder + "orvex2html.ini"));
    for (const TLesson& entry : AJob.Lessons) {
      current = &AOutput.Lessons.emplace_back();
      current->PageListedSafe = entry.PageListedSafe;
      const std::string lesson = AJob.Folder + entry.Name;
      console.str("");
      console << "orvex2html: " << lesson << "\n";
      std::string text;
      try {
        text = ReadTextFile(lesson, entry.ListedRegular);
      } catch (const ENotRegularFile& error) {
        // A pipe, device or folder that merely bears the extension is no lesson; it must neither
        // hang nor stop the run.
        console << "    * Skipped - not a regular file\n";
        foundation::Trace("RunConverter - " + std::string(error.what()));
        current->Console = console.str();
        continue;
      }
      ConvertText(lesson, text, console);
      current->Console = console.str();
    }
  } catch (...) {
    // The lesson that failed keeps its announcement and whatever it printed before.
    if (current) current->Console = console.str();
    AOutput.Error = std::current_exception();
  }
  converter.SetPageSink(nullptr);
}

// The jobs of a run: converted on a few threads, their output printed and their pages written on
// the calling thread in the walk's order, so that the console reads as a one-threaded run's and a
// failure stops the pages at the same lesson. Lessons after a failure may have been read, never
// written.
class TParallelRun {
 public:
  TParallelRun(std::vector<TJob> AJobs, std::ostream& AConsole)
      : FJobs(std::move(AJobs)), FConsole(AConsole), FOutputs(FJobs.size()) {}

  void Run() {
    const unsigned threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kMaxThreads);
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::min<size_t>(threads, FJobs.size()); ++i) workers.emplace_back([this] { Work(); });
    std::exception_ptr error;
    try {
      Emit();
    } catch (...) {
      error = std::current_exception();
    }
    Stop();
    for (std::thread& worker : workers) worker.join();
    if (error) std::rethrow_exception(error);
  }

 private:
  void Work() {
    for (;;) {
      size_t index = 0;
      {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [this] { return FStopped || FNext >= FJobs.size() || FNext < FEmitted + kJobsAhead; });
        if (FStopped || FNext >= FJobs.size()) return;
        index = FNext++;
      }
      TJobOutput output;
      Convert(FJobs[index], output);
      std::scoped_lock lock(FLock);
      output.Done = true;
      if (output.Error) FStopped = true;
      FOutputs[index] = std::move(output);
      FChanged.notify_all();
    }
  }

  void Emit() {
    for (size_t index = 0; index < FJobs.size(); ++index) {
      TJobOutput output;
      {
        std::unique_lock lock(FLock);
        FChanged.wait(lock, [&] { return FOutputs[index].Done; });
        output = std::move(FOutputs[index]);
      }
      for (const TLessonOutput& lesson : output.Lessons) {
        FConsole << lesson.Console;
        if (lesson.HasPage) WriteTextFile(lesson.PagePath, lesson.Page, lesson.PageListedSafe);
      }
      if (output.Error) std::rethrow_exception(output.Error);
      std::scoped_lock lock(FLock);
      FEmitted = index + 1;
      FChanged.notify_all();
    }
  }

  void Stop() {
    std::scoped_lock lock(FLock);
    FStopped = true;
    FChanged.notify_all();
  }

  const std::vector<TJob> FJobs;
  std::ostream& FConsole;
  // Guards everything below, and FOutputs' entries until they are Done and taken.
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<TJobOutput> FOutputs;
  size_t FNext = 0;
  size_t FEmitted = 0;
  bool FStopped = false;
};

}  // namespace

void RunConverter(const std::vector<std::string>& AArgs, const std::string& AProgramFolder, std::ostream& AConsole) {
  TTranslation::Obj().SetText("");
  TMarkDown::Obj().NewRun();
  if (AArgs.size() == 1 && AArgs[0] != ".ac") {
    AConsole << "orvex2html: " << AArgs[0] << "\n";
    ConvertText(AArgs[0], ReadTextFile(AArgs[0]), AConsole);
    return;
  }
  std::vector<TJob> jobs;
  // Every file the walk saw that is not a regular one, by folder and name.
  std::set<std::pair<std::string, std::string>> irregular;
  SearchDir(AProgramFolder, [&](const std::string& AFolder, const std::string& AName, bool ARegular) {
    if (!ARegular) irregular.emplace(AFolder, AName);
    if (!IsLesson(AName)) return true;
    if (jobs.empty() || jobs.back().Folder != AFolder) jobs.push_back({AFolder, {}});
    jobs.back().Lessons.push_back({AName, ARegular});
    return true;
  });
  for (TJob& job : jobs) {
    for (TLesson& lesson : job.Lessons) {
      const std::string page = lesson.Name.substr(0, lesson.Name.rfind('.')) + ".html";
      lesson.PageListedSafe = !irregular.contains({job.Folder, page});
    }
  }
  TParallelRun(std::move(jobs), AConsole).Run();
}

}  // namespace orvex2html
