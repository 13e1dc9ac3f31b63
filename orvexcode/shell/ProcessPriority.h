#pragma once

// Raises the program's scheduling priority as far as the system lets this user, so that typing
// into the board keeps its pace while pages render. Best effort: a refusal is traced.
// Threading: main thread, at start-up.

namespace shell {

void RaiseProcessPriority();

}  // namespace shell
