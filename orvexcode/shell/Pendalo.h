#pragma once

// The learning-site login state: the outcome of the last login answer the web view handed over
// (logged in or not, the user's identifier, access level and subject codes). Kept in memory only,
// so every start begins logged out.
// Threading: main thread only (bus handlers and browser callbacks); no lock.

#include <string>
#include <vector>

namespace shell {

class TPendalo {
 public:
  static TPendalo& Obj();

  // Takes the source of the site's answer page: success is "status:000" anywhere; the user data
  // stand on the first line holding "ID:" as "name:value" items separated by "|".
  void SetLoginResult(const std::string& AResult);
  void Logout();
  // At program end; there is no connection to release.
  void Terminate() {}

  bool IsLogined() const { return FLogined; }
  const std::string& UserID() const { return FUserID; }
  const std::string& UserLevel() const { return FUserLevel; }
  const std::string& Codes() const { return FCodes; }
  // The lines of the last answer.
  const std::vector<std::string>& Text() const { return FResult; }

  TPendalo();

 private:
  bool FLogined = false;
  std::string FUserID;
  std::string FUserLevel;
  std::string FCodes;
  std::vector<std::string> FResult;
};

}  // namespace shell
