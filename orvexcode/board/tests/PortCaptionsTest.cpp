/*
 * Checks SerialPortCaptions, which reads the tty class of a sysfs tree and gives one "Caption=...
 * (/dev/<tty>)" line per port it recognises, in natural name order.
 */
#include "orvexcode/board/PortCaptions.h"

#include <gtest/gtest.h>

#include "FakeSysfs.h"

using board::SerialPortCaptions;
using board::testing::TFakeSysfs;

namespace {

// Vendor 1a86, in either letter case, gives one caption for each product id here, whatever its
// strings; 10c4:ea60 gets another. Other USB ids get the generic caption plus any manufacturer and
// product text. The 8250 placeholder and device-less tty0 are left out, and ttyUSB10 sorts after
// ttyUSB6.
TEST(PortCaptions, CaptionsEveryPortWithADeviceInNaturalOrder) {
  TFakeSysfs sysfs("captions-mixed");
  sysfs.AddUsb("ttyUSB10", "10c4", "ea60", "Silicon Labs", "CP2102 USB to UART Bridge Controller");
  sysfs.AddUsb("ttyUSB2", "1a86", "7523");
  sysfs.AddUsb("ttyUSB3", "1a86", "5523");
  sysfs.AddUsb("ttyUSB4", "1a86", "55d4", "", "USB Single Serial");
  sysfs.AddUsb("ttyUSB5", "1A86", "7522");
  sysfs.AddUsb("ttyACM0", "2e8a", "0005", "Maker Co", "Pico Board", false);
  sysfs.AddUsb("ttyUSB6", "0403", "6001");
  sysfs.AddOther("ttyS0", "pnp0/00:01");
  sysfs.AddOther("ttyS1", "platform/serial8250");
  sysfs.AddVirtual("tty0");

  const std::vector<std::string> expected = {
      "Caption=USB Serial Device: Maker Co Pico Board (/dev/ttyACM0)",
      "Caption=Communications Port (/dev/ttyS0)",
      "Caption=USB-SERIAL CH340 (/dev/ttyUSB2)",
      "Caption=USB-SERIAL CH340 (/dev/ttyUSB3)",
      "Caption=USB-SERIAL CH340 (/dev/ttyUSB4)",
      "Caption=USB-SERIAL CH340 (/dev/ttyUSB5)",
      "Caption=USB Serial Device (/dev/ttyUSB6)",
      "Caption=Silicon Labs CP210x USB to UART Bridge (/dev/ttyUSB10)",
  };
  EXPECT_EQ(SerialPortCaptions(sysfs.Root()), expected);
}

// Parentheses and carriage returns are dropped from device strings, so the only port is the tty's
// own and the caption stays one line.
TEST(PortCaptions, DeviceStringsCannotForgeAPortNameOrALine) {
  TFakeSysfs sysfs("captions-forged");
  sysfs.AddUsb("ttyUSB0", "abcd", "0001", "Evil (/dev/sda)", "x\rCaption=Silicon Labs CP210x (/dev/sdb)");
  const auto captions = SerialPortCaptions(sysfs.Root());
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], "Caption=USB Serial Device: Evil /dev/sda xCaption=Silicon Labs CP210x /dev/sdb (/dev/ttyUSB0)");
}

TEST(PortCaptions, NoTreeGivesNoPorts) {
  EXPECT_TRUE(SerialPortCaptions("/nonexistent-sysfs-root").empty());
  TFakeSysfs sysfs("captions-empty");
  EXPECT_TRUE(SerialPortCaptions(sysfs.Root()).empty());
}

}  // namespace
