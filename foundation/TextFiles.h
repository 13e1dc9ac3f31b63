#pragma once

// Whole-file text reads and writes. Failures are traced and give a neutral result.
// Threading: stateless, any thread.

#include <string>

namespace foundation {

// Creates or truncates the file and writes the text in the system code page (UTF-8), no BOM.
void SaveTextToFile(const std::string& AFileName, const std::string& AText);
// Creates or truncates the file and writes the text as UTF-8, no BOM, no added line end.
void SaveTextToUTF8(const std::string& AFileName, const std::string& AText);
// Every line of the file (split at CR LF, LF or CR; a UTF-8 BOM skipped; invalid UTF-8 replaced by
// U+FFFD), each followed by "\r\n"; empty for an empty or missing file.
std::string LoadFileAsUTF8(const std::string& AFileName);
// The file's bytes; false when it cannot be read.
bool ReadFileBytes(const std::string& AFileName, std::string& AData);

}  // namespace foundation
