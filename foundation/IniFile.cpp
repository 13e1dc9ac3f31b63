#include "IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "Folders.h"
#include "TextFiles.h"
#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

struct TIniLines {
  std::vector<std::string> Lines;
  bool Crlf = false;
};

bool LoadLines(const std::string& AFileName, TIniLines& AIni) {
  std::string bytes;
  if (!ReadFileBytes(AFileName, bytes)) return false;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  AIni.Crlf = bytes.find("\r\n") != std::string::npos;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    AIni.Lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The section name of a header line, or false when the line is no header.
bool SectionOf(const std::string& ALine, std::string& AName) {
  const std::string line = Trim(ALine);
  if (line.empty() || line.front() != '[') return false;
  const auto close = line.find(']');
  if (close == std::string::npos) return false;
  AName = Trim(line.substr(1, close - 1));
  return true;
}

bool EntryOf(const std::string& ALine, std::string& AKey, std::string& AValue) {
  const std::string line = Trim(ALine);
  if (line.empty() || line.front() == ';') return false;
  const auto equals = line.find('=');
  if (equals == std::string::npos) return false;
  AKey = Trim(line.substr(0, equals));
  AValue = Trim(line.substr(equals + 1));
  return true;
}

std::string Unquoted(const std::string& AValue) {
  if (AValue.size() >= 2 && (AValue.front() == '"' || AValue.front() == '\'') && AValue.back() == AValue.front()) {
    return AValue.substr(1, AValue.size() - 2);
  }
  return AValue;
}

bool FindValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey, std::string& AValue) {
  TIniLines ini;
  if (!LoadLines(AFileName, ini)) return false;
  bool inSection = false;
  for (const auto& line : ini.Lines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      inSection = SameText(name, ASection);
    } else if (inSection && EntryOf(line, key, value) && SameText(key, AKey)) {
      AValue = Unquoted(value);
      return true;
    }
  }
  return false;
}

void WriteValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                const std::string& AValue, const char* ARoutine) {
  TIniLines ini;
  LoadLines(AFileName, ini);
  if (ini.Lines.empty() && !FileExists(AFileName)) ini.Crlf = false;
  const std::string entry = AKey + "=" + AValue;

  size_t sectionLine = std::string::npos, insertAt = std::string::npos;
  bool written = false;
  for (size_t i = 0; i < ini.Lines.size() && !written; ++i) {
    std::string name, key, value;
    if (SectionOf(ini.Lines[i], name)) {
      if (sectionLine != std::string::npos) break;  // the first matching section has ended
      if (SameText(name, ASection)) {
        sectionLine = i;
        insertAt = i + 1;
      }
    } else if (sectionLine != std::string::npos) {
      if (EntryOf(ini.Lines[i], key, value) && SameText(key, AKey)) {
        ini.Lines[i] = key + "=" + AValue;
        written = true;
      } else if (!Trim(ini.Lines[i]).empty()) {
        insertAt = i + 1;
      }
    }
  }
  if (!written) {
    if (sectionLine == std::string::npos) {
      if (!ini.Lines.empty() && !Trim(ini.Lines.back()).empty()) ini.Lines.emplace_back();
      ini.Lines.push_back("[" + ASection + "]");
      ini.Lines.push_back(entry);
    } else {
      ini.Lines.insert(ini.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    }
  }

  const char* lineEnd = ini.Crlf ? "\r\n" : "\n";
  std::string text;
  for (const auto& line : ini.Lines) text += line + lineEnd;
  // Write beside the file and rename over it, so that a reader never sees half a file.
  const std::string temporary = AFileName + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    Trace(std::string(ARoutine) + std::strerror(errno));
    return;
  }
  const bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed || std::rename(temporary.c_str(), AFileName.c_str()) != 0) {
    Trace(std::string(ARoutine) + std::strerror(errno));
    std::remove(temporary.c_str());
  }
}

}  // namespace

std::string ReadIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                       const std::string& ADefault) {
  std::string value;
  return FindValue(AFileName, ASection, AKey, value) ? value : ADefault;
}

int ReadIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int ADefault) {
  std::string value;
  if (!FindValue(AFileName, ASection, AKey, value)) return ADefault;
  int result = 0;
  const char* first = value.data();
  const char* last = first + value.size();
  if (first != last && *first == '+') ++first;
  const auto [end, error] = std::from_chars(first, last, result);
  return first == last || error != std::errc() || end != last ? ADefault : result;
}

void IniSection(const std::string& AFileName, const std::string& ASection, std::vector<std::string>& AList) {
  AList.clear();
  TIniLines ini;
  if (!LoadLines(AFileName, ini)) {
    // A missing file is an empty section, as the profile functions have it; one that exists and
    // cannot be read is worth a line.
    if (FileExists(AFileName)) Trace("Disk.IniSection - cannot read " + AFileName);
    return;
  }
  bool inSection = false;
  for (const auto& line : ini.Lines) {
    std::string name, key, value;
    if (SectionOf(line, name)) {
      if (inSection) return;
      inSection = SameText(name, ASection);
    } else if (inSection) {
      if (EntryOf(line, key, value)) {
        AList.push_back(key + "=" + value);
      } else if (!Trim(line).empty() && Trim(line).front() != ';') {
        AList.push_back(Trim(line));
      }
    }
  }
}

void WriteIniStr(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                 const std::string& AValue) {
  WriteValue(AFileName, ASection, AKey, AValue, "Disk.WriteIniStr - ");
}

void WriteIniInt(const std::string& AFileName, const std::string& ASection, const std::string& AKey, int AValue) {
  WriteValue(AFileName, ASection, AKey, std::to_string(AValue), "Disk.WriteIniInt - ");
}

}  // namespace foundation
