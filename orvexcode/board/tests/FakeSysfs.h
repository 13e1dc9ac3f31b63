#pragma once

// A sysfs tree in a temporary folder, laid out as the kernel lays out its tty class: each
// class/tty/<name>/device links to the port's device folder, which for USB ports hangs below the
// interface and the USB device that carries the ids and strings.

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace board::testing {

class TFakeSysfs {
 public:
  explicit TFakeSysfs(const std::string& AName)
      : FRoot(std::filesystem::temp_directory_path() / (AName + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(FRoot);
    std::filesystem::create_directories(FRoot / "class" / "tty");
  }
  ~TFakeSysfs() { std::filesystem::remove_all(FRoot); }
  TFakeSysfs(const TFakeSysfs&) = delete;
  TFakeSysfs& operator=(const TFakeSysfs&) = delete;

  std::string Root() const { return FRoot.string(); }

  // A USB serial converter: the tty's device is a port folder below the interface (AUnderInterface
  // false puts the tty's device at the interface itself, as modem-class devices have it). Empty
  // strings leave the attribute out.
  void AddUsb(const std::string& ATty, const std::string& AVendor, const std::string& AProduct,
              const std::string& AManufacturerText = "", const std::string& AProductText = "",
              bool AUnderInterface = true) {
    const auto usb = FRoot / "devices" / "pci0000:00" / ("usb-" + ATty) / "1-1";
    const auto interface = usb / "1-1:1.0";
    const auto port = AUnderInterface ? interface / ATty : interface;
    std::filesystem::create_directories(port);
    Write(usb / "idVendor", AVendor);
    Write(usb / "idProduct", AProduct);
    if (!AManufacturerText.empty()) Write(usb / "manufacturer", AManufacturerText);
    if (!AProductText.empty()) Write(usb / "product", AProductText);
    Link(ATty, port);
  }

  // A port on another bus, for example "pnp0/00:01" or the 8250 placeholder "platform/serial8250".
  void AddOther(const std::string& ATty, const std::string& ADevice) {
    const auto device = FRoot / "devices" / ADevice;
    std::filesystem::create_directories(device);
    Link(ATty, device);
  }

  // A tty without a device, as virtual consoles are.
  void AddVirtual(const std::string& ATty) { std::filesystem::create_directories(FRoot / "class" / "tty" / ATty); }

 private:
  static void Write(const std::filesystem::path& AFile, const std::string& AText) { std::ofstream(AFile) << AText << "\n"; }

  void Link(const std::string& ATty, const std::filesystem::path& ADevice) {
    const auto entry = FRoot / "class" / "tty" / ATty;
    std::filesystem::create_directories(entry);
    std::filesystem::create_directory_symlink(std::filesystem::relative(ADevice, entry), entry / "device");
  }

  std::filesystem::path FRoot;
};

}  // namespace board::testing
