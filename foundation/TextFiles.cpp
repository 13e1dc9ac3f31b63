/*
 * Reads and writes whole files with stdio and traces each failure as the routine name, the file
 * name and the errno text. Both save routines write AText's bytes unchanged, while loading
 * normalises every line end to CR LF and repairs invalid UTF-8 through the text helpers.
 */
#include "TextFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "TextUtils.h"
#include "Trace.h"

namespace foundation {

namespace {

void WriteWhole(const std::string& AFileName, const std::string& AText, const char* ARoutine) {
  std::FILE* file = std::fopen(AFileName.c_str(), "wb");
  if (!file) {
    Trace(std::string(ARoutine) + AFileName + ": " + std::strerror(errno));
    return;
  }
  const bool ok = std::fwrite(AText.data(), 1, AText.size(), file) == AText.size();
  // A buffered write error may surface only at fclose, so the fwrite and fclose results are both
  // checked.
  if (std::fclose(file) != 0 || !ok) Trace(std::string(ARoutine) + AFileName + ": " + std::strerror(errno));
}

}  // namespace

bool ReadFileBytes(const std::string& AFileName, std::string& AData) {
  AData.clear();
  std::FILE* file = std::fopen(AFileName.c_str(), "rb");
  if (!file) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file);
    AData.append(buffer, got);
    // A short read means end of file or an error; ferror tells them apart, and AData keeps
    // whatever was read before the error.
    if (got < sizeof buffer) {
      ok = !std::ferror(file);
      break;
    }
  }
  std::fclose(file);
  return ok;
}

void SaveTextToFile(const std::string& AFileName, const std::string& AText) {
  WriteWhole(AFileName, AText, "SaveTextToFile - ");
}

void SaveTextToUTF8(const std::string& AFileName, const std::string& AText) {
  WriteWhole(AFileName, AText, "SaveTextToUTF8 - ");
}

std::string LoadFileAsUTF8(const std::string& AFileName) {
  std::string bytes;
  if (!ReadFileBytes(AFileName, bytes)) {
    Trace("LoadFileAsUTF8 - " + AFileName + ": " + std::strerror(errno));
    return {};
  }
  const std::string_view text = std::string_view(bytes).substr(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  std::string result;
  // The extra sixteenth leaves room for the CR LF appended to each line, the last one included.
  result.reserve(text.size() + text.size() / 16);
  for (std::string_view line : SplitLines(text)) {
    result += SanitizeUtf8(std::string(line));
    result += "\r\n";
  }
  return result;
}

}  // namespace foundation
