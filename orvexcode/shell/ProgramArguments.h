#pragma once

// Parameter text for the shell's start of a program, which splits it at blanks with double quotes
// grouping: every argument is quoted (inner quotes doubled), so each arrives as one argument
// exactly as given, blanks and quotes included.
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace shell {

std::string QuoteArguments(const std::vector<std::string>& AArguments);

}  // namespace shell
