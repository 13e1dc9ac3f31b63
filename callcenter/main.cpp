// The call-center text server.
//   callcenter [--port N] [--listen ADDR]... [--data DIR]   serves; the first output line is
//                                                           "listening <port>"
//   callcenter [--data DIR] add-teacher NAME      adds a teacher (or sets its password), the password
//                                                 read from the first line of standard input
//   callcenter [--data DIR] passwd NAME           sets the password of an existing teacher (the same)
//   callcenter [--data DIR] remove-teacher NAME   removes a teacher
//   callcenter [--data DIR] list-teachers         prints the teachers' names, one a line

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include <asio.hpp>

#include <foundation/Trace.h>
#include <foundation/TraceTimestamps.h>

#include "CallCenterServer.h"
#include "CallStore.h"
#include "ServerSettings.h"

namespace {

int Usage() {
  std::cerr << "usage: callcenter [--port N] [--listen ADDRESS]... [--data DIR]\n"
               "       callcenter [--data DIR] add-teacher NAME      (password on standard input)\n"
               "       callcenter [--data DIR] passwd NAME           (password on standard input)\n"
               "       callcenter [--data DIR] remove-teacher NAME\n"
               "       callcenter [--data DIR] list-teachers\n";
  return 2;
}

// The first line of standard input, without its line end.
std::string ReadPassword() {
  std::string password;
  std::getline(std::cin, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

int RunCommand(const std::string& ACommand, const std::string& ATeacher, const std::string& ADatabase) {
  callcenter::TCallStore store(ADatabase);
  if (ACommand == "list-teachers") {
    for (const auto& name : store.Teachers()) std::cout << name << "\n";
    return 0;
  }
  if (ACommand == "remove-teacher") {
    if (!store.RemoveTeacher(ATeacher)) {
      std::cerr << "callcenter: there is no teacher " << ATeacher << "\n";
      return 1;
    }
    foundation::Trace("callcenter - teacher \"" + ATeacher + "\" removed", "[audit] ");
    std::cout << "teacher " << ATeacher << " removed\n";
    return 0;
  }
  // add-teacher, passwd
  if (ACommand == "passwd" && !store.TeacherHash(ATeacher)) {
    std::cerr << "callcenter: there is no teacher " << ATeacher << " (add-teacher adds one)\n";
    return 1;
  }
  const std::string password = ReadPassword();
  if (ATeacher.empty() || password.empty()) {
    std::cerr << "callcenter: a teacher needs a name and a non-empty password\n";
    return 2;
  }
  store.SetTeacher(ATeacher, password);
  foundation::Trace("callcenter - password of teacher \"" + ATeacher + "\" set", "[audit] ");
  std::cout << "teacher " << ATeacher << " saved\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The database holds password hashes and every chat; the log names teachers and addresses.
  // Whatever the server creates (database, its WAL and SHM, log, folders) is its user's alone.
  ::umask(077);
  foundation::SetTraceTimestamps(true);
  std::string dataFolder = ".";
  int port = -1;
  std::vector<std::string> listen;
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
    } else if (arg == "--listen" && i + 1 < argc) {
      listen.push_back(argv[++i]);
    } else if (arg == "--data" && i + 1 < argc) {
      dataFolder = argv[++i];
    } else if ((arg == "add-teacher" || arg == "passwd" || arg == "remove-teacher") && i + 1 < argc && command.empty()) {
      command = arg;
      teacher = argv[++i];
    } else if (arg == "list-teachers" && command.empty()) {
      command = arg;
    } else {
      return Usage();
    }
  }
  try {
    std::filesystem::create_directories(dataFolder);
    if (!command.empty()) return RunCommand(command, teacher, dataFolder + "/callcenter.db");
    auto settings = callcenter::TServerSettings::Load(dataFolder + "/callcenter.ini");
    if (port >= 0) settings.Port = port;
    if (!listen.empty()) settings.Listen = listen;
    callcenter::TCallCenterServer server(dataFolder, settings);
    asio::io_context signals_context;
    asio::signal_set signals(signals_context, SIGINT, SIGTERM);
    signals.async_wait([&](const asio::error_code& AError, int ASignal) {
      if (AError) return;
      foundation::Trace(foundation::Format("callcenter - signal %d: stopping", ASignal));
      server.Stop();
    });
    std::thread signal_thread([&] { signals_context.run(); });
    foundation::Trace(foundation::Format("callcenter - listening on port %d, data in %s", server.Port(), dataFolder.c_str()));
    std::cout << "listening " << server.Port() << std::endl;
    server.Run();
    signals_context.stop();
    signal_thread.join();
    foundation::Trace("callcenter - stopped");
    foundation::TraceFlush();
    return 0;
  } catch (const std::exception& e) {
    foundation::Trace(std::string("callcenter - ") + e.what());
    std::cerr << "callcenter: " << e.what() << "\n";
    return 1;
  }
}
