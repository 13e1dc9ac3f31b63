#pragma once

// The call center's settings: section "Server" of callcenter.ini in its data folder; the command
// line's --port and --listen override the port and the addresses.
// Threading: a plain value.

#include <string>
#include <vector>

namespace callcenter {

struct TServerSettings {
  int Port = 41000;
  // The addresses to listen on (IPv4 or IPv6); none: every IPv4 address.
  std::vector<std::string> Listen;
  // Every connection gets a keep-alive this often; clients drop a link silent for 20 s.
  int KeepAliveMs = 4000;
  // A connection that sent nothing for this long is closed (clients send a keep-alive every 4 s).
  int IdleTimeoutMs = 24000;
  // Teacher logins one address may attempt per minute. A school's teachers share one address
  // behind its router; students are never counted here.
  int LoginsPerMinute = 30;
  // Teacher logins one account may attempt per minute, from wherever they come.
  int AccountLoginsPerMinute = 10;
  // Connections one address may hold at once: a whole school behind one router fits.
  int ConnectionsPerAddress = 2000;
  // Requests that add rows to the database (a question, an e-mail inquiry) per connection and
  // minute; one help call needs one or two.
  int RowRequestsPerMinute = 10;
  // Ended questions and their chat lines are purged this many days after they ended; 0 keeps all.
  int RetentionDays = 365;
  // Output queued for one connection beyond this closes it: a peer that stops reading must not
  // make the server hold its traffic without bound.
  int MaxPendingKB = 2048;

  static TServerSettings Load(const std::string& AIniFileName);
};

}  // namespace callcenter
