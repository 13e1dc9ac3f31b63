#pragma once

// A file saved to the board never leaves a broken file behind: its text goes to a temporary file
// beside it, which the board checks (its length, and its SHA-256 where the firmware has hashlib)
// before it renames it over the target. A save cut off anywhere leaves the old file as it was;
// a check that fails removes the temporary file and prints the failure marker.
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace board {

// The marker lines a save prints: its start, its success and its failure (each followed by the
// file's name where it names one).
inline constexpr const char* kUploadStartMarker = "### System.Start.Upload: ";
inline constexpr const char* kUploadEndMarker = "### System.End.Upload";
inline constexpr const char* kUploadFailedMarker = "### System.Failed.Upload: ";

// Where the text of AFilename is written before the check.
std::string SaveTempName(const std::string& AFilename);

// The statements, one a line, that check the temporary file against AContent (the exact bytes
// written) and put it in AFilename's place, then print the end or the failure marker.
std::vector<std::string> SaveCommitProgram(const std::string& AFilename, const std::string& AContent);

}  // namespace board
