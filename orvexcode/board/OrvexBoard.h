#pragma once

// Finds the serial port of the board's USB-to-serial bridge, and starts the bridge's driver
// installer. A CP210x bridge wins over a CH340 bridge wherever each is listed; among bridges of one
// kind the first listed wins.
// Threading: main thread; GetPort reads sysfs and blocks only briefly.

#include <string>
#include <vector>

namespace board {

class TOrvexBoard {
 public:
  static TOrvexBoard& Obj();

  // The device path of the first bridge found (for example "/dev/ttyUSB0"), or an empty text. The
  // path keeps its letter case, since device paths are case-sensitive. Traces the port list, and
  // why the port cannot be opened when the user lacks the permission.
  std::string GetPort();

  // The matching rules over "Caption=..." lines: first the first line whose caption begins with
  // "Silicon Labs CP210x", else the first whose caption contains "CH340"; the port is the text
  // between the line's first "(" and the next ")", so a matching line without one gives an empty
  // result and ends the search.
  static std::string FindBridgePort(const std::vector<std::string>& ALines);

  // Starts the board doctor (the driver program) from the program folder without waiting, then
  // records that the driver has been installed, whether or not the doctor ran.
  void InstallDriver();
  // Opens the program folder's installers folder.
  void OpenDriverFolder();

  // Where sysfs is mounted; tests point it at a tree of their own.
  const std::string& SysfsRoot() const { return FSysfsRoot; }
  void SetSysfsRoot(const std::string& ARoot) { FSysfsRoot = ARoot; }

 private:
  TOrvexBoard() = default;
  std::string FSysfsRoot = "/sys";
};

}  // namespace board
