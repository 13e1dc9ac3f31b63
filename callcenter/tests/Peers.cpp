/*
 * Drives the real peers of the call-center tests. The server runs as a child process that reports
 * its chosen port; the teacher console runs as another child whose output lines start with a
 * message code. The student is a text client whose I/O thread files incoming messages into a
 * mutex-guarded list, which Take searches by code. TRawClient reads the server's framed packets
 * from a bare socket.
 */
#include "Peers.h"

#include <poll.h>

namespace callcenter {

TServerProcess::TServerProcess(const std::string& AFolder, const std::vector<std::string>& AArguments) {
  // Port 0 lets the server choose a free port, which it then reports.
  std::vector<std::string> arguments{CALLCENTER_PROGRAM_PATH, "--port", "0", "--data", AFolder};
  arguments.insert(arguments.end(), AArguments.begin(), AArguments.end());
  FProcess = std::make_unique<TChildProcess>(arguments);
  // substr(10) skips "listening ", so "listening 41234" gives 41234; without such a line, FPort
  // stays 0.
  if (auto line = FProcess->WaitForLine("listening ")) FPort = std::stoi(line->substr(10));
}

bool AddTeacher(const std::string& AFolder, const std::string& AName, const std::string& APassword) {
  TChildProcess process({CALLCENTER_PROGRAM_PATH, "--data", AFolder, "add-teacher", AName});
  process.WriteLine(APassword);
  // Closing input lets the program see the end of the password line.
  process.CloseInput();
  return process.Wait(30s) == 0;
}

TStudent::TStudent() {
  // Runs on the client's I/O thread, hence the lock and the notification that wakes Take.
  Client.OnMessage = [this](const wire::TTextMessage& AMessage) {
    std::lock_guard lock(FMutex);
    FMessages.push_back(AMessage.Json);
    FArrived.notify_all();
  };
}

bool TStudent::Connect(int APort) {
  Client.Connect("127.0.0.1", APort);
  return Take("ConnectionID").has_value();
}

std::optional<foundation::TJsonData> TStudent::Login(const std::string& AUserID) {
  Client.sp_LoginStudent(AUserID, "");
  return Take("OkLogin");
}

// The predicate is checked before any waiting, so a message that arrived earlier is found at once.
// The first match in arrival order is removed; the others stay for later Take or Has calls. A
// timeout gives nothing.
std::optional<foundation::TJsonData> TStudent::Take(const std::string& ACode, std::chrono::milliseconds ATimeout) {
  std::unique_lock lock(FMutex);
  std::optional<foundation::TJsonData> found;
  FArrived.wait_for(lock, ATimeout, [&] {
    for (auto it = FMessages.begin(); it != FMessages.end(); ++it) {
      if (it->GetValues("Code") == ACode) {
        found = *it;
        FMessages.erase(it);
        return true;
      }
    }
    return false;
  });
  return found;
}

bool TStudent::Has(const std::string& ACode) {
  std::lock_guard lock(FMutex);
  for (const auto& message : FMessages)
    if (message.GetValues("Code") == ACode) return true;
  return false;
}

TTeacher::TTeacher(int APort, const std::string& AUser, const std::string& APassword)
    : FProcess({TEACHER_PROGRAM_PATH, "--port", std::to_string(APort), "--user", AUser}) {
  FProcess.WriteLine(APassword);
}

std::optional<foundation::TJsonData> TTeacher::Take(const std::string& ACode, std::chrono::milliseconds ATimeout) {
  // The trailing space keeps a code from matching a longer code it prefixes; the body is the JSON
  // after "<code> ".
  auto line = FProcess.WaitForLine(ACode + " ", ATimeout);
  if (!line) return std::nullopt;
  return foundation::TJsonData(line->substr(ACode.size() + 1));
}

TRawClient::TRawClient(int APort, const std::string& AAddress) : FSocket(FContext) {
  asio::error_code error;
  FSocket.connect(asio::ip::tcp::endpoint(asio::ip::make_address(AAddress), uint16_t(APort)), error);
  // A failed connect marks the client closed rather than throwing, so Connected() is false.
  if (error) FClosed = true;
}

void TRawClient::Write(const std::string& ABytes) {
  asio::error_code ignored;
  // Errors are ignored so that a test can keep writing after the server has dropped the
  // connection.
  asio::write(FSocket, asio::buffer(ABytes), ignored);
}

std::string TRawClient::ReadBytes(size_t ACount, std::chrono::steady_clock::time_point ADeadline) {
  std::string result;
  while (result.size() < ACount && !FClosed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ADeadline - std::chrono::steady_clock::now());
    pollfd descriptor{FSocket.native_handle(), POLLIN, 0};
    if (left.count() <= 0 || poll(&descriptor, 1, int(left.count())) <= 0) break;
    char buffer[4096];
    asio::error_code ec;
    // Each read asks only for the bytes still wanted, so it never takes bytes of the next packet.
    const size_t n = FSocket.read_some(asio::buffer(buffer, std::min(sizeof buffer, ACount - result.size())), ec);
    if (ec || n == 0) {
      FClosed = true;
      break;
    }
    result.append(buffer, n);
  }
  return result;
}

std::optional<std::pair<int, std::string>> TRawClient::Read(std::chrono::milliseconds ATimeout, bool AKeepAlives) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  for (;;) {
    const std::string header = ReadBytes(3, deadline);
    if (header.size() < 3) return std::nullopt;
    // A little-endian 16-bit size that counts the 3-byte header: bytes 05 00 07 give size 5, type
    // 7 and a 2-byte payload.
    const size_t size = uint8_t(header[0]) | uint8_t(header[1]) << 8;
    const std::string payload = ReadBytes(size - 3, deadline);
    if (payload.size() < size - 3) return std::nullopt;
    // Type 255 packets are skipped unless asked for, and reading goes on under the same deadline.
    if (uint8_t(header[2]) != 255 || AKeepAlives) return std::make_pair(int(uint8_t(header[2])), payload);
  }
}

bool TRawClient::WaitClosed(std::chrono::milliseconds ATimeout) {
  const auto deadline = std::chrono::steady_clock::now() + ATimeout;
  while (!FClosed && std::chrono::steady_clock::now() < deadline) ReadBytes(65536, deadline);
  return FClosed;
}

}  // namespace callcenter
