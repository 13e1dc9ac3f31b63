#pragma once

// The serial ports of this machine as caption lines in the list form of the system's management
// command ("Caption=<what the port is> (<port name>)"), so that the board finder's caption rules
// apply unchanged. The ports come from sysfs: every /sys/class/tty/<name> that has a "device"
// entry, named by its device path (/dev/<name>, letter case kept: Linux paths are case-sensitive).
//
// Captions of the USB bridge chips the kit uses are fixed by vendor and product id, as a driver's
// caption would be: "Silicon Labs CP210x USB to UART Bridge" for 10c4:ea60 and "USB-SERIAL CH340"
// for the CH340 family (1a86:7523, 1a86:5523, 1a86:55d4, 1a86:7522). Other USB ports are
// "USB Serial Device", followed by ": " and the device's own manufacturer and product strings when
// it has them, stripped of parentheses and control characters so that a device can forge neither a
// bridge's caption, nor a port name, nor another line; other ports are "Communications Port".
// Threading: stateless, any thread.

#include <string>
#include <vector>

namespace board {

// One "Caption=..." line per port, ordered by name with numbers compared as numbers
// (ttyUSB2 before ttyUSB10). ASysfsRoot is normally "/sys". Empty when there is no tty class.
std::vector<std::string> SerialPortCaptions(const std::string& ASysfsRoot);

}  // namespace board
