#pragma once

// The peers of the call-center tests, all real: the callcenter program, the teacher console
// program, the velotap text client as the student, and a raw socket for bad input.
// Threading: one test thread; the student's messages arrive on its client's I/O thread.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <asio.hpp>

#include <foundation/JsonData.h>
#include <velotap/text/TextClient.h>

#include "ChildProcess.h"

namespace callcenter {

using namespace std::chrono_literals;

// "callcenter --port 0 --data AFolder [AArguments...]"; Port() is 0 when it did not report
// "listening <port>".
class TServerProcess {
 public:
  explicit TServerProcess(const std::string& AFolder, const std::vector<std::string>& AArguments = {});
  int Port() const { return FPort; }
  TChildProcess& Process() { return *FProcess; }

 private:
  std::unique_ptr<TChildProcess> FProcess;
  int FPort = 0;
};

// Runs "callcenter --data AFolder add-teacher AName" with the password on its input; true on success.
bool AddTeacher(const std::string& AFolder, const std::string& AName, const std::string& APassword);

class TStudent {
 public:
  TStudent();
  // Connects and waits for the connection number.
  bool Connect(int APort);
  // Logs in and returns the OkLogin body.
  std::optional<foundation::TJsonData> Login(const std::string& AUserID);
  // The first message with that code not taken yet.
  std::optional<foundation::TJsonData> Take(const std::string& ACode, std::chrono::milliseconds ATimeout = 10s);
  // Whether a message with that code has arrived (and not been taken).
  bool Has(const std::string& ACode);

 private:
  std::mutex FMutex;  // guards FMessages
  std::condition_variable FArrived;
  std::vector<foundation::TJsonData> FMessages;

 public:
  // Declared last: it goes first, and with it the thread that fills FMessages.
  velotap::TTextClient Client;
};

class TTeacher {
 public:
  TTeacher(int APort, const std::string& AUser, const std::string& APassword);
  // Waits for the next line of that code and returns its body.
  std::optional<foundation::TJsonData> Take(const std::string& ACode, std::chrono::milliseconds ATimeout = 10s);
  void Command(const std::string& ALine) { FProcess.WriteLine(ALine); }
  TChildProcess& Process() { return FProcess; }

 private:
  TChildProcess FProcess;
};

// A bare TCP connection for bytes that no client of ours would send.
class TRawClient {
 public:
  explicit TRawClient(int APort, const std::string& AAddress = "127.0.0.1");
  bool Connected() const { return FSocket.is_open() && !FClosed; }
  void Write(const std::string& ABytes);
  // The next packet other than a keep-alive: type and payload; nothing on timeout or close.
  std::optional<std::pair<int, std::string>> Read(std::chrono::milliseconds ATimeout = 5s, bool AKeepAlives = false);
  // True when the server closed the connection within the timeout.
  bool WaitClosed(std::chrono::milliseconds ATimeout = 5s);

 private:
  std::string ReadBytes(size_t ACount, std::chrono::steady_clock::time_point ADeadline);
  asio::io_context FContext;
  asio::ip::tcp::socket FSocket;
  bool FClosed = false;
};

}  // namespace callcenter
