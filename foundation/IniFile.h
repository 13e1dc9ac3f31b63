#pragma once

// Private-profile style ini files: section and key names compared without regard to case, the first
// match wins (of a section that appears twice, only the first counts), a value runs to the end of
// its line (blanks around it and one pair of enclosing quotes removed), and writes keep every other
// line of the file as it was. A write goes through a link to the file it names, keeps the file's
// mode, and changes nothing when the file exists but cannot be read.
// Every call opens the file anew. Threading: any thread and any process; writes of one file take
// turns (a lock per file within the process, a file lock between processes), reads need no lock
// since a write replaces the file whole.

#include <string>
#include <vector>

namespace foundation {

std::string ReadIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                       const std::string& ADefault);
int ReadIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int ADefault);
// Empties AList, then adds every entry of the section as "key=value", in file order.
void IniSection(const std::string& AFileName, const std::string& ASection, std::vector<std::string>& AList);
void WriteIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                 const std::string& AValue);
void WriteIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int AValue);

}  // namespace foundation
