#pragma once

// Starting other programs. Arguments always travel as an argv list; only RunCommand uses a shell,
// because running a command line is its job.
// Threading: any thread; RunCommand blocks its caller until the command has ended.

#include <string>
#include <vector>

namespace foundation {

// Opens AFile: an executable file is started with AParameters (split like a command line, quotes
// grouping) in AFolder; anything else (a document, a folder, an address) goes to xdg-open.
// Returns a value above 32 on success, else 2 (file not found), 5 (access denied) or 31 (no program
// to open it).
int ShellExecuteFile(const std::string& AFile, const std::string& AParameters, const std::string& AFolder);

// The standard output and standard error of "/bin/sh -c ACommand" run in AFolder; empty when it
// cannot be started.
std::string RunCommand(const std::string& ACommand, const std::string& AFolder);

// Splits a parameter text into arguments at blanks; double quotes group, "" inside quotes is one.
std::vector<std::string> SplitCommandLine(const std::string& AText);

}  // namespace foundation
