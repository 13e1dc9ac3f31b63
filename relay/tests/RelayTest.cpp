#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <TempFolder.h>
#include <fstream>
#include <memory>
#include <sstream>

#include "RelayProcess.h"

namespace {

using relay::TRelayProcess;

struct TPacket {
  uint8_t Type = 0;
  std::vector<uint8_t> Data;
};

// A client over a plain socket that reads whole packets and skips the relay's keep-alives.
class TClient {
 public:
  // AIPv6: over ::1 rather than 127.0.0.1.
  explicit TClient(int APort, bool AIPv6 = false) {
    FSocket = ::socket(AIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(APort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sockaddr_in6 address6{};
    address6.sin6_family = AF_INET6;
    address6.sin6_port = htons(static_cast<uint16_t>(APort));
    address6.sin6_addr = in6addr_loopback;
    const int connected = AIPv6 ? ::connect(FSocket, reinterpret_cast<sockaddr*>(&address6), sizeof(address6))
                                : ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    if (connected != 0) {
      ::close(FSocket);
      FSocket = -1;
    }
    int one = 1;
    ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
  ~TClient() { Close(); }
  void Close() {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
  }

  void SendRaw(const std::vector<uint8_t>& ABytes) { ASSERT_EQ(::send(FSocket, ABytes.data(), ABytes.size(), MSG_NOSIGNAL), ssize_t(ABytes.size())); }
  void Send(uint8_t AType, const std::vector<uint8_t>& AData = {}) {
    const size_t size = AData.size() + 3;
    std::vector<uint8_t> bytes{uint8_t(size), uint8_t(size >> 8), AType};
    bytes.insert(bytes.end(), AData.begin(), AData.end());
    SendRaw(bytes);
  }
  void SendNumber(uint8_t AType, int32_t ANumber) {
    std::vector<uint8_t> data(4);
    std::memcpy(data.data(), &ANumber, 4);
    Send(AType, data);
  }

  // The next packet other than a keep-alive, or none within the time.
  std::optional<TPacket> Receive(int AMilliseconds = 3000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds);
    for (;;) {
      if (FBuffer.size() >= 3) {
        const size_t size = FBuffer[0] | FBuffer[1] << 8;
        if (size >= 3 && FBuffer.size() >= size) {
          TPacket packet{FBuffer[2], {FBuffer.begin() + 3, FBuffer.begin() + long(size)}};
          FBuffer.erase(FBuffer.begin(), FBuffer.begin() + long(size));
          if (packet.Type != 255) return packet;
          continue;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd wait{FSocket, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&wait, 1, int(left.count())) != 1) return std::nullopt;
      uint8_t block[65536];
      const ssize_t got = ::recv(FSocket, block, sizeof(block), 0);
      if (got <= 0) {
        FClosed = true;
        return std::nullopt;
      }
      FBuffer.insert(FBuffer.end(), block, block + got);
    }
  }
  // The number of the 101 packet every connection gets first.
  int32_t Number() {
    const auto packet = Receive();
    if (!packet || packet->Type != 101 || packet->Data.size() != 4) return 0;
    int32_t number;
    std::memcpy(&number, packet->Data.data(), 4);
    return number;
  }
  bool Closed() const { return FClosed; }

 private:
  int FSocket = -1;
  std::vector<uint8_t> FBuffer;
  bool FClosed = false;
};

uint8_t TypeOf(const std::optional<TPacket>& APacket) { return APacket ? APacket->Type : 0; }

// A student and a viewer joined through the relay.
struct TPair {
  explicit TPair(int APort) : Student(APort), Viewer(APort) {
    StudentNumber = Student.Number();
    Viewer.Number();
    Viewer.SendNumber(102, StudentNumber);
    StudentJoined = TypeOf(Student.Receive()) == 104;
    ViewerJoined = TypeOf(Viewer.Receive()) == 104;
  }
  TClient Student;
  TClient Viewer;
  int32_t StudentNumber = 0;
  bool StudentJoined = false;
  bool ViewerJoined = false;
};

const std::vector<uint8_t> kMouse{0x01, 0x80, 100, 0, 0, 0, 200, 0, 0, 0};  // flags, X, Y

}  // namespace

TEST(Relay, JoinsTheViewerAndForwardsBetweenThePair) {
  TRelayProcess relay;
  ASSERT_GT(relay.Port(), 0);
  TClient bystander(relay.Port());
  const int32_t bystanderNumber = bystander.Number();
  TPair pair(relay.Port());
  EXPECT_GE(pair.StudentNumber, 100000000);
  EXPECT_NE(pair.StudentNumber, bystanderNumber);
  ASSERT_TRUE(pair.StudentJoined);
  ASSERT_TRUE(pair.ViewerJoined);

  // The viewer asks for frames and sends input; the student sends frames back.
  pair.Viewer.Send(11);
  auto got = pair.Student.Receive();
  EXPECT_EQ(TypeOf(got), 11);
  pair.Viewer.Send(108, kMouse);
  got = pair.Student.Receive();
  ASSERT_EQ(TypeOf(got), 108);
  EXPECT_EQ(got->Data, kMouse);
  std::vector<uint8_t> frame(32765);
  for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7);
  pair.Student.Send(8, frame);
  got = pair.Viewer.Receive();
  ASSERT_EQ(TypeOf(got), 8);
  EXPECT_EQ(got->Data, frame);

  // Input from the student's side is not passed on: the viewer next sees the frame behind it.
  pair.Student.Send(106, {0x41, 0});
  pair.Student.Send(6);
  EXPECT_EQ(TypeOf(pair.Viewer.Receive()), 6);
  // Nothing of the pair's traffic reached the bystander.
  EXPECT_FALSE(bystander.Receive(300));

  // The viewer leaves: the student is told and stays connected.
  pair.Viewer.Close();
  EXPECT_EQ(TypeOf(pair.Student.Receive()), 105);
  pair.Student.Send(6);
  EXPECT_FALSE(pair.Student.Receive(300));
  EXPECT_FALSE(pair.Student.Closed());
}

TEST(Relay, StudentLeavingTellsTheViewer) {
  TRelayProcess relay;
  TPair pair(relay.Port());
  ASSERT_TRUE(pair.ViewerJoined);
  pair.Student.Close();
  EXPECT_EQ(TypeOf(pair.Viewer.Receive()), 105);
}

TEST(Relay, RefusesNumbersThatNameNoWaitingStudent) {
  TRelayProcess relay;
  TPair pair(relay.Port());
  ASSERT_TRUE(pair.ViewerJoined);
  TClient gone(relay.Port());
  const int32_t goneNumber = gone.Number();
  gone.Close();
  TClient self(relay.Port());
  const int32_t selfNumber = self.Number();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  struct TCase {
    const char* Description;
    int32_t Number;
  };
  const TCase cases[] = {
      {"a number never issued", pair.StudentNumber == 123456789 ? 123456788 : 123456789},
      {"a number already used by a joined viewer", pair.StudentNumber},
      {"the number of a connection that left", goneNumber},
  };
  for (const auto& c : cases) {
    TClient viewer(relay.Port());
    viewer.Number();
    viewer.SendNumber(102, c.Number);
    EXPECT_EQ(TypeOf(viewer.Receive()), 103) << c.Description;
    // A refused viewer's frames and input reach no one.
    viewer.Send(11);
    viewer.Send(109, kMouse);
    EXPECT_FALSE(pair.Student.Receive(200)) << c.Description;
  }
  // A connection cannot join itself.
  self.SendNumber(102, selfNumber);
  EXPECT_EQ(TypeOf(self.Receive()), 103);
}

TEST(Relay, IgnoresShortAndEarlyPackets) {
  TRelayProcess relay;
  TClient student(relay.Port());
  const int32_t number = student.Number();
  TClient viewer(relay.Port());
  viewer.Number();

  // Before any join: a frame request and input go nowhere, and nothing answers them.
  viewer.Send(11);
  viewer.Send(106, {0x41, 0});
  student.Send(8, {1, 2, 3});
  EXPECT_FALSE(student.Receive(300));
  EXPECT_FALSE(viewer.Receive(300));

  // A join packet too short to hold a number is ignored, not read past its end.
  viewer.Send(102, {0x01, 0x02});
  EXPECT_FALSE(viewer.Receive(300));
  viewer.SendNumber(102, number);
  ASSERT_EQ(TypeOf(viewer.Receive()), 104);
  ASSERT_EQ(TypeOf(student.Receive()), 104);

  struct TCase {
    const char* Description;
    uint8_t Type;
    std::vector<uint8_t> Data;
  };
  const TCase shortInput[] = {
      {"key down without its key code", 106, {0x41}},
      {"key up without data", 107, {}},
      {"mouse event cut before Y", 108, {1, 0, 5, 0, 0, 0, 6}},
      {"pointer move cut before Y", 109, {0, 0, 5, 0, 0, 0}},
      {"second mouse event with flags only", 110, {1, 0}},
  };
  for (const auto& c : shortInput) viewer.Send(c.Type, c.Data);
  // The first packet after them that is whole is the first to arrive.
  viewer.Send(107, {0x41, 0});
  const auto got = student.Receive();
  ASSERT_EQ(TypeOf(got), 107);
  EXPECT_EQ(got->Data, (std::vector<uint8_t>{0x41, 0}));
  EXPECT_TRUE(relay.Running());
}

TEST(Relay, DropsAConnectionWhoseBytesAreNoPackets) {
  TRelayProcess relay;
  struct TCase {
    const char* Description;
    std::vector<uint8_t> Bytes;
  };
  const TCase cases[] = {
      {"size below the header", {1, 0, 11}},
      {"size above 32768", {0x01, 0x80, 11}},
  };
  for (const auto& c : cases) {
    TClient client(relay.Port());
    client.Number();
    client.SendRaw(c.Bytes);
    EXPECT_FALSE(client.Receive(2000)) << c.Description;
    EXPECT_TRUE(client.Closed()) << c.Description;
  }
  // The relay goes on serving others.
  TPair pair(relay.Port());
  EXPECT_TRUE(pair.ViewerJoined);
  EXPECT_TRUE(relay.Running());
}

TEST(Relay, NumbersExpire) {
  TRelayProcess relay({"--number-lifetime", "1"});
  TClient student(relay.Port());
  const int32_t number = student.Number();
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  TClient viewer(relay.Port());
  viewer.Number();
  viewer.SendNumber(102, number);
  EXPECT_EQ(TypeOf(viewer.Receive()), 103);
  EXPECT_FALSE(student.Receive(200));
}

TEST(Relay, JoinAttemptsAreLimitedPerAddress) {
  TRelayProcess relay({"--join-limit", "3"});
  TClient student(relay.Port());
  const int32_t number = student.Number();
  TClient viewer(relay.Port());
  viewer.Number();
  // Guesses use up the attempts; then even the right number is refused, and by another connection
  // from the same address too.
  for (int32_t guess : {111111111, 222222222, 333333333}) {
    viewer.SendNumber(102, guess == number ? guess + 1 : guess);
    EXPECT_EQ(TypeOf(viewer.Receive()), 103);
  }
  viewer.SendNumber(102, number);
  EXPECT_EQ(TypeOf(viewer.Receive()), 103);
  TClient other(relay.Port());
  other.Number();
  other.SendNumber(102, number);
  EXPECT_EQ(TypeOf(other.Receive()), 103);
  EXPECT_FALSE(student.Receive(200));
}

TEST(Relay, DropsAViewerThatDoesNotTakeTheStream) {
  TRelayProcess relay;
  TPair pair(relay.Port());
  ASSERT_TRUE(pair.ViewerJoined);
  // Far more than the relay holds for one connection plus what the sockets buffer.
  const std::vector<uint8_t> frame(32765, 0x5A);
  bool studentTold = false;
  for (int i = 0; i < 1500 && !studentTold; ++i) {
    pair.Student.Send(8, frame);
    if (i % 100 == 99) studentTold = TypeOf(pair.Student.Receive(0)) == 105;
  }
  if (!studentTold) studentTold = TypeOf(pair.Student.Receive()) == 105;
  EXPECT_TRUE(studentTold);
  // The viewer reads what reached it, then the end of the connection.
  while (pair.Viewer.Receive(2000)) {
  }
  EXPECT_TRUE(pair.Viewer.Closed());
  EXPECT_TRUE(relay.Running());
}

namespace {

std::string ReadAll(const std::string& AFileName) {
  std::ifstream file(AFileName);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

int CountLines(const std::string& AText, const std::string& APart) {
  int count = 0;
  std::istringstream lines(AText);
  for (std::string line; std::getline(lines, line);)
    if (line.find(APart) != std::string::npos) ++count;
  return count;
}

}  // namespace

// Out of descriptors, accept fails until a connection ends; trying again at once wrote thousands
// of lines a second.
TEST(Relay, BacksOffWhileAcceptFailsAndAcceptsAgainOnceDescriptorsAreFree) {
#ifdef __SANITIZE_ADDRESS__
  // The address and undefined-behaviour checkers built into that tree probe memory through a pipe
  // the first time they check an object's type; a process out of descriptors cannot make one, and
  // they report every type they have not met yet. The plain and thread-checked builds run this.
  GTEST_SKIP() << "the checkers of this build need free descriptors";
#endif
  foundation::TTempFolder folder;
  const std::string errors = folder / "relay.err";
  TRelayProcess relay({}, {errors, 24});
  ASSERT_GT(relay.Port(), 0);
  std::vector<std::unique_ptr<TClient>> clients;
  for (int i = 0; i < 40; ++i) clients.push_back(std::make_unique<TClient>(relay.Port()));
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  const std::string log = ReadAll(errors);
  const int failures = CountLines(log, "TRelayServer.Accept - ");
  EXPECT_GE(failures, 1) << log;
  EXPECT_LE(failures, 12) << "two seconds of failures, with waits growing to a second";
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    EXPECT_TRUE(line.size() > 24 && line[10] == 'T' && line[23] == 'Z') << "no UTC time: " << line;
  clients.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  TClient late(relay.Port());
  EXPECT_GE(late.Number(), 100000000) << "served again once descriptors are free";
  EXPECT_TRUE(relay.Running());
}

TEST(Relay, ListensOnTheNamedAddressesAndEndsCleanlyOnSigterm) {
  TRelayProcess relay({"--listen", "::1"});
  ASSERT_GT(relay.Port(), 0);
  TClient v6(relay.Port(), true);
  EXPECT_GE(v6.Number(), 100000000);
  TClient v4(relay.Port());
  EXPECT_EQ(v4.Number(), 0) << "only the address named";
  EXPECT_EQ(relay.Stop(SIGTERM), 0);
  EXPECT_FALSE(v6.Receive(1000));
  EXPECT_TRUE(v6.Closed());
  TRelayProcess bad({"--listen", "relay.school"});
  EXPECT_EQ(bad.Port(), 0);
}
