#pragma once

// The debug trace: every boundary that swallows an error reports it here.
// Threading: Trace() may be called from any thread and never blocks; lines reach the sinks in the
// order they were traced, written by the one writer thread "DebugTools". When the process ends
// (main returns or exit is called) every line traced so far, and every line traced afterwards,
// reaches the sinks before the process is gone.

#include <functional>
#include <string>

namespace foundation {

inline constexpr const char* kTraceTag = "[Tov] ";

// Queues ATag + AMessage for the writer and returns at once.
void Trace(const std::string& AMessage, const std::string& ATag = kTraceTag);

// printf-style convenience: Trace(Format("...%s...", x)).
std::string Format(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));

// Blocks until every line traced before the call has been handed to the sinks (at once on the
// writer thread, which would otherwise wait for itself).
void TraceFlush();

// Where the lines go. By default: a log file "<program>.log" in the user's state folder
// ($XDG_STATE_HOME/orvexit, else ~/.local/state/orvexit), and standard error as well when the
// environment variable ORVEX_TRACE is "stderr" (or "1").
std::string TraceLogFileName();

// A listener sees every line on the writer thread; used by tests to capture the trace.
// Returns an id for RemoveTraceListener.
int AddTraceListener(std::function<void(const std::string&)> AListener);
void RemoveTraceListener(int AId);

}  // namespace foundation
