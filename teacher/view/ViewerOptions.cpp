/*
 * Builds the viewer's options in two layers: ComputerDefaults starts from the struct's defaults
 * and lets the computer's settings file replace them, and Parse then applies command-line
 * name-value pairs on top. Any unknown name, missing value or bad port makes Parse return nothing.
 */
#include "ViewerOptions.h"

#include <cstdlib>

#include "foundation/SiteSettings.h"

namespace teacher {

namespace {

// Succeeds only for a whole decimal number from 1 to 65535; "80x", "" and "70000" are refused, and
// APort keeps its old value when it fails.
bool ReadPort(const std::string& AText, int& APort) {
  char* end = nullptr;
  const long value = std::strtol(AText.c_str(), &end, 10);
  if (AText.empty() || *end != 0 || value < 1 || value > 65535) return false;
  APort = int(value);
  return true;
}

}  // namespace

const char* TViewerOptions::Usage() {
  return "usage: teacherview [--host HOST] [--port PORT] [--user NAME] [--relay-host HOST] [--relay-port PORT]";
}

TViewerOptions TViewerOptions::ComputerDefaults() {
  TViewerOptions options;
  // The viewer has no settings file of its own: only the computer's is read.
  options.Host = foundation::ReadSettingStr("", "Server", "Host", options.Host);
  options.Port = foundation::ReadSettingInt("", "Server", "Port", options.Port);
  options.RelayHost = foundation::ReadSettingStr("", "Remote", "Host", options.RelayHost);
  options.RelayPort = foundation::ReadSettingInt("", "Remote", "Port", options.RelayPort);
  return options;
}

std::optional<TViewerOptions> TViewerOptions::Parse(const std::vector<std::string>& AArguments) {
  TViewerOptions options = ComputerDefaults();
  for (size_t i = 0; i < AArguments.size(); ++i) {
    const std::string& name = AArguments[i];
    // Every name needs a value after it, so a lone trailing "--port" fails the whole parse.
    if (i + 1 >= AArguments.size()) return std::nullopt;
    const std::string& value = AArguments[++i];
    // An empty host falls through to the final else and fails the parse; an empty --user is
    // accepted and leaves User empty.
    if (name == "--host" && !value.empty()) {
      options.Host = value;
    } else if (name == "--port") {
      if (!ReadPort(value, options.Port)) return std::nullopt;
    } else if (name == "--user") {
      options.User = value;
    } else if (name == "--relay-host" && !value.empty()) {
      options.RelayHost = value;
    } else if (name == "--relay-port") {
      if (!ReadPort(value, options.RelayPort)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace teacher
