// The call-center text server.
//   callcenter [--port N] [--data DIR]            serves; the first output line is "listening <port>"
//   callcenter [--data DIR] add-teacher NAME      adds a teacher (or sets its password), the password
//                                                 read from the first line of standard input

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <asio.hpp>

#include <foundation/Trace.h>

#include "CallCenterServer.h"
#include "CallStore.h"
#include "ServerSettings.h"

namespace {

int Usage() {
  std::cerr << "usage: callcenter [--port N] [--data DIR]\n"
               "       callcenter [--data DIR] add-teacher NAME   (password on standard input)\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataFolder = ".";
  int port = -1;
  std::string command, teacher;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      try {
        port = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        return Usage();
      }
      if (port < 0 || port > 65535) return Usage();
    } else if (arg == "--data" && i + 1 < argc) {
      dataFolder = argv[++i];
    } else if (arg == "add-teacher" && i + 1 < argc) {
      command = arg;
      teacher = argv[++i];
    } else {
      return Usage();
    }
  }
  try {
    std::filesystem::create_directories(dataFolder);
    if (command == "add-teacher") {
      std::string password;
      std::getline(std::cin, password);
      if (!password.empty() && password.back() == '\r') password.pop_back();
      if (teacher.empty() || password.empty()) {
        std::cerr << "callcenter: a teacher needs a name and a non-empty password\n";
        return 2;
      }
      callcenter::TCallStore(dataFolder + "/callcenter.db").SetTeacher(teacher, password);
      std::cout << "teacher " << teacher << " saved\n";
      return 0;
    }
    auto settings = callcenter::TServerSettings::Load(dataFolder + "/callcenter.ini");
    if (port >= 0) settings.Port = port;
    callcenter::TCallCenterServer server(dataFolder, settings);
    asio::io_context signals_context;
    asio::signal_set signals(signals_context, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code&, int) { server.Stop(); });
    std::thread signal_thread([&] { signals_context.run(); });
    foundation::Trace(foundation::Format("callcenter - listening on port %d, data in %s", server.Port(), dataFolder.c_str()));
    std::cout << "listening " << server.Port() << std::endl;
    server.Run();
    signals_context.stop();
    signal_thread.join();
    return 0;
  } catch (const std::exception& e) {
    foundation::Trace(std::string("callcenter - ") + e.what());
    std::cerr << "callcenter: " << e.what() << "\n";
    return 1;
  }
}
