#pragma once

// One run of orvex2html: one lesson file, or every lesson file (extension ".ac") below the program
// folder with the translation table of each lesson's folder.
// Threading: called on one thread; folder mode converts on a few threads of its own and writes every
// page and console line on the calling thread, in the order of the folder walk.

#include <iosfwd>
#include <string>
#include <vector>

namespace orvex2html {

// AArgs are the command-line arguments without the program name: exactly one argument other than
// ".ac" names the file to convert, anything else converts the tree below AProgramFolder. Each lesson
// is announced on AConsole as "orvex2html: <path>", group errors follow it there. Raises EFileError
// (or a file-system error for a folder that cannot be listed) and stops at once when a template,
// translation table or lesson cannot be read or a page cannot be written; pages written stay.
void RunConverter(const std::vector<std::string>& AArgs, const std::string& AProgramFolder, std::ostream& AConsole);

}  // namespace orvex2html
