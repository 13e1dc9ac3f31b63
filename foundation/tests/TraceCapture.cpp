/*
 * Collects trace lines by registering a listener that appends each line under a mutex. Lines()
 * flushes the trace first, so lines traced before the call are present.
 */
#include "TraceCapture.h"

#include "foundation/Trace.h"

namespace foundation {

TTraceCapture::TTraceCapture() {
  // Flushing before the listener is added keeps earlier queued lines out of this capture.
  TraceFlush();
  FId = AddTraceListener([this](const std::string& ALine) {
    std::scoped_lock lock(FMutex);
    FLines.push_back(ALine);
  });
}

TTraceCapture::~TTraceCapture() { RemoveTraceListener(FId); }

std::vector<std::string> TTraceCapture::Lines() {
  TraceFlush();
  std::scoped_lock lock(FMutex);
  return FLines;
}

std::vector<std::string> TTraceCapture::Matching(const std::string& ANeedle) {
  std::vector<std::string> result;
  // Matching goes through Lines(), so it flushes too.
  for (const auto& line : Lines()) {
    if (line.find(ANeedle) != std::string::npos) result.push_back(line);
  }
  return result;
}

}  // namespace foundation
