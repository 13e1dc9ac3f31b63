#pragma once

// The board doctor: why a plugged-in board does not open, found from the system's own records.
// It looks, in this order, for a board by its USB ids, a kernel driver bound to it, brltty having
// taken it, ModemManager watching it, the user's right to open its port, and another program
// holding the port open; the first thing wrong is the finding. It only reads files, so a fake
// sysfs tree, /dev folder and process table stand in for the system's in tests.
// Threading: stateless, any thread.

#include <string>
#include <vector>

#include "driver/doctor/PortAccess.h"

namespace driver {

// Where the system keeps what the doctor reads.
struct TSystemRoots {
  std::string Sys = "/sys";
  std::string Dev = "/dev";
  std::string Proc = "/proc";
  std::string UdevData = "/run/udev/data";
};

enum class TFinding {
  NoBoard,              // no USB device with a known id
  NoDriver,             // no kernel driver made a serial port of it
  ClaimedByBrltty,      // brltty took the USB interface away from the serial driver
  WatchedByModemManager,// ModemManager runs and udev did not tell it to leave the port alone
  NoPermission,         // the user may not open the port
  HeldByProgram,        // another program has the port open
  Ready,                // nothing in the way
};

struct TBoardReport {
  TFinding Finding = TFinding::NoBoard;
  std::string Chip;    // "CP210x"
  std::string UsbId;   // "10c4:ea60"
  std::string Module;  // the kernel module the chip needs
  std::string Port;    // the node, "/dev/ttyUSB0"
  std::string Group;   // the port's group, by name when the system knows it
  std::string Holder;  // the program holding the port, and its process id
  int HolderPid = 0;
};

// One report per board found, in the order of the USB device names; a single NoBoard report when
// there is none.
std::vector<TBoardReport> Examine(const TSystemRoots& ARoots, const TUser& AUser);

// The finding's name as the fix step and the tests spell it ("no-driver").
const char* FindingName(TFinding AFinding);

}  // namespace driver
