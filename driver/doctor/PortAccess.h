#pragma once

// Whether a user may open a device node for reading and writing, judged from the node's owner, mode
// and access control list as the kernel judges it, for a user other than the one running this
// program (so the check also works from a fake /dev tree, and as root on another user's behalf).
// Threading: stateless, any thread.

#include <sys/types.h>

#include <string>
#include <vector>

namespace driver {

struct TUser {
  std::string Name;
  uid_t Uid = 0;
  std::vector<gid_t> Groups;  // the primary group and the supplementary ones

  // The user running this program.
  static TUser Current();
};

// The node's owner, group and mode, and its ACL as the bytes of the system.posix_acl_access
// attribute (empty when it has none).
struct TNodeFacts {
  uid_t Owner = 0;
  gid_t Group = 0;
  mode_t Mode = 0;
  std::string Acl;
};

// False when the node cannot be looked at.
bool ReadNodeFacts(const std::string& ANode, TNodeFacts& AFacts);
bool MayReadAndWrite(const TNodeFacts& AFacts, const TUser& AUser);
// The ACL attribute's bytes for the given named-user entries with read and write, as the system
// writes them (so tests give fake nodes an ACL, as logind does for the user at the seat).
std::string AclGranting(const std::vector<uid_t>& AUsers, mode_t AMode);

}  // namespace driver
