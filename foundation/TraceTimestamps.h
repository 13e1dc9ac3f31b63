#pragma once

// From the call on, every trace line starts with the UTC time it was traced at
// ("2026-03-01T08:15:02.123Z "), for the sinks and the listeners alike. The servers turn it on:
// their logs are read long after the fact, beside other machines' logs.
// Threading: any thread.

namespace foundation {

void SetTraceTimestamps(bool AOn);

}  // namespace foundation
