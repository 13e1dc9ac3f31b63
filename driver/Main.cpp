// The driver program on Linux is the board doctor: it says why a board does not open, in plain
// words for the student and with the fix for the teacher.
//   driver           the window with the report of every board plugged in (on a display)
//   driver --text    the report on standard output
//   driver --fix     the report, then the root fix of the first board that has one, through pkexec
//   driver --apply FINDING ARGUMENT   (as root, what --fix runs through pkexec) the fix's commands

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "driver/doctor/Advice.h"
#include "driver/doctor/BoardDoctor.h"
#include "foundation/LanguageStrings.h"
#include "foundation/Folders.h"

#ifdef ORVEX_DOCTOR_WINDOW
#include <QApplication>

#include "driver/window/DoctorWindow.h"
#endif

namespace {

int Run(const driver::TCommand& ACommand, char** AEnvironment) {
  std::vector<char*> argv;
  for (const std::string& part : ACommand) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), AEnvironment) != 0) return 127;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The user's language, as OrvexCode picks it when its settings say "Auto".
driver::TAdviceLanguage Language() { return driver::AdviceLanguage(foundation::LocaleLanguage()); }

const driver::TBoardReport* PrintReports(const std::vector<driver::TBoardReport>& AReports, const driver::TUser& AUser) {
  const driver::TBoardReport* fixable = nullptr;
  for (const driver::TBoardReport& report : AReports) {
    const driver::TAdvice advice = driver::AdviceFor(report, AUser.Name, Language());
    std::cout << advice.Student << (Language() == driver::TAdviceLanguage::Korean ? "\n  선생님께: " : "\n  For the teacher: ")
              << advice.Teacher << "\n";
    if (advice.HasRootFix && fixable == nullptr) fixable = &report;
  }
  return fixable;
}

// Runs the fix's commands as root through pkexec; true when they all succeeded.
bool FixAsRoot(const driver::TBoardReport& AReport, const std::string& AUserName) {
  const driver::TAdvice advice = driver::AdviceFor(AReport, AUserName);
  return Run({"pkexec", foundation::AppFileName(), "--apply", driver::FindingName(AReport.Finding), advice.FixArgument},
             environ) == 0;
}

int Apply(const std::string& AFinding, const std::string& AArgument) {
  if (::geteuid() != 0) {
    std::cerr << "driver: --apply runs as root (through pkexec)\n";
    return 2;
  }
  const auto commands = driver::RootFix(AFinding, AArgument);
  if (!commands) {
    std::cerr << "driver: no fix for " << AFinding << " " << AArgument << "\n";
    return 2;
  }
  // pkexec leaves a minimal environment; the commands come from the system's folders only.
  char path[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* environment[] = {path, nullptr};
  for (const driver::TCommand& command : *commands) {
    std::cout << "#";
    for (const std::string& part : command) std::cout << " " << part;
    std::cout << std::endl;
    if (const int status = Run(command, environment); status != 0) {
      std::cerr << "driver: " << command[0] << " ended with " << status << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--apply") == 0) return Apply(argv[2], argv[3]);
  const bool fix = argc == 2 && std::strcmp(argv[1], "--fix") == 0;
  const bool text = argc == 2 && std::strcmp(argv[1], "--text") == 0;
  if (argc > 1 && !fix && !text) {
    std::cerr << "usage: driver [--text | --fix]\n";
    return 2;
  }
  const driver::TUser user = driver::TUser::Current();
#ifdef ORVEX_DOCTOR_WINDOW
  if (!fix && !text && (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) {
    QApplication application(argc, argv);
    driver::TDoctorWindow window([user] { return driver::Examine({}, user); },
                                 [user](const driver::TBoardReport& AReport) { return FixAsRoot(AReport, user.Name); },
                                 user.Name, Language());
    window.show();
    return application.exec();
  }
#endif
  const driver::TBoardReport* fixable = PrintReports(driver::Examine({}, user), user);
  if (!fix || fixable == nullptr) return 0;
  const bool fixed = FixAsRoot(*fixable, user.Name);
  const bool ko = Language() == driver::TAdviceLanguage::Korean;
  if (fixed) std::cout << (ko ? "고쳤습니다. 보드를 뽑았다가 다시 꽂으세요.\n" : "Fixed. Unplug the board and plug it in again.\n");
  else std::cout << (ko ? "고치지 못했습니다.\n" : "The fix was not applied.\n");
  return fixed ? 0 : 1;
}
