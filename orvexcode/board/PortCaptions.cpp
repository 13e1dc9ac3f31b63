#include "PortCaptions.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/TextUtils.h"

namespace board {

namespace fs = std::filesystem;

namespace {

struct TKnownBridge {
  const char* VendorId;
  const char* ProductId;
  const char* Caption;
};

constexpr TKnownBridge kKnownBridges[] = {
    {"10c4", "ea60", "Silicon Labs CP210x USB to UART Bridge"},
    {"1a86", "7523", "USB-SERIAL CH340"},
    {"1a86", "5523", "USB-SERIAL CH340"},
    {"1a86", "55d4", "USB-SERIAL CH340"},
    {"1a86", "7522", "USB-SERIAL CH340"},
};

std::string ReadAttribute(const fs::path& AFile) {
  std::ifstream file(AFile);
  std::string line;
  std::getline(file, line);
  return foundation::Trim(line);
}

// A device string as a caption may carry it: no parentheses (they delimit the port name), no
// control characters (a line end would start a line of its own), valid UTF-8.
std::string CleanDeviceString(const std::string& AText) {
  std::string clean;
  for (const char c : foundation::SanitizeUtf8(AText)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '(' || c == ')' || byte < 0x20 || byte == 0x7f) continue;
    clean += c;
  }
  return foundation::Trim(clean);
}

// The USB device a tty belongs to is the nearest ancestor of its device folder that has vendor and
// product ids (for a USB serial converter the tty hangs below the interface, which hangs below it).
std::optional<fs::path> UsbDeviceOf(const fs::path& ADevice, const fs::path& ARoot) {
  for (fs::path folder = ADevice; folder.has_relative_path() && folder != ARoot; folder = folder.parent_path()) {
    std::error_code error;
    if (fs::exists(folder / "idVendor", error) && fs::exists(folder / "idProduct", error)) return folder;
    if (folder.parent_path() == folder) break;
  }
  return std::nullopt;
}

std::string CaptionOf(const fs::path& ADevice, const fs::path& ARoot) {
  const auto usb = UsbDeviceOf(ADevice, ARoot);
  if (!usb) return "Communications Port";
  const std::string vendor = foundation::LowerCase(ReadAttribute(*usb / "idVendor"));
  const std::string product = foundation::LowerCase(ReadAttribute(*usb / "idProduct"));
  for (const auto& bridge : kKnownBridges) {
    if (vendor == bridge.VendorId && product == bridge.ProductId) return bridge.Caption;
  }
  // The fixed beginning keeps a device's own strings from posing as a bridge's caption.
  std::string strings = CleanDeviceString(ReadAttribute(*usb / "manufacturer"));
  const std::string name = CleanDeviceString(ReadAttribute(*usb / "product"));
  if (!name.empty()) strings += (strings.empty() ? "" : " ") + name;
  return strings.empty() ? "USB Serial Device" : "USB Serial Device: " + strings;
}

// Names compare by their text, then by their trailing number as a number.
bool NaturalLess(const std::string& A, const std::string& B) {
  auto split = [](const std::string& AName) {
    size_t digits = AName.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(AName[digits - 1]))) --digits;
    const std::string number = AName.substr(digits);
    return std::make_pair(AName.substr(0, digits), number.empty() ? -1LL : std::stoll(number.substr(0, 18)));
  };
  return split(A) < split(B);
}

}  // namespace

std::vector<std::string> SerialPortCaptions(const std::string& ASysfsRoot) {
  std::error_code error;
  const fs::path root = fs::canonical(ASysfsRoot, error);
  if (error) return {};
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root / "class" / "tty", error)) {
    std::error_code entryError;
    if (fs::exists(entry.path() / "device", entryError)) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end(), NaturalLess);

  std::vector<std::string> captions;
  for (const auto& name : names) {
    const fs::path device = fs::canonical(root / "class" / "tty" / name / "device", error);
    if (error) continue;
    // The standard 8250 driver registers placeholder ports whether or not hardware is present;
    // ports that exist hang below a bus device instead.
    if (device.filename() == "serial8250") continue;
    captions.push_back("Caption=" + CaptionOf(device, root) + " (/dev/" + name + ")");
  }
  return captions;
}

}  // namespace board
