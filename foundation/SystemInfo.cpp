/*
 * Answers questions about the host through POSIX calls: the host name, the effective user's login
 * name, the first non-loopback link-layer address and the machine type that uname reports.
 */
#include "SystemInfo.h"

#include <cstdio>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace foundation {

std::string ComputerName() {
  char name[256] = {};
  // The zeroed buffer and the size minus one keep a terminating NUL even when a long name is
  // truncated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string UserName() {
  if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name && *entry->pw_name) return entry->pw_name;
  return "Unknown";
}

std::string MacAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  std::string result;
  for (ifaddrs* entry = list; entry && result.empty(); entry = entry->ifa_next) {
    // AF_PACKET entries carry link-layer addresses, and the loop stops as soon as result is
    // filled.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    // Only six-byte addresses qualify, so text needs twelve digits plus the NUL.
    if (link->sll_halen != 6) continue;
    char text[13];
    std::snprintf(text, sizeof text, "%.2x%.2x%.2x%.2x%.2x%.2x", link->sll_addr[0], link->sll_addr[1],
                  link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
    result = text;
  }
  ::freeifaddrs(list);
  return result;
}

bool Is64BitWindows() {
  utsname name{};
  if (::uname(&name) != 0) return false;
  // A machine name outside this list gives false.
  const std::string machine = name.machine;
  return machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" || machine == "s390x" ||
         machine == "riscv64";
}

}  // namespace foundation
