#pragma once

// Collects the trace lines written while it lives. Lines() waits for the writer to catch up first.
// Threading: construct and read on the test's thread; lines arrive on the trace writer thread.

#include <mutex>
#include <string>
#include <vector>

namespace foundation {

class TTraceCapture {
 public:
  TTraceCapture();
  ~TTraceCapture();
  TTraceCapture(const TTraceCapture&) = delete;
  TTraceCapture& operator=(const TTraceCapture&) = delete;

  std::vector<std::string> Lines();
  // The lines that contain ANeedle.
  std::vector<std::string> Matching(const std::string& ANeedle);

 private:
  int FId;
  std::mutex FMutex;  // guards FLines
  std::vector<std::string> FLines;
};

}  // namespace foundation
