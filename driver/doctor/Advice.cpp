/*
 * Turns a board report into two messages, in English or Korean: plain words for the student and
 * commands for the teacher. It also marks which findings a root command can fix. AdviceFor fills
 * FixArgument, the one value the root side needs. RootFix, run as root, takes only the finding's
 * name and that argument, checks the argument again and rebuilds the command list itself.
 * FindingName gives both sides the same spelling, while PlainName and KnownModule limit what may
 * reach modprobe and usermod.
 */
#include "Advice.h"

#include <algorithm>

#include "driver/doctor/BoardIds.h"

namespace driver {

namespace {

// Names as useradd and groupadd accept them by default.
bool PlainName(const std::string& AName) {
  // Up to 32 characters; a leading '-' is refused because usermod would read it as an option.
  if (AName.empty() || AName.size() > 32 || AName[0] == '-') return false;
  // Only ASCII letters, digits, '_', '-' and '.' are allowed, so "staff;x", "a b" or a name
  // holding ':' fails.
  return std::all_of(AName.begin(), AName.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

// True only for the Module of a kBoardIds entry, so modprobe never gets a module outside that
// table.
bool KnownModule(const std::string& AModule) {
  return std::any_of(std::begin(kBoardIds), std::end(kBoardIds), [&](const TBoardId& id) { return AModule == id.Module; });
}

}  // namespace

// Exact match only: "korean" or "ko" gives English.
TAdviceLanguage AdviceLanguage(const std::string& ALanguage) {
  return ALanguage == "Korean" ? TAdviceLanguage::Korean : TAdviceLanguage::English;
}

// Builds the board and port phrases once, then fills both texts for the finding. FixArgument is
// set only for NoDriver and NoPermission. HasRootFix is set for NoDriver, ClaimedByBrltty and
// WatchedByModemManager, and for NoPermission when both names pass PlainName.
TAdvice AdviceFor(const TBoardReport& AReport, const std::string& AUserName, TAdviceLanguage ALanguage) {
  TAdvice advice;
  const bool ko = ALanguage == TAdviceLanguage::Korean;
  // Korean particles follow "보드", whatever the brackets hold.
  const std::string board = ko ? "보드(" + AReport.Chip + ", USB " + AReport.UsbId + ")"
                               : AReport.Chip + " board (USB " + AReport.UsbId + ")";
  const std::string port = ko ? "포트(" + AReport.Port + ")" : "port " + AReport.Port;
  switch (AReport.Finding) {
    case TFinding::NoBoard:
      advice.Student = ko ? "컴퓨터가 보드를 찾지 못했어요. 데이터를 주고받는 USB 케이블로 보드를 연결하거나, 다른 케이블이나 다른 USB 구멍에 꽂아 보세요."
                          : "The computer does not see a board. Plug it in with a USB cable that carries data, or try another cable and socket.";
      advice.Teacher = ko ? "지원하는 USB 변환 칩의 ID를 가진 장치가 없습니다. 충전 전용 케이블이 흔한 원인입니다. "
                            "`lsusb`로 컴퓨터가 인식한 장치를 볼 수 있습니다."
                          : "No USB device with the id of a supported bridge is present. Charge-only cables are the usual cause; "
                            "`lsusb` lists what the computer sees.";
      break;
    case TFinding::NoDriver:
      advice.Student = ko ? "컴퓨터가 " + board + "를 찾았지만 아직 연결할 포트를 만들지 못했어요."
                          : "The computer sees the " + board + " but has not made a port for it yet.";
      advice.Teacher = ko ? "커널 드라이버가 " + board + "의 시리얼 포트를 만들지 않았습니다. 모듈을 불러오세요: `modprobe " +
                                AReport.Module + "`. 그다음 보드를 뽑았다가 다시 꽂으세요."
                          : "No kernel driver made a serial port of the " + board + ". Load the module: `modprobe " +
                                AReport.Module + "`, then unplug and plug the board in again.";
      // The module goes back to RootFix, which loads it only if KnownModule accepts it.
      advice.FixArgument = AReport.Module;
      advice.HasRootFix = true;
      break;
    case TFinding::ClaimedByBrltty:
      advice.Student = ko ? "다른 프로그램(점자 디스플레이 서비스)이 " + board + "를 가져갔어요."
                          : "Another program (the braille display service) took the " + board + " away.";
      advice.Teacher = ko ? "brltty가 USB 인터페이스를 차지해서 시리얼 포트가 사라졌습니다. 점자 디스플레이를 쓰지 않으면 "
                            "`apt remove brltty`, 계속 쓴다면 brltty의 USB 규칙을 끄세요: "
                            "`ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && udevadm control --reload-rules`. "
                            "`brltty-udev.service`를 멈춘 뒤 보드를 다시 꽂으세요."
                          : "brltty claimed the USB interface, which removes the serial port. If nobody uses a braille display: "
                            "`apt remove brltty`; to keep it, switch off its USB rule: "
                            "`ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && udevadm control --reload-rules`, "
                            "stop `brltty-udev.service`, then plug the board in again.";
      advice.HasRootFix = true;
      break;
    case TFinding::WatchedByModemManager:
      advice.Student = ko ? "모뎀 프로그램이 보드의 " + port + "를 살펴보고 있어서 연결을 방해할 수 있어요."
                          : "A modem program is looking at the board's " + port + " and may disturb it.";
      advice.Teacher = ko ? "ModemManager가 실행 중인데 udev가 " + AReport.Port +
                                "에 ID_MM_DEVICE_IGNORE 표시를 하지 않았습니다. orvexcode 패키지의 규칙이 이 표시를 합니다: "
                                "`udevadm control --reload-rules && udevadm trigger --subsystem-match=tty`로 규칙을 다시 읽거나 "
                                "패키지를 다시 설치하세요."
                          : "ModemManager runs and udev did not mark " + AReport.Port +
                                " with ID_MM_DEVICE_IGNORE. The orvexcode package's rule marks it: reload the rules with "
                                "`udevadm control --reload-rules && udevadm trigger --subsystem-match=tty`, or reinstall the package.";
      advice.HasRootFix = true;
      break;
    case TFinding::NoPermission:
      advice.Student = ko ? "아직 보드의 " + port + "를 열 수 있는 권한이 없어요. 선생님께 알려 주세요."
                          : "You are not allowed to open the board's " + port + " yet.";
      advice.Teacher = ko ? "사용자 " + AUserName + "은(는) " + AReport.Port + "(그룹 " + AReport.Group +
                                ")를 열 수 없습니다. 패키지의 udev 규칙은 화면 앞에 앉은 사용자에게 권한을 줍니다. 다른 방식으로 로그인한 "
                                "사용자는 그룹에 추가하세요: `usermod -aG " + AReport.Group + " " + AUserName +
                                "`. 그다음 로그아웃했다가 다시 로그인하세요."
                          : "The user " + AUserName + " may not open " + AReport.Port + " (group " + AReport.Group +
                                "). The package's udev rule gives the user at the screen access; for other logins add the user to the group: "
                                "`usermod -aG " + AReport.Group + " " + AUserName + "`, then log out and in again.";
      // Group and user are joined by ':', e.g. "dialout:student", which RootFix splits at the
      // first colon.
      advice.FixArgument = AReport.Group + ":" + AUserName;
      // The same PlainName test RootFix applies to both names.
      advice.HasRootFix = PlainName(AReport.Group) && PlainName(AUserName);
      break;
    case TFinding::HeldByProgram:
      advice.Student = ko ? "다른 프로그램(" + AReport.Holder + ")이 보드의 포트를 쓰고 있어요. 그 프로그램을 닫고 다시 해 보세요."
                          : "The program " + AReport.Holder + " is using the board's port. Close it and try again.";
      advice.Teacher = ko ? AReport.Holder + "(프로세스 " + std::to_string(AReport.HolderPid) + ")이(가) " + AReport.Port +
                                "를 열어 두고 있습니다. 보드와는 한 번에 한 프로그램만 통신할 수 있습니다."
                          : AReport.Holder + " (process " + std::to_string(AReport.HolderPid) + ") holds " + AReport.Port +
                                " open; only one program can talk to the board at a time.";
      // No root fix: only closing the holding program helps.
      break;
    case TFinding::Ready:
      advice.Student = ko ? board + "가 준비되었어요. " + port + "에 연결할 수 있어요."
                          : "The " + board + " is ready on " + AReport.Port + ".";
      advice.Teacher = ko ? "막는 것이 없습니다. OrvexCode가 " + AReport.Port + "에 연결할 수 있습니다."
                          : "Nothing is in the way: OrvexCode can connect to " + AReport.Port + ".";
      break;
  }
  return advice;
}

// Compares AFinding with FindingName's strings and builds each command list here. The caller
// supplies no command text, only the argument, which is checked first wherever one is used.
std::optional<std::vector<TCommand>> RootFix(const std::string& AFinding, const std::string& AArgument) {
  if (AFinding == FindingName(TFinding::NoDriver)) {
    if (!KnownModule(AArgument)) return std::nullopt;
    return std::vector<TCommand>{{"modprobe", AArgument}};
  }
  if (AFinding == FindingName(TFinding::ClaimedByBrltty)) {
    // In order: point brltty's udev rule at /dev/null (-f replaces an existing file), reload the
    // rules so the masked one is dropped, stop the brltty services, then replay USB add events so
    // the devices are matched again without that rule.
    return std::vector<TCommand>{{"ln", "-sf", "/dev/null", "/etc/udev/rules.d/85-brltty.rules"},
                                 {"udevadm", "control", "--reload-rules"},
                                 {"systemctl", "stop", "brltty-udev.service", "brltty.service"},
                                 {"udevadm", "trigger", "--action=add", "--subsystem-match=usb"}};
  }
  if (AFinding == FindingName(TFinding::WatchedByModemManager)) {
    // Reloads the rules, then replays tty add events so existing ports are processed again under
    // the current rules.
    return std::vector<TCommand>{{"udevadm", "control", "--reload-rules"},
                                 {"udevadm", "trigger", "--action=add", "--subsystem-match=tty"}};
  }
  if (AFinding == FindingName(TFinding::NoPermission)) {
    // Splits at the first colon: "dialout:student" gives group "dialout" and user "student"; with
    // no colon there is nothing to run.
    const size_t colon = AArgument.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string group = AArgument.substr(0, colon), user = AArgument.substr(colon + 1);
    // Any further colon lands in the user part and fails PlainName; the group root is refused
    // outright.
    if (!PlainName(group) || !PlainName(user) || group == "root") return std::nullopt;
    return std::vector<TCommand>{{"usermod", "-aG", group, user}};
  }
  // Every other name, including the findings without a root fix, gets nothing.
  return std::nullopt;
}

}  // namespace driver
