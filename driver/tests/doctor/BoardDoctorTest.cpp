/*
 * Drives Examine against a throwaway system made of files under the temporary folder: TFakeSystem
 * writes sysfs USB devices, /dev nodes, /proc entries and udev data records and points a
 * TSystemRoots at them. A table of cases each sets up one board and names the finding, port and
 * holder expected. Two further tests check the chip, module and group fields, and the order and
 * count of reports when several devices exist. The student is a made-up user, so only the modes,
 * groups and ACLs written here decide access.
 */
#include "driver/doctor/BoardDoctor.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

// A system made of files: sysfs's USB devices, /dev, /proc and udev's database under one folder.
class TFakeSystem {
 public:
  // The folder carries the process id so concurrent test processes do not share it; whatever an
  // earlier run left there is removed first.
  TFakeSystem() {
    FRoot = fs::temp_directory_path() / ("doctor-" + std::to_string(::getpid()));
    fs::remove_all(FRoot);
    Roots.Sys = (FRoot / "sys").string();
    Roots.Dev = (FRoot / "dev").string();
    Roots.Proc = (FRoot / "proc").string();
    Roots.UdevData = (FRoot / "udev").string();
    for (const std::string& folder : {Roots.Sys, Roots.Dev, Roots.Proc, Roots.UdevData}) fs::create_directories(folder);
    // The student owns nothing here; the nodes belong to whoever runs the test.
    Student.Name = "student";
    // One above the effective ids, so the student never owns the nodes, which belong to the test's
    // user, and starts in none of their groups.
    Student.Uid = ::geteuid() + 1;
    Student.Groups = {::getegid() + 1};
  }
  ~TFakeSystem() { fs::remove_all(FRoot); }

  // A USB device with one interface; ADriver empty leaves it unbound. AKind "usb-serial" gives the
  // interface ttyUSB<n>/tty/ttyUSB<n>/dev, "acm" gives tty/ttyACM<n>/dev, "" no port.
  void Usb(const std::string& AName, const std::string& AVendor, const std::string& AProduct,
           const std::string& ADriver, const std::string& AKind = "", const std::string& APort = "",
           const std::string& ANumber = "188:0") {
    const fs::path device = fs::path(Roots.Sys) / "bus/usb/devices" / AName;
    const fs::path interface = device / (AName + ":1.0");
    fs::create_directories(interface);
    Write(device / "idVendor", AVendor + "\n");
    Write(device / "idProduct", AProduct + "\n");
    // Only the link is made, not its target; the target's last component is the driver name, as in
    // the driver link sysfs gives a bound interface.
    if (!ADriver.empty()) fs::create_directory_symlink("../../../../bus/usb/drivers/" + ADriver, interface / "driver");
    if (AKind == "usb-serial") {
      fs::create_directories(interface / APort / "tty" / APort);
      // The dev file holds the number string that Udev names its record after, so a case ties a
      // port to its record by giving both the same ANumber.
      Write(interface / APort / "tty" / APort / "dev", ANumber + "\n");
    } else if (AKind == "acm") {
      fs::create_directories(interface / "tty" / APort);
      Write(interface / "tty" / APort / "dev", ANumber + "\n");
    }
  }
  fs::path Node(const std::string& AName, mode_t AMode) {
    const fs::path node = fs::path(Roots.Dev) / AName;
    Write(node, "");
    // Replace makes the mode exactly AMode, not whatever the umask left on the freshly written
    // file.
    fs::permissions(node, fs::perms(AMode), fs::perm_options::replace);
    return node;
  }
  void Process(int APid, const std::string& AName, const std::vector<std::string>& AOpen = {}) {
    const fs::path folder = fs::path(Roots.Proc) / std::to_string(APid);
    fs::create_directories(folder / "fd");
    Write(folder / "comm", AName + "\n");
    int fd = 3;
    // Descriptors start at 3, after the standard three, and each is a symlink to the opened path,
    // the shape of /proc/<pid>/fd entries.
    for (const std::string& target : AOpen) fs::create_symlink(target, folder / "fd" / std::to_string(fd++));
  }
  void Udev(const std::string& ANumber, const std::string& AText) { Write(fs::path(Roots.UdevData) / ("c" + ANumber), AText); }
  std::string Dev(const std::string& AName) const { return (fs::path(Roots.Dev) / AName).string(); }

  driver::TSystemRoots Roots;
  driver::TUser Student;

 private:
  static void Write(const fs::path& AFile, const std::string& AText) { std::ofstream(AFile) << AText; }
  fs::path FRoot;
};

// The name the report should give for the nodes' group, or the bare number when the group database
// has no entry.
std::string OwnGroupName() {
  const group* entry = ::getgrgid(::getegid());
  return entry ? entry->gr_name : std::to_string(::getegid());
}

// A failing assertion ends only this helper, so the case goes on without the ACL and the message
// says the folder's file system keeps none.
void SetAcl(const fs::path& ANode, const std::string& ABytes) {
  ASSERT_EQ(::setxattr(ANode.c_str(), "system.posix_acl_access", ABytes.data(), ABytes.size(), 0), 0)
      << "the test folder's file system keeps no ACLs";
}

struct TCase {
  const char* Description;
  std::function<void(TFakeSystem&)> Setup;
  driver::TFinding Expected;
  const char* Port;    // expected node name, "" for none
  const char* Holder;  // expected holder, "" for none
};

using driver::TFinding;

// Where sysfs shows a port but no /dev node exists, the finding is still NoDriver with the port
// named; usbfs as the driver counts as brltty's claim only while a process named brltty is listed.
const TCase kCases[] = {
    {"nothing on the bus", [](TFakeSystem&) {}, TFinding::NoBoard, "", ""},
    {"only a device of another kind (a mouse)",
     [](TFakeSystem& s) { s.Usb("1-2", "046d", "c077", "usbhid"); }, TFinding::NoBoard, "", ""},
    {"a CP210x that no driver took",
     [](TFakeSystem& s) { s.Usb("1-1", "10c4", "ea60", ""); }, TFinding::NoDriver, "", ""},
    {"a CH340 taken through usbfs while brltty runs",
     [](TFakeSystem& s) {
       s.Usb("1-1", "1a86", "7523", "usbfs");
       s.Process(812, "brltty");
     },
     TFinding::ClaimedByBrltty, "", ""},
    {"a CH340 on usbfs without brltty has no serial driver",
     [](TFakeSystem& s) { s.Usb("1-1", "1a86", "7523", "usbfs"); }, TFinding::NoDriver, "", ""},
    {"a bound driver whose port udev has not made yet",
     [](TFakeSystem& s) { s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0"); }, TFinding::NoDriver,
     "ttyUSB0", ""},
    {"ModemManager runs and the port lacks the ignore mark",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0666);
       s.Process(500, "ModemManager");
       // The record has other properties but no ignore mark, so ModemManager running decides the
       // finding.
       s.Udev("188:0", "E:ID_VENDOR_ID=10c4\nG:uaccess\n");
     },
     TFinding::WatchedByModemManager, "ttyUSB0", ""},
    {"ModemManager runs but udev marked the port to be ignored",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0666);
       s.Process(500, "ModemManager");
       s.Udev("188:0", "E:ID_VENDOR_ID=10c4\nE:ID_MM_DEVICE_IGNORE=1\n");
     },
     TFinding::Ready, "ttyUSB0", ""},
    {"the mark on another port does not count for this one",
     [](TFakeSystem& s) {
       // This port is 188:1 while the ignore mark sits in the record for 188:0, so the mark must
       // be matched to the port's own number.
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB1", "188:1");
       s.Node("ttyUSB1", 0666);
       s.Process(500, "ModemManager");
       s.Udev("188:0", "E:ID_MM_DEVICE_IGNORE=1\n");
     },
     TFinding::WatchedByModemManager, "ttyUSB1", ""},
    {"a port only its group may open, the student not in it",
     [](TFakeSystem& s) {
       s.Usb("1-1", "1a86", "7523", "ch341", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0660);
     },
     TFinding::NoPermission, "ttyUSB0", ""},
    {"the same port with the student in its group",
     [](TFakeSystem& s) {
       s.Usb("1-1", "1a86", "7523", "ch341", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0660);
       // Joining the nodes' group makes the 0660 group bits apply to the student.
       s.Student.Groups.push_back(::getegid());
     },
     TFinding::Ready, "ttyUSB0", ""},
    {"a group that may only read is not enough",
     [](TFakeSystem& s) {
       s.Usb("1-1", "1a86", "7523", "ch341", "usb-serial", "ttyUSB0");
       // 0646 lets other read and write but the group only read, and a member is held to the group
       // bits.
       s.Node("ttyUSB0", 0646);
       s.Student.Groups.push_back(::getegid());
     },
     TFinding::NoPermission, "ttyUSB0", ""},
    {"an ACL entry for the student, as uaccess gives the user at the seat",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       // A 0600 node grants the student nothing by mode; only the named-user entry gives read and
       // write.
       SetAcl(s.Node("ttyUSB0", 0600), driver::AclGranting({s.Student.Uid}, 0600));
     },
     TFinding::Ready, "ttyUSB0", ""},
    {"an ACL entry for someone else gives the student nothing",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       SetAcl(s.Node("ttyUSB0", 0600), driver::AclGranting({s.Student.Uid + 1}, 0600));
     },
     TFinding::NoPermission, "ttyUSB0", ""},
    {"another program holds the port open",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0666);
       // The second descriptor points at the port; the first, a terminal, shows a process may hold
       // other files as well.
       s.Process(4242, "screen", {"/dev/pts/3", s.Dev("ttyUSB0")});
     },
     TFinding::HeldByProgram, "ttyUSB0", "screen"},
    {"a program holding another port is no obstacle",
     [](TFakeSystem& s) {
       s.Usb("1-1", "10c4", "ea60", "cp210x", "usb-serial", "ttyUSB0");
       s.Node("ttyUSB0", 0666);
       s.Process(4242, "screen", {s.Dev("ttyUSB1")});
     },
     TFinding::Ready, "ttyUSB0", ""},
    {"a CH9102 served by cdc_acm as ttyACM0",
     [](TFakeSystem& s) {
       s.Usb("3-4", "1a86", "55d4", "cdc_acm", "acm", "ttyACM0", "166:0");
       s.Node("ttyACM0", 0666);
     },
     TFinding::Ready, "ttyACM0", ""},
    {"an ESP32-S3 on its own USB",
     [](TFakeSystem& s) {
       s.Usb("1-3", "303a", "1001", "cdc_acm", "acm", "ttyACM0", "166:0");
       s.Node("ttyACM0", 0666);
     },
     TFinding::Ready, "ttyACM0", ""},
};

TEST(BoardDoctor, FindsTheFirstThingInTheWay) {
  for (const TCase& row : kCases) {
    SCOPED_TRACE(row.Description);
    // Built inside the loop so no files of one row survive into the next.
    TFakeSystem system;
    row.Setup(system);
    const std::vector<driver::TBoardReport> reports = driver::Examine(system.Roots, system.Student);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(driver::FindingName(reports[0].Finding), std::string(driver::FindingName(row.Expected)));
    EXPECT_EQ(reports[0].Port, *row.Port ? system.Dev(row.Port) : "");
    EXPECT_EQ(reports[0].Holder, row.Holder);
  }
}

TEST(BoardDoctor, NamesTheChipItsModuleAndThePortsGroup) {
  TFakeSystem system;
  system.Usb("1-1", "1a86", "7523", "ch341", "usb-serial", "ttyUSB0");
  system.Node("ttyUSB0", 0660);
  const driver::TBoardReport report = driver::Examine(system.Roots, system.Student).at(0);
  EXPECT_EQ(report.Chip, "CH340");
  EXPECT_EQ(report.UsbId, "1a86:7523");
  EXPECT_EQ(report.Module, "ch341");
  EXPECT_EQ(report.Group, OwnGroupName());
}

TEST(BoardDoctor, ReportsEveryBoardInTheOrderOfTheirDevices) {
  TFakeSystem system;
  system.Usb("2-1", "10c4", "ea60", "");
  system.Usb("1-1", "0403", "6001", "ftdi_sio", "usb-serial", "ttyUSB0");
  system.Node("ttyUSB0", 0666);
  system.Usb("1-5", "046d", "c077", "usbhid");
  // Devices were created as 2-1, 1-1, 1-5, but reports follow the device names, so 1-1's FTDI
  // comes first; the mouse at 1-5 yields no report.
  const std::vector<driver::TBoardReport> reports = driver::Examine(system.Roots, system.Student);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].Finding, TFinding::Ready);
  EXPECT_EQ(reports[0].Chip, "FTDI FT232R");
  EXPECT_EQ(reports[1].Finding, TFinding::NoDriver);
  EXPECT_EQ(reports[1].Module, "cp210x");
}

}  // namespace
