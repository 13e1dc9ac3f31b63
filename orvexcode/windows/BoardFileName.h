#pragma once

// The name under which the editor's program is stored on the board: the name the student typed,
// trimmed, without its last extension, with ".py" ("test" and "test.txt" give "test.py", "a.b.c"
// gives "a.b.py").
// Threading: stateless, any thread.

#include <string>

namespace windows {

// Empty when the trimmed name is empty.
std::string BoardFileName(const std::string& AEntered);

}  // namespace windows
