/*
 * Checks the advice layer from outside: RootFix must turn a finding name and one argument into
 * exact commands or refuse, and AdviceFor's text must agree with it. The first table pairs each
 * finding name and argument with the expected command list, nullopt meaning refused. Later tests
 * check that every fixable finding's own FixArgument is accepted, and that Korean advice keeps the
 * fix, the argument and the commands of the English advice while its student text changes
 * language.
 */
#include "driver/doctor/Advice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using driver::TCommand;

struct TFixCase {
  const char* Description;
  const char* Finding;
  const char* Argument;
  std::optional<std::vector<TCommand>> Expected;
};

// The refused rows cover a module outside the kit's list, arguments starting with a dash, the root
// group, a blank inside a name, a missing colon between group and user, and findings that have no
// root fix.
const TFixCase kFixCases[] = {
    {"a missing driver loads the chip's module", "no-driver", "ch341", std::vector<TCommand>{{"modprobe", "ch341"}}},
    {"only modules of the kit's chips are loaded", "no-driver", "evil", std::nullopt},
    {"an option is no module", "no-driver", "-r", std::nullopt},
    {"a port the user may not open adds the user to its group", "no-permission", "dialout:ana",
     std::vector<TCommand>{{"usermod", "-aG", "dialout", "ana"}}},
    {"never the root group", "no-permission", "root:ana", std::nullopt},
    {"a group name with a blank is refused", "no-permission", "dial out:ana", std::nullopt},
    {"a user name that is an option is refused", "no-permission", "dialout:-o", std::nullopt},
    {"no separator, no fix", "no-permission", "dialout", std::nullopt},
    {"ModemManager is answered by udev reloading the package's rule", "modemmanager", "",
     std::vector<TCommand>{{"udevadm", "control", "--reload-rules"},
                           {"udevadm", "trigger", "--action=add", "--subsystem-match=tty"}}},
    {"a held port has no root fix", "held", "", std::nullopt},
    {"nor has a missing board", "no-board", "", std::nullopt},
    {"an unknown finding has none", "reboot", "", std::nullopt},
};

TEST(Advice, RootFixAcceptsOnlyWhatTheFindingCanNeed) {
  for (const TFixCase& row : kFixCases) {
    SCOPED_TRACE(row.Description);
    EXPECT_EQ(driver::RootFix(row.Finding, row.Argument), row.Expected);
  }
}

TEST(Advice, BrlttysRuleIsSwitchedOffAndItsServiceStopped) {
  const auto fix = driver::RootFix("brltty", "");
  ASSERT_TRUE(fix);
  // Only the first command is pinned, so the rule link must come first, while the service stop may
  // stand anywhere in the list.
  EXPECT_EQ(fix->front(), (TCommand{"ln", "-sf", "/dev/null", "/etc/udev/rules.d/85-brltty.rules"}));
  EXPECT_NE(std::find(fix->begin(), fix->end(), TCommand{"systemctl", "stop", "brltty-udev.service", "brltty.service"}),
            fix->end());
}

// What the teacher is told carries the argument the root fix is run with, so the two agree.
TEST(Advice, TheFixArgumentOfEveryFixableFindingIsAccepted) {
  // One report with every field the fixable findings can draw on; only Finding changes per pass,
  // so each finding sees the same chip, module, port and group.
  driver::TBoardReport report;
  report.Chip = "CP210x";
  report.UsbId = "10c4:ea60";
  report.Module = "cp210x";
  report.Port = "/dev/ttyUSB0";
  report.Group = "dialout";
  for (driver::TFinding finding : {driver::TFinding::NoDriver, driver::TFinding::ClaimedByBrltty,
                                   driver::TFinding::WatchedByModemManager, driver::TFinding::NoPermission}) {
    report.Finding = finding;
    SCOPED_TRACE(driver::FindingName(finding));
    const driver::TAdvice advice = driver::AdviceFor(report, "ana");
    EXPECT_TRUE(advice.HasRootFix);
    // The finding's name comes from FindingName, so the spelling RootFix accepts is checked
    // against the real one rather than a hand-written copy.
    EXPECT_TRUE(driver::RootFix(driver::FindingName(finding), advice.FixArgument));
    EXPECT_FALSE(advice.Student.empty());
  }
}

// The Korean advice says the same thing: the same fix, the commands spelled as the system takes them,
// the student's words in Hangul.
TEST(Advice, KoreanAdviceKeepsTheFixAndTheCommands) {
  driver::TBoardReport report;
  report.Chip = "CH340";
  report.UsbId = "1a86:7523";
  report.Module = "ch341";
  report.Port = "/dev/ttyUSB0";
  report.Group = "dialout";
  report.Holder = "screen";
  report.HolderPid = 4242;
  struct TRow {
    driver::TFinding Finding;
    const char* Command;  // a part of the teacher's text that must survive translation
  };
  // Each fragment is searched in both teacher texts, so it must appear verbatim in both languages;
  // the ModemManager row has no closing backtick, so more may follow the reload command.
  const TRow rows[] = {
      {driver::TFinding::NoBoard, "`lsusb`"},
      {driver::TFinding::NoDriver, "`modprobe ch341`"},
      {driver::TFinding::ClaimedByBrltty, "`apt remove brltty`"},
      {driver::TFinding::WatchedByModemManager, "`udevadm control --reload-rules"},
      {driver::TFinding::NoPermission, "`usermod -aG dialout ana`"},
      {driver::TFinding::HeldByProgram, "4242"},
      {driver::TFinding::Ready, "/dev/ttyUSB0"},
  };
  for (const TRow& row : rows) {
    report.Finding = row.Finding;
    SCOPED_TRACE(driver::FindingName(row.Finding));
    const driver::TAdvice english = driver::AdviceFor(report, "ana");
    const driver::TAdvice korean = driver::AdviceFor(report, "ana", driver::AdviceLanguage("Korean"));
    EXPECT_EQ(korean.HasRootFix, english.HasRootFix);
    EXPECT_EQ(korean.FixArgument, english.FixArgument);
    EXPECT_NE(korean.Teacher.find(row.Command), std::string::npos) << korean.Teacher;
    EXPECT_NE(english.Teacher.find(row.Command), std::string::npos) << english.Teacher;
    // Hangul syllables are three bytes starting 0xEA..0xED in UTF-8.
    EXPECT_TRUE(std::any_of(korean.Student.begin(), korean.Student.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0xEA && static_cast<unsigned char>(c) <= 0xED; }))
        << korean.Student;
    // Different student texts show the Korean advice is not just the English text returned again.
    EXPECT_NE(korean.Student, english.Student);
  }
  // Names other than Korean, Auto among them, map to English.
  EXPECT_EQ(driver::AdviceLanguage("English"), driver::TAdviceLanguage::English);
  EXPECT_EQ(driver::AdviceLanguage("Auto"), driver::TAdviceLanguage::English);
}

}  // namespace
