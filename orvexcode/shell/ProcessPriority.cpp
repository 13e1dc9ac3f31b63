#include "ProcessPriority.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

#include "foundation/Trace.h"

namespace shell {

namespace {

// As high as an ordinary program asks for; an ordinary user may only lower its priority, and then
// the system keeps the current one.
constexpr int kHighNice = -10;

}  // namespace

void RaiseProcessPriority() {
  if (::setpriority(PRIO_PROCESS, 0, kHighNice) != 0) {
    foundation::Trace(std::string("RaiseProcessPriority - ") + std::strerror(errno));
  }
}

}  // namespace shell
