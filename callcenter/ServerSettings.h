#pragma once

// The call center's settings: section "Server" of callcenter.ini in its data folder; the command
// line's --port overrides the port.
// Threading: a plain value.

#include <string>

namespace callcenter {

struct TServerSettings {
  int Port = 41000;
  // Every connection gets a keep-alive this often; clients drop a link silent for 20 s.
  int KeepAliveMs = 4000;
  // A connection that sent nothing for this long is closed (clients send a keep-alive every 4 s).
  int IdleTimeoutMs = 24000;
  // Logins (student or teacher) one address may attempt per minute.
  int LoginsPerMinute = 30;
  // Output queued for one connection beyond this closes it: a peer that stops reading must not
  // make the server hold its traffic without bound.
  int MaxPendingKB = 2048;

  static TServerSettings Load(const std::string& AIniFileName);
};

}  // namespace callcenter
