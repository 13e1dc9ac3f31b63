// relay [--port N] [--listen ADDRESS]... [--number-lifetime SECONDS] [--join-limit ATTEMPTS_PER_MINUTE]
// Prints "listening <port>" on its first output line once it accepts connections (--port 0 picks a
// free port). Trace lines go to standard error, each with its UTC time. SIGTERM or SIGINT: stops
// accepting, closes the connections and ends with status 0.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include <asio.hpp>

#include "RelayServer.h"
#include "foundation/Trace.h"
#include "foundation/TraceTimestamps.h"

namespace {

bool ReadNumber(const char* AText, long AMin, long AMax, long& AValue) {
  char* end = nullptr;
  AValue = std::strtol(AText, &end, 10);
  return end && *end == 0 && end != AText && AValue >= AMin && AValue <= AMax;
}

int Usage() {
  std::cerr << "usage: relay [--port N] [--listen ADDRESS]... [--number-lifetime SECONDS]"
               " [--join-limit ATTEMPTS_PER_MINUTE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever the relay creates (a trace file when so configured) is its user's alone.
  ::umask(077);
  // A server's trace belongs on its standard error, where its supervisor collects it.
  setenv("ORVEX_TRACE", "stderr", 0);
  foundation::SetTraceTimestamps(true);
  relay::TRelayOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    long value = 0;
    if (i + 1 >= argc) return Usage();
    const char* text = argv[++i];
    if (name == "--port" && ReadNumber(text, 0, 65535, value)) {
      options.Port = static_cast<uint16_t>(value);
    } else if (name == "--listen") {
      options.Listen.push_back(text);
    } else if (name == "--number-lifetime" && ReadNumber(text, 1, 86400, value)) {
      options.NumberLifetime = std::chrono::seconds(value);
    } else if (name == "--join-limit" && ReadNumber(text, 1, 1000000, value)) {
      options.JoinAttempts = static_cast<int>(value);
    } else {
      return Usage();
    }
  }
  try {
    asio::io_context context;
    relay::TRelayServer server(context, options);
    asio::signal_set signals(context, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& AError, int ASignal) {
      if (AError) return;
      foundation::Trace(foundation::Format("relay - signal %d: stopping", ASignal));
      server.Stop();
    });
    std::cout << "listening " << server.Port() << std::endl;
    context.run();
    foundation::Trace("relay - stopped");
    foundation::TraceFlush();
  } catch (const std::exception& error) {
    std::cerr << "relay: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
