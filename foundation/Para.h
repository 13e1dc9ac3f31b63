#pragma once

// The parsed command line: arguments that begin with "-" are switches stored without the dash as
// "name=value" ("=" added when the argument has none); all others are parameters, unchanged.
// Threading: Para() may be replaced (SetPara) only at start-up, before anything reads it; it is read
// from any thread afterwards.

#include <string>
#include <vector>

namespace foundation {

class TPara {
 public:
  TPara() = default;
  // AArguments excludes the program's own name.
  explicit TPara(const std::vector<std::string>& AArguments);
  TPara(int argc, const char* const* argv);

  bool SwitchExists(const std::string& AName) const;
  std::string SwitchValue(const std::string& AName) const;
  const std::vector<std::string>& Parameters() const { return FParameters; }
  const std::vector<std::string>& Switchs() const { return FSwitchs; }
  // Every argument in command-line order, switches included.
  const std::vector<std::string>& Arguments() const { return FArguments; }
  // Argument at 1-based position AIndex counting every argument; empty when missing.
  std::string ParamStr(int AIndex) const;
  int ParamCount() const { return static_cast<int>(FArguments.size()); }

 private:
  std::vector<std::string> FParameters;
  std::vector<std::string> FSwitchs;
  std::vector<std::string> FArguments;
};

// The program's command line; read from /proc/self/cmdline until SetPara replaces it.
const TPara& Para();
void SetPara(TPara APara);

}  // namespace foundation
