// Load on the call center: 20 teachers and N simulated students on loopback, each student logged
// in with its question taken, then five rounds in which every student says one line to its teacher
// and the teacher answers it. Prints the server's resident memory per student connection and the
// chat delivery latency (sender's call to the receiver's handler) for each N.
//   callcenter_load_bench [N ...]     (default: 2000 5000 10000; at most 10000 each)
// Bounded: every phase gives up after 180 s and says so.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>

#include <callcenter/CallStore.h>
#include <foundation/JsonData.h>
#include <wire/PacketReader.h>
#include <wire/TextProtocol.h>

using namespace std::chrono;
using foundation::TJsonData;
using wire::TTextPacket;

namespace {

// Teacher accounts t0 to t19 are stored before each server starts, and a student goes to the
// teacher numbered student_id % kTeachers.
constexpr int kTeachers = 20;
// Each round sends one line each way per student, so 2 * kRounds * N deliveries are expected.
constexpr int kRounds = 5;
const std::string kPassword = "load-test";

// CPU seconds (user + system) a process has used so far.
double CpuSeconds(pid_t APid) {
  std::ifstream stat("/proc/" + std::to_string(APid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stod(field);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// The steady clock of this one process stamps both sending and receiving, so the difference is a
// true delivery time.
int64_t NowNs() { return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count(); }

// Parses the VmRSS line of /proc/PID/status, where stol skips the padding and stops before "kB".
// It returns 0 when the line or file is absent.
long RssKB(pid_t APid) {
  std::ifstream status("/proc/" + std::to_string(APid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Starts the server on port 0 and learns the chosen port from the first line it writes, which must
// be "listening PORT". Port stays 0 when the pipe fails or the line differs.
struct TServer {
  pid_t Pid = -1;
  int Port = 0;
  void Start(const std::string& AFolder) {
    int output[2];
    if (pipe(output) != 0) return;
    Pid = fork();
    if (Pid == 0) {
      // The child's standard output goes into the pipe, and 127 is its exit status if execl fails.
      dup2(output[1], 1);
      close(output[0]);
      execl(CALLCENTER_PROGRAM_PATH, CALLCENTER_PROGRAM_PATH, "--port", "0", "--data", AFolder.c_str(), nullptr);
      _exit(127);
    }
    close(output[1]);
    std::string line;
    char c;
    while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
    close(output[0]);
    if (line.rfind("listening ", 0) == 0) Port = std::stoi(line.substr(10));
  }
  void Stop() {
    if (Pid <= 0) return;
    // Sends SIGTERM and reaps the child, so the next count starts a fresh server.
    kill(Pid, SIGTERM);
    waitpid(Pid, nullptr, 0);
    Pid = -1;
  }
};

// Each connection is shared by its handlers. Output queues framed packets and Writing marks a
// pending async_write. ID is the server's number for this connection, and for a student PeerID is
// the ID of the teacher who took its question.
struct TConnection {
  explicit TConnection(asio::io_context& AContext) : Socket(AContext) {}
  asio::ip::tcp::socket Socket;
  wire::TPacketReader Reader;
  std::array<char, 32768> Buffer;
  std::deque<std::string> Output;
  bool Writing = false;
  bool Teacher = false;
  int Index = 0;
  int32_t ID = 0;
  int32_t PeerID = 0;
};

class TLoad {
 public:
  explicit TLoad(int APort) : FPort(APort) {}

  // The work guard keeps run() from returning while nothing is pending. Teachers log in before
  // students arrive, so the memory reading between the two phases separates the cost of students.
  void Run(int AStudents, pid_t AServer) {
    FStudents = AStudents;
    std::thread io([this] {
      auto work = asio::make_work_guard(FContext);
      FContext.run();
    });
    const long base = RssKB(AServer);
    for (int t = 0; t < kTeachers; ++t) Open(true, t);
    const bool teachersIn = WaitUntil([&] { return FTeachersIn.load() == kTeachers; }, "teacher logins");
    const long withTeachers = RssKB(AServer);
    // Students come in batches, as classes start, not in one burst of SYNs.
    for (int s = 0; s < AStudents; ++s) {
      asio::post(FContext, [this, s] { Open(false, s); });
      // Pauses 20 ms after every 100 students, so 10000 students take at least about 2 s just to
      // be posted.
      if (s % 100 == 99) std::this_thread::sleep_for(milliseconds(20));
    }
    const auto joinStart = steady_clock::now();
    const bool allTaken = teachersIn && WaitUntil([&] { return FTaken.load() == AStudents; }, "questions taken");
    const double joinSeconds = duration<double>(steady_clock::now() - joinStart).count();
    // Gives the server a moment after the last take before its memory is read.
    std::this_thread::sleep_for(milliseconds(300));
    const long withStudents = RssKB(AServer);

    // The chat rounds: students spread their lines over each second; teachers answer at once.
    const double cpuBefore = CpuSeconds(AServer);
    const auto chatStart = steady_clock::now();
    if (allTaken) {
      for (int round = 0; round < kRounds; ++round) {
        for (int tick = 0; tick < 100; ++tick) {
          // Each tick sends for an integer slice of the students, and the slices together cover
          // every student exactly once for any N. With N=150, tick 0 covers 0..1 and tick 1 covers
          // 1..3. 100 ticks of 10 ms spread a round over about a second.
          const int from = AStudents * tick / 100, to = AStudents * (tick + 1) / 100;
          asio::post(FContext, [this, from, to] {
            for (int s = from; s < to; ++s) Chat(*FStudentConns[size_t(s)], FStudentConns[size_t(s)]->PeerID);
          });
          std::this_thread::sleep_for(milliseconds(10));
        }
      }
      // The result is not checked here; the printed count of delivered lines shows any shortfall.
      WaitUntil([&] { return FDelivered.load() >= 2 * kRounds * AStudents; }, "chat delivery");
    }
    const double chatSeconds = duration<double>(steady_clock::now() - chatStart).count();
    const double cpuChat = CpuSeconds(AServer) - cpuBefore;
    // Sockets are closed and the context stopped from the I/O thread itself, so no handler runs
    // alongside. FLatencies is read only after join.
    asio::post(FContext, [this] {
      for (auto& c : FAll) {
        asio::error_code ignored;
        c->Socket.close(ignored);
      }
      FContext.stop();
    });
    io.join();

    std::vector<double> latencies = FLatencies;
    std::sort(latencies.begin(), latencies.end());
    auto percentile = [&](double p) {
      // The index is p times the count, clamped to the last entry: with 1000 latencies, p99 is
      // entry 990.
      return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, size_t(p * double(latencies.size())))];
    };
    std::printf("%5d students: server RSS %6ld KB with %d teachers, %6ld KB with the students -> %5.1f KB per student"
                " connection; join %.1f s\n",
                AStudents, withTeachers, kTeachers, withStudents,
                double(withStudents - withTeachers) / AStudents, joinSeconds);
    std::printf("               chat: %zu of %d lines delivered; latency p50 %.2f ms, p99 %.2f ms, max %.2f ms"
                " (server at start: %ld KB)\n",
                latencies.size(), 2 * kRounds * AStudents, percentile(0.5), percentile(0.99),
                latencies.empty() ? 0.0 : latencies.back(), base);
    std::printf("               server CPU during the chat: %.2f s in %.1f s (%.0f us per line)\n", cpuChat, chatSeconds,
                latencies.empty() ? 0.0 : cpuChat * 1e6 / double(latencies.size()));
  }

 private:
  template <typename TCondition>
  bool WaitUntil(TCondition ACondition, const char* AWhat) {
    const auto deadline = steady_clock::now() + seconds(180);
    while (!ACondition()) {
      if (steady_clock::now() > deadline) {
        std::printf("  gave up waiting for %s after 180 s\n", AWhat);
        return false;
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
  }

  // Every connection stays alive in FAll. Students are also stored by number, and FStudentConns
  // grows as needed.
  void Open(bool ATeacher, int AIndex) {
    auto c = std::make_shared<TConnection>(FContext);
    c->Teacher = ATeacher;
    c->Index = AIndex;
    FAll.push_back(c);
    if (!ATeacher) {
      if (FStudentConns.size() <= size_t(AIndex)) FStudentConns.resize(size_t(AIndex) + 1);
      FStudentConns[size_t(AIndex)] = c;
    }
    c->Socket.async_connect(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), uint16_t(FPort)),
                            [this, c](const asio::error_code& AError) {
                              if (AError) {
                                std::printf("  connect failed: %s\n", AError.message().c_str());
                                return;
                              }
                              // Turning off Nagle's delay keeps small chat packets from waiting,
                              // which would add to the measured latency.
                              c->Socket.set_option(asio::ip::tcp::no_delay(true));
                              Read(c);
                            });
  }

  // Feeds each chunk to the packet reader, handles every complete packet except idle ones, then
  // reads again. Any error, including the close at shutdown, ends the loop.
  void Read(const std::shared_ptr<TConnection>& c) {
    c->Socket.async_read_some(asio::buffer(c->Buffer), [this, c](const asio::error_code& AError, size_t ACount) {
      if (AError) return;
      c->Reader.Write("load", c->Buffer.data(), int32_t(ACount));
      while (const auto packet = c->Reader.Read())
        if (packet->Type() != wire::kIdlePacketType) OnPacket(*c, wire::TTextPacket(packet->Type()), TJsonData(packet->Text()));
      Read(c);
    });
  }

  // Frame header: the total length including the 3 header bytes, low byte first, then the type. A
  // 20-byte body gives 23, sent as 0x17 0x00 followed by the type.
  void Send(TConnection& c, wire::TTextPacket AType, const std::string& ABody) {
    const size_t size = ABody.size() + 3;
    std::string bytes{char(size & 0xFF), char(size >> 8), char(AType)};
    c.Output.push_back(bytes + ABody);
    if (!c.Writing) Write(c);
  }

  // One write is in flight per connection; its handler pops the sent packet and starts the next.
  // After an error Writing stays true, so later sends only queue.
  void Write(TConnection& c) {
    c.Writing = true;
    asio::async_write(c.Socket, asio::buffer(c.Output.front()), [this, &c](const asio::error_code& AError, size_t) {
      if (AError) return;
      c.Output.pop_front();
      if (c.Output.empty())
        c.Writing = false;
      else
        Write(c);
    });
  }

  // The message carries its send time after an 'L', so the receiver can compute the delay.
  void Chat(TConnection& c, int32_t ATo) {
    TJsonData body;
    body.SetIntegers("to_id", ATo);
    body.SetValues("time", "@time");
    body.SetValues("msg", "L" + std::to_string(NowNs()));
    body.SetIntegers("color", 0);
    Send(c, wire::TTextPacket::ptChat, body.Text());
  }

  // The handshake runs as follows. The connection ID triggers the login, and the tag is ID %
  // kLoginTagModulus. A successful student login asks a question, the matching teacher takes it,
  // and the taken notice gives the student its peer. Chat then flows.
  void OnPacket(TConnection& c, wire::TTextPacket AType, const TJsonData& ABody) {
    switch (AType) {
      case wire::TTextPacket::ptConnectionID: {
        c.ID = ABody.GetIntegers("id");
        TJsonData login;
        login.SetValues("user_id", (c.Teacher ? "t" : "s") + std::to_string(c.Index));
        login.SetValues("user_pw", c.Teacher ? kPassword : "");
        login.SetIntegers("tag", c.ID % wire::kLoginTagModulus);
        Send(c, c.Teacher ? wire::TTextPacket::ptLoginTeacher : wire::TTextPacket::ptLoginStudent, login.Text());
        break;
      }
      case wire::TTextPacket::ptOkLogin:
        if (c.Teacher) {
          ++FTeachersIn;
        } else {
          Send(c, wire::TTextPacket::ptAskQuestion, "{\"doc_id\": \"load-" + std::to_string(c.Index) + "\"}");
        }
        break;
      case wire::TTextPacket::ptNewQuestion:
        // Each question is taken by one teacher, chosen by the student's number.
        if (c.Teacher && ABody.GetIntegers("student_id") % kTeachers == c.Index)
          Send(c, wire::TTextPacket::ptTakeQuestion, "{\"student_id\": " + std::to_string(ABody.GetIntegers("student_id")) + "}");
        break;
      case wire::TTextPacket::ptTakenQuestion:
        if (!c.Teacher) {
          c.PeerID = ABody.GetIntegers("taker_id");
          ++FTaken;
        }
        break;
      case wire::TTextPacket::ptChat: {
        const int32_t from = ABody.GetIntegers("from_id");
        // Skipping the echo of the connection's own line keeps it out of the latency count.
        if (from == c.ID) break;  // the own line coming back
        const std::string msg = ABody.GetValues("msg");
        if (msg.size() > 1 && msg[0] == 'L') {
          FLatencies.push_back(double(NowNs() - std::stoll(msg.substr(1))) / 1e6);
          ++FDelivered;
        }
        // The teacher answers with a fresh timestamp, giving the second delivery per student line.
        // A student receiving that answer does not reply.
        if (c.Teacher) Chat(c, from);
        break;
      }
      case wire::TTextPacket::ptErLogin:
      case wire::TTextPacket::ptIDhasTaken:
        std::printf("  refused: %s\n", ABody.Text().c_str());
        break;
      default:
        break;
    }
  }

  int FPort;
  int FStudents = 0;
  asio::io_context FContext;
  std::vector<std::shared_ptr<TConnection>> FAll;           // I/O thread
  std::vector<std::shared_ptr<TConnection>> FStudentConns;  // I/O thread
  std::vector<double> FLatencies;                           // I/O thread; read after it ends
  std::atomic<int> FTeachersIn{0};
  std::atomic<int> FTaken{0};
  std::atomic<int> FDelivered{0};
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  // Every count is clamped to 1..10000; a non-numeric argument reads as 0 and becomes 1.
  for (int i = 1; i < argc; ++i) counts.push_back(std::clamp(std::atoi(argv[i]), 1, 10000));
  if (counts.empty()) counts = {2000, 5000, 10000};
  // One descriptor per student here and one in the server, which inherits the limit: as high as
  // this user may set it (root may raise the ceiling too), and said when it is too low.
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  // One descriptor per student plus 1000 to spare.
  const rlim_t wanted = rlim_t(*std::max_element(counts.begin(), counts.end())) + 1000;
  // Raises the soft and hard limits without ever lowering either. If that is refused, the soft
  // limit is lifted to the hard one instead.
  rlimit raised{std::max(wanted, limit.rlim_cur), std::max(wanted, limit.rlim_max)};
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur < wanted)
    std::printf("warning: the file limit is %llu, below the %llu this run needs\n", (unsigned long long)limit.rlim_cur,
                (unsigned long long)wanted);

  // The folder is named by this process's ID and removed at the end.
  const auto folder = std::filesystem::temp_directory_path() / ("callcenter-load-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // One address for every student and teacher, as a school behind its router. The simulated
  // clients send no keep-alives: on a busy machine the join of 10,000 takes longer than the idle
  // timeout, which would drop the first students before the chat starts.
  std::ofstream(folder / "callcenter.ini")
      << "[Server]\nLoginsPerMinute=1000000\nConnectionsPerAddress=100000\nIdleTimeoutMs=600000\n";
  {
    // The store is closed at the end of this block, before any server opens the same database.
    callcenter::TCallStore store((folder / "callcenter.db").string());
    for (int t = 0; t < kTeachers; ++t) store.SetTeacher("t" + std::to_string(t), kPassword);
  }
  std::printf("callcenter load: %d teachers, %d chat rounds (one line each way per student and round)\n", kTeachers,
              kRounds);
  // Each count gets its own server, so memory and CPU are measured from a fresh start. A server
  // that reports no port stops the remaining counts.
  for (int students : counts) {
    TServer server;
    server.Start(folder.string());
    if (server.Port == 0) {
      std::printf("the server did not start\n");
      break;
    }
    TLoad(server.Port).Run(students, server.Pid);
    server.Stop();
  }
  std::filesystem::remove_all(folder);
  return 0;
}
