#pragma once

// Where the viewer finds the call center and the relay, and whom it logs in as, from its command
// line: teacherview [--host HOST] [--port PORT] [--user NAME] [--relay-host HOST] [--relay-port PORT]
// The password is never taken from the command line: it is typed into the window.
// Threading: plain values; Parse reads the computer's settings file.

#include <optional>
#include <string>
#include <vector>

namespace teacher {

struct TViewerOptions {
  std::string Host = "127.0.0.1";
  int Port = 41000;
  std::string User;
  // Empty: the call center's host.
  std::string RelayHost;
  int RelayPort = 8282;

  std::string EffectiveRelayHost() const { return RelayHost.empty() ? Host : RelayHost; }

  // The values above, where the computer's settings file sets them ([Server] Host, Port; [Remote]
  // Host, Port; foundation/SiteSettings.h) its values.
  static TViewerOptions ComputerDefaults();
  // ComputerDefaults changed by the arguments. Nothing when an argument is unknown or a value is
  // missing or out of range.
  static std::optional<TViewerOptions> Parse(const std::vector<std::string>& AArguments);
  static const char* Usage();
};

}  // namespace teacher
