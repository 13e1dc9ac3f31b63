#pragma once

// Lets Qt's event loop drive the main thread's dispatcher: every post schedules a queued
// ProcessPending on the main thread, and a single-shot timer wakes the loop for delayed tasks.
// Threading: call InstallDispatcherOnQt once on the main thread after the QApplication exists;
// posting then works from any thread.

namespace foundation {

void InstallDispatcherOnQt();

}  // namespace foundation
