/*
 * Judges whether a given user may open a device node for reading and writing from what stat and
 * the POSIX access ACL attribute report, without opening the node. ReadNodeFacts gathers those
 * facts, MayReadAndWrite weighs them against a TUser, and AclGranting writes ACL bytes in the
 * layout ParseAcl reads.
 */
#include "PortAccess.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace driver {

namespace {

// The layout of system.posix_acl_access: a version word, then entries of tag, permissions, id.
constexpr uint32_t kAclVersion = 2;
enum : uint16_t { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };
constexpr unsigned kReadWrite = 6;

struct TAclEntry {
  uint16_t Tag;
  uint16_t Perm;
  uint32_t Id;
};

// Little-endian, as every machine the kit runs on stores it.
std::vector<TAclEntry> ParseAcl(const std::string& ABytes) {
  std::vector<TAclEntry> entries;
  uint32_t version = 0;
  // Too few bytes or a version other than 2 gives no entries, which MayReadAndWrite treats as no
  // ACL; a trailing piece under eight bytes is dropped.
  if (ABytes.size() < 4) return entries;
  std::memcpy(&version, ABytes.data(), 4);
  if (version != kAclVersion) return entries;
  for (size_t at = 4; at + 8 <= ABytes.size(); at += 8) {
    TAclEntry entry{};
    std::memcpy(&entry.Tag, ABytes.data() + at, 2);
    std::memcpy(&entry.Perm, ABytes.data() + at + 2, 2);
    std::memcpy(&entry.Id, ABytes.data() + at + 4, 4);
    entries.push_back(entry);
  }
  return entries;
}

// Read (4) and write (2) must both be set: 6 and 7 pass, 4 does not.
bool Grants(unsigned APerm) { return (APerm & kReadWrite) == kReadWrite; }

bool InGroups(const TUser& AUser, gid_t AGroup) {
  for (gid_t group : AUser.Groups) {
    if (group == AGroup) return true;
  }
  return false;
}

}  // namespace

TUser TUser::Current() {
  TUser user;
  user.Uid = ::getuid();
  if (const passwd* entry = ::getpwuid(user.Uid)) user.Name = entry->pw_name;
  // If either call fails or the two counts differ, only the primary group remains; it is appended
  // even when already listed.
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? size_t(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) == count) user.Groups = groups;
  user.Groups.push_back(::getgid());
  return user;
}

bool ReadNodeFacts(const std::string& ANode, TNodeFacts& AFacts) {
  struct stat info {};
  if (::stat(ANode.c_str(), &info) != 0) return false;
  AFacts.Owner = info.st_uid;
  AFacts.Group = info.st_gid;
  AFacts.Mode = info.st_mode & 07777;
  // Cleared first so reused facts keep no old ACL; a node with no attribute leaves it empty and
  // still returns true.
  AFacts.Acl.clear();
  const ssize_t size = ::getxattr(ANode.c_str(), "system.posix_acl_access", nullptr, 0);
  if (size > 0) {
    AFacts.Acl.resize(size_t(size));
    const ssize_t read = ::getxattr(ANode.c_str(), "system.posix_acl_access", AFacts.Acl.data(), AFacts.Acl.size());
    AFacts.Acl.resize(read > 0 ? size_t(read) : 0);
  }
  return true;
}

bool MayReadAndWrite(const TNodeFacts& AFacts, const TUser& AUser) {
  if (AUser.Uid == 0) return true;
  const unsigned owner = (AFacts.Mode >> 6) & 7, group = (AFacts.Mode >> 3) & 7, other = AFacts.Mode & 7;
  // The owner gets the owner bits alone, whatever the group and other bits grant.
  if (AUser.Uid == AFacts.Owner) return Grants(owner);
  const std::vector<TAclEntry> acl = ParseAcl(AFacts.Acl);
  // A member of the node's group gets only the group bits: mode 0646 refuses a member although
  // other may read and write.
  if (acl.empty()) return InGroups(AUser, AFacts.Group) ? Grants(group) : Grants(other);

  // With an ACL the group bits of the mode are the mask of every entry but the owner's and other's.
  unsigned mask = 7;
  for (const TAclEntry& entry : acl) {
    if (entry.Tag == kMask) mask = entry.Perm;
  }
  for (const TAclEntry& entry : acl) {
    if (entry.Tag == kUser && entry.Id == AUser.Uid) return Grants(entry.Perm & mask);
  }
  bool inSomeGroup = false;
  for (const TAclEntry& entry : acl) {
    const bool matches = (entry.Tag == kGroupObj && InGroups(AUser, AFacts.Group)) ||
                         (entry.Tag == kGroup && InGroups(AUser, entry.Id));
    if (!matches) continue;
    inSomeGroup = true;
    if (Grants(entry.Perm & mask)) return true;
  }
  // A user matching some group entry that lacks both rights is refused; only a user matching none
  // falls back to other.
  return !inSomeGroup && Grants(other);
}

std::string AclGranting(const std::vector<uid_t>& AUsers, mode_t AMode) {
  std::string bytes;
  auto put = [&bytes](uint16_t ATag, uint16_t APerm, uint32_t AId) {
    char entry[8];
    std::memcpy(entry, &ATag, 2);
    std::memcpy(entry + 2, &APerm, 2);
    std::memcpy(entry + 4, &AId, 4);
    bytes.append(entry, 8);
  };
  const uint32_t version = kAclVersion;
  bytes.append(reinterpret_cast<const char*>(&version), 4);
  const uint32_t undefinedId = uint32_t(-1);
  // Ids of the unnamed entries are all ones, and the mask grants read and write so named users
  // keep both. Mode 0600 gives owner 6, group 0 and other 0.
  put(kUserObj, uint16_t((AMode >> 6) & 7), undefinedId);
  for (uid_t user : AUsers) put(kUser, kReadWrite, user);
  put(kGroupObj, uint16_t((AMode >> 3) & 7), undefinedId);
  put(kMask, kReadWrite, undefinedId);
  put(kOther, uint16_t(AMode & 7), undefinedId);
  return bytes;
}

}  // namespace driver
