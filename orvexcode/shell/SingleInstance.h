#pragma once

// One OrvexCode per user: the first start holds an exclusive lock named "OrvexCode_1_8" in the
// runtime folder and listens on a local socket beside it; a later start finds the lock taken,
// knocks on that socket so the running window comes to the front, and ends without any message.
// Threading: the user-interface thread only.

#include <QLocalServer>
#include <functional>
#include <memory>
#include <string>

#include "foundation/NamedMutex.h"

namespace shell {

class TSingleInstance {
 public:
  explicit TSingleInstance(const std::string& AName = "OrvexCode_1_8");
  ~TSingleInstance();

  // True when this process holds the lock.
  bool IsFirst() const { return FMutex.Acquired(); }
  // The first instance: calls AOnKnock on the user-interface thread whenever a later start knocks.
  void Listen(std::function<void()> AOnKnock);
  // A later instance: tells the first to come to the front; waits at most about a second.
  bool KnockOnFirst() const;
  // The local socket's path: the runtime folder, the name and the user id.
  std::string ServerPath() const;

 private:
  std::string FName;
  foundation::TNamedMutex FMutex;
  std::unique_ptr<QLocalServer> FServer;
};

}  // namespace shell
