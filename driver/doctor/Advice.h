#pragma once

// What the board doctor tells the student and the teacher about a finding, and the commands that
// put it right when that needs root. The commands are rebuilt from the finding and one argument on
// the root side too, so the privileged run never takes a command line from the unprivileged one.
// Threading: stateless, any thread.

#include <optional>
#include <string>
#include <vector>

#include "driver/doctor/BoardDoctor.h"

namespace driver {

using TCommand = std::vector<std::string>;

struct TAdvice {
  std::string Student;  // plain words
  std::string Teacher;  // what to do, commands included
  // Empty when no root command helps (no board plugged in, another program to close, ready).
  std::string FixArgument;
  bool HasRootFix = false;
};

enum class TAdviceLanguage { English, Korean };

// The advice in the student's language ("Korean" or anything else for English, as the language
// tables name them); commands, paths and program names stay as the system spells them.
TAdviceLanguage AdviceLanguage(const std::string& ALanguage);
TAdvice AdviceFor(const TBoardReport& AReport, const std::string& AUserName,
                  TAdviceLanguage ALanguage = TAdviceLanguage::English);

// The root commands for a finding named as FindingName spells it, with the argument AdviceFor gave
// (a module name, or "group:user"). Nothing when the finding has no root fix or the argument is not
// one the finding can have: a module of the kit's chips, plain group and user names.
std::optional<std::vector<TCommand>> RootFix(const std::string& AFinding, const std::string& AArgument);

}  // namespace driver
