#pragma once

// The USB ids of the boards the kit supports: the USB-serial bridges ESP32 boards carry and the
// native USB of the ESP32-S2/S3. The udev rule the package installs lists the same ids.
// Threading: constant data, any thread.

#include <optional>
#include <string>

namespace driver {

struct TBoardId {
  const char* Vendor;   // four lower-case hex digits, as sysfs writes idVendor
  const char* Product;  // likewise idProduct
  const char* Chip;     // the name a teacher finds printed on the board
  const char* Module;   // the kernel module that makes a serial port of it
};

inline constexpr TBoardId kBoardIds[] = {
    {"10c4", "ea60", "CP210x", "cp210x"},        {"1a86", "7523", "CH340", "ch341"},
    {"1a86", "55d4", "CH9102", "cdc_acm"},       {"1a86", "55d3", "CH343", "cdc_acm"},
    {"0403", "6001", "FTDI FT232R", "ftdi_sio"}, {"0403", "6015", "FTDI FT231X", "ftdi_sio"},
    {"303a", "1001", "ESP32-S2/S3 USB", "cdc_acm"}, {"303a", "4001", "ESP32-S2/S3 USB", "cdc_acm"},
};

// The entry for a vendor and product id as sysfs writes them (case is ignored).
std::optional<TBoardId> FindBoardId(const std::string& AVendor, const std::string& AProduct);

}  // namespace driver
