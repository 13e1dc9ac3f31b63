/*
 * Builds TPara objects from argument lists and keeps one process-wide instance. Para() loads it
 * from /proc/self/cmdline under a mutex on first use, unless SetPara stored one before.
 */
#include "Para.h"

#include <mutex>

#include "TextFiles.h"
#include "TextUtils.h"

namespace foundation {

namespace {

std::vector<std::string> ProcessArguments() {
  std::string bytes;
  std::vector<std::string> arguments;
  // The file holds the arguments separated by zero bytes; a failed read gives no arguments at all.
  if (!ReadFileBytes("/proc/self/cmdline", bytes)) return arguments;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\0', start);
    arguments.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The first entry is the program itself, dropped so the list follows the constructor's rule.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

struct TParaSlot {
  std::mutex Mutex;  // guards Loaded and Para
  bool Loaded = false;
  TPara Para;
};

TParaSlot& Slot() {
  static TParaSlot slot;
  return slot;
}

}  // namespace

TPara::TPara(const std::vector<std::string>& AArguments) : FArguments(AArguments) {
  for (const auto& argument : AArguments) {
    if (!argument.empty() && argument.front() == '-') {
      std::string switchText = argument.substr(1);
      // "-debug" is stored as "debug=" and "-log=x.txt" as "log=x.txt", so every switch has an "="
      // to split at.
      if (switchText.find('=') == std::string::npos) switchText += '=';
      FSwitchs.push_back(std::move(switchText));
    } else {
      FParameters.push_back(argument);
    }
  }
}

TPara::TPara(int argc, const char* const* argv)
    : TPara(argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>()) {}

bool TPara::SwitchExists(const std::string& AName) const {
  const std::string name = LowerCase(AName);
  for (const auto& item : FSwitchs) {
    if (LowerCase(item.substr(0, item.find('='))) == name) return true;
  }
  return false;
}

std::string TPara::SwitchValue(const std::string& AName) const {
  for (const auto& item : FSwitchs) {
    const auto equals = item.find('=');
    // The first matching switch wins, and names are compared without regard to case. "debug="
    // gives an empty value, the same as a missing switch.
    if (SameText(item.substr(0, equals), AName)) return item.substr(equals + 1);
  }
  return {};
}

std::string TPara::ParamStr(int AIndex) const {
  // ParamStr(1) is the first argument after the program name, whether a switch or not.
  if (AIndex < 1 || AIndex > ParamCount()) return {};
  return FArguments[static_cast<size_t>(AIndex - 1)];
}

const TPara& Para() {
  TParaSlot& slot = Slot();
  std::scoped_lock lock(slot.Mutex);
  if (!slot.Loaded) {
    slot.Para = TPara(ProcessArguments());
    slot.Loaded = true;
  }
  return slot.Para;
}

void SetPara(TPara APara) {
  TParaSlot& slot = Slot();
  std::scoped_lock lock(slot.Mutex);
  slot.Para = std::move(APara);
  slot.Loaded = true;
}

}  // namespace foundation
