/*
 * Examines each plugged-in USB board by reading files under the Sys, Proc, Dev and UdevData roots.
 * Examine reads the process list once and walks the USB devices. It keeps those whose vendor and
 * product ids FindBoardId recognises and hands each to ExamineBoard. ExamineBoard runs a fixed
 * chain of checks and returns at the first one that fails: bound driver, brltty claim, serial
 * port, ModemManager mark, device node, permission, another process holding the port. A board that
 * passes every check is Ready.
 */
#include "BoardDoctor.h"

#include <grp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "driver/doctor/BoardIds.h"

namespace fs = std::filesystem;

namespace driver {

namespace {

// A missing or unreadable file gives an empty string. Trailing carriage returns and spaces are
// cut, so values read from sysfs compare equal to the bare text.
std::string FirstLine(const fs::path& AFile) {
  std::ifstream in(AFile);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// Errors end the listing quietly with whatever was read so far. Sorting makes the first match
// deterministic, e.g. ttyUSB0 before ttyUSB1.
std::vector<fs::path> Entries(const fs::path& AFolder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator it(AFolder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The serial port a USB interface carries: usb-serial drivers put "ttyUSB0/" in the interface's
// folder, cdc_acm puts "tty/ttyACM0/". The device number comes from the tty class folder's "dev".
struct TPort {
  std::string Name;
  std::string Number;  // "188:0"
};

// The first sorted entry starting with "tty" decides. For "tty", the code looks one folder deeper
// and takes its first entry, skipping an empty folder. Any other name, such as "ttyUSB0", reads
// its number from ttyUSB0/tty/ttyUSB0/dev.
std::optional<TPort> PortOf(const fs::path& AInterface) {
  for (const fs::path& entry : Entries(AInterface)) {
    const std::string name = entry.filename().string();
    if (name.rfind("tty", 0) != 0) continue;
    if (name == "tty") {
      for (const fs::path& acm : Entries(entry)) return TPort{acm.filename().string(), FirstLine(acm / "dev")};
      continue;
    }
    return TPort{name, FirstLine(entry / "tty" / name / "dev")};
  }
  return std::nullopt;
}

// Running processes by their command name, with their ids.
struct TProcess {
  int Pid;
  std::string Name;
  fs::path Folder;
};

std::vector<TProcess> Processes(const std::string& AProc) {
  std::vector<TProcess> processes;
  for (const fs::path& entry : Entries(AProc)) {
    const std::string name = entry.filename().string();
    // Only all-digit entries are processes, so "self" and the other files in the Proc root are
    // skipped.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    processes.push_back({std::stoi(name), FirstLine(entry / "comm"), entry});
  }
  return processes;
}

bool Running(const std::vector<TProcess>& AProcesses, const std::string& AName) {
  return std::any_of(AProcesses.begin(), AProcesses.end(), [&](const TProcess& p) { return p.Name == AName; });
}

// Looks for the exact line "E:" + AProperty in the file "c" + ANumber, e.g. "c188:0"; a missing
// file counts as not said.
bool UdevSays(const std::string& AUdevData, const std::string& ANumber, const std::string& AProperty) {
  std::ifstream in(fs::path(AUdevData) / ("c" + ANumber));
  for (std::string line; std::getline(in, line);) {
    if (line == "E:" + AProperty) return true;
  }
  return false;
}

std::string GroupName(gid_t AGroup) {
  if (const group* entry = ::getgrgid(AGroup)) return entry->gr_name;
  return std::to_string(AGroup);
}

TBoardReport ExamineBoard(const fs::path& ADevice, const TBoardId& AId, const TSystemRoots& ARoots,
                          const TUser& AUser, const std::vector<TProcess>& AProcesses) {
  TBoardReport report;
  report.Chip = AId.Chip;
  report.UsbId = std::string(AId.Vendor) + ":" + AId.Product;
  report.Module = AId.Module;

  // The interfaces are the device's sub-folders named "<device>:<configuration>.<interface>".
  const std::string prefix = ADevice.filename().string() + ":";
  std::vector<std::string> drivers;
  std::optional<TPort> port;
  for (const fs::path& entry : Entries(ADevice)) {
    // For device "1-2", only entries like "1-2:1.0" pass, not attribute files or child devices
    // such as "1-2.3".
    if (entry.filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code error;
    const fs::path bound = fs::read_symlink(entry / "driver", error);
    if (!error) drivers.push_back(bound.filename().string());
    // The first interface with a port wins; drivers are still collected from all interfaces.
    if (!port) port = PortOf(entry);
  }
  if (drivers.empty()) {
    report.Finding = TFinding::NoDriver;
    return report;
  }
  // brltty takes the interface through usbfs, which unbinds the serial driver and its port.
  if (!port && std::find(drivers.begin(), drivers.end(), "usbfs") != drivers.end() && Running(AProcesses, "brltty")) {
    report.Finding = TFinding::ClaimedByBrltty;
    return report;
  }
  if (!port) {
    report.Finding = TFinding::NoDriver;
    return report;
  }
  report.Port = (fs::path(ARoots.Dev) / port->Name).string();
  // A running ModemManager counts against the board unless udev's record for the port's device
  // number carries the ignore mark.
  if (Running(AProcesses, "ModemManager") && !UdevSays(ARoots.UdevData, port->Number, "ID_MM_DEVICE_IGNORE=1")) {
    report.Finding = TFinding::WatchedByModemManager;
    return report;
  }
  TNodeFacts facts;
  if (!ReadNodeFacts(report.Port, facts)) {
    // udev has not made the node (yet): to the user that is a port the system does not offer.
    report.Finding = TFinding::NoDriver;
    return report;
  }
  // Filled before the permission check so the NoPermission advice can name the group.
  report.Group = GroupName(facts.Group);
  if (!MayReadAndWrite(facts, AUser)) {
    report.Finding = TFinding::NoPermission;
    return report;
  }
  // Only the processes whose descriptors this user may read are seen; as root, every one.
  for (const TProcess& process : AProcesses) {
    for (const fs::path& fd : Entries(process.Folder / "fd")) {
      std::error_code error;
      // Descriptors that cannot be read are skipped; the first process found holding the port is
      // reported.
      if (fs::read_symlink(fd, error) == fs::path(report.Port) && !error) {
        report.Finding = TFinding::HeldByProgram;
        report.Holder = process.Name;
        report.HolderPid = process.Pid;
        return report;
      }
    }
  }
  report.Finding = TFinding::Ready;
  return report;
}

}  // namespace

std::vector<TBoardReport> Examine(const TSystemRoots& ARoots, const TUser& AUser) {
  std::vector<TBoardReport> reports;
  const std::vector<TProcess> processes = Processes(ARoots.Proc);
  for (const fs::path& device : Entries(fs::path(ARoots.Sys) / "bus" / "usb" / "devices")) {
    const std::optional<TBoardId> id = FindBoardId(FirstLine(device / "idVendor"), FirstLine(device / "idProduct"));
    if (id) reports.push_back(ExamineBoard(device, *id, ARoots, AUser, processes));
  }
  // With no recognised board the list holds one default report, so callers always get at least one
  // entry.
  if (reports.empty()) reports.push_back(TBoardReport{});
  return reports;
}

// These strings go through pkexec as the --apply argument and RootFix matches them again, so both
// sides must keep the same spelling.
const char* FindingName(TFinding AFinding) {
  switch (AFinding) {
    case TFinding::NoBoard: return "no-board";
    case TFinding::NoDriver: return "no-driver";
    case TFinding::ClaimedByBrltty: return "brltty";
    case TFinding::WatchedByModemManager: return "modemmanager";
    case TFinding::NoPermission: return "no-permission";
    case TFinding::HeldByProgram: return "held";
    case TFinding::Ready: return "ready";
  }
  return "";
}

}  // namespace driver
