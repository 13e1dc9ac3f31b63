#include "Advice.h"

#include <algorithm>

#include "driver/doctor/BoardIds.h"

namespace driver {

namespace {

// Names as useradd and groupadd accept them by default.
bool PlainName(const std::string& AName) {
  if (AName.empty() || AName.size() > 32 || AName[0] == '-') return false;
  return std::all_of(AName.begin(), AName.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

bool KnownModule(const std::string& AModule) {
  return std::any_of(std::begin(kBoardIds), std::end(kBoardIds), [&](const TBoardId& id) { return AModule == id.Module; });
}

}  // namespace

TAdvice AdviceFor(const TBoardReport& AReport, const std::string& AUserName) {
  TAdvice advice;
  const std::string board = AReport.Chip + " board (USB " + AReport.UsbId + ")";
  switch (AReport.Finding) {
    case TFinding::NoBoard:
      advice.Student = "The computer does not see a board. Plug it in with a USB cable that carries data, or try another cable and socket.";
      advice.Teacher = "No USB device with the id of a supported bridge is present. Charge-only cables are the usual cause; "
                       "`lsusb` lists what the computer sees.";
      break;
    case TFinding::NoDriver:
      advice.Student = "The computer sees the " + board + " but has not made a port for it yet.";
      advice.Teacher = "No kernel driver made a serial port of the " + board + ". Load the module: `modprobe " +
                       AReport.Module + "`, then unplug and plug the board in again.";
      advice.FixArgument = AReport.Module;
      advice.HasRootFix = true;
      break;
    case TFinding::ClaimedByBrltty:
      advice.Student = "Another program (the braille display service) took the " + board + " away.";
      advice.Teacher = "brltty claimed the USB interface, which removes the serial port. If nobody uses a braille display: "
                       "`apt remove brltty`; to keep it, switch off its USB rule: "
                       "`ln -s /dev/null /etc/udev/rules.d/85-brltty.rules && udevadm control --reload-rules`, "
                       "stop `brltty-udev.service`, then plug the board in again.";
      advice.HasRootFix = true;
      break;
    case TFinding::WatchedByModemManager:
      advice.Student = "A modem program is looking at the board's port " + AReport.Port + " and may disturb it.";
      advice.Teacher = "ModemManager runs and udev did not mark " + AReport.Port +
                       " with ID_MM_DEVICE_IGNORE. The orvexcode package's rule marks it: reload the rules with "
                       "`udevadm control --reload-rules && udevadm trigger --subsystem-match=tty`, or reinstall the package.";
      advice.HasRootFix = true;
      break;
    case TFinding::NoPermission:
      advice.Student = "You are not allowed to open the board's port " + AReport.Port + " yet.";
      advice.Teacher = "The user " + AUserName + " may not open " + AReport.Port + " (group " + AReport.Group +
                       "). The package's udev rule gives the user at the screen access; for other logins add the user to the group: "
                       "`usermod -aG " + AReport.Group + " " + AUserName + "`, then log out and in again.";
      advice.FixArgument = AReport.Group + ":" + AUserName;
      advice.HasRootFix = PlainName(AReport.Group) && PlainName(AUserName);
      break;
    case TFinding::HeldByProgram:
      advice.Student = "The program " + AReport.Holder + " is using the board's port. Close it and try again.";
      advice.Teacher = AReport.Holder + " (process " + std::to_string(AReport.HolderPid) + ") holds " + AReport.Port +
                       " open; only one program can talk to the board at a time.";
      break;
    case TFinding::Ready:
      advice.Student = "The " + board + " is ready on " + AReport.Port + ".";
      advice.Teacher = "Nothing is in the way: OrvexCode can connect to " + AReport.Port + ".";
      break;
  }
  return advice;
}

std::optional<std::vector<TCommand>> RootFix(const std::string& AFinding, const std::string& AArgument) {
  if (AFinding == FindingName(TFinding::NoDriver)) {
    if (!KnownModule(AArgument)) return std::nullopt;
    return std::vector<TCommand>{{"modprobe", AArgument}};
  }
  if (AFinding == FindingName(TFinding::ClaimedByBrltty)) {
    return std::vector<TCommand>{{"ln", "-sf", "/dev/null", "/etc/udev/rules.d/85-brltty.rules"},
                                 {"udevadm", "control", "--reload-rules"},
                                 {"systemctl", "stop", "brltty-udev.service", "brltty.service"},
                                 {"udevadm", "trigger", "--action=add", "--subsystem-match=usb"}};
  }
  if (AFinding == FindingName(TFinding::WatchedByModemManager)) {
    return std::vector<TCommand>{{"udevadm", "control", "--reload-rules"},
                                 {"udevadm", "trigger", "--action=add", "--subsystem-match=tty"}};
  }
  if (AFinding == FindingName(TFinding::NoPermission)) {
    const size_t colon = AArgument.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string group = AArgument.substr(0, colon), user = AArgument.substr(colon + 1);
    if (!PlainName(group) || !PlainName(user) || group == "root") return std::nullopt;
    return std::vector<TCommand>{{"usermod", "-aG", group, user}};
  }
  return std::nullopt;
}

}  // namespace driver
