#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <ChildProcess.h>
#include <ScreenPainter.h>
#include <Xvfb.h>
#include <tessel/Tessel.h>
#include <wire/ScreenFrame.h>
#include <teacher/viewer/RemoteViewerLink.h>

namespace teacher {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 480;
constexpr int kHeight = 320;

using tessel::test::Psnr;
using TPainter = tessel::test::TScreenPainter;

// A desktop-like picture: a title bar, a gradient panel and lines of dark strokes on white.
std::vector<uint32_t> TestPicture(int AWidth, int AHeight, uint32_t ATitleColour) {
  std::vector<uint32_t> pixels(size_t(AWidth) * AHeight);
  for (int y = 0; y < AHeight; ++y) {
    for (int x = 0; x < AWidth; ++x) {
      uint32_t colour = 0xF0F0F0;
      if (y < 30) {
        colour = ATitleColour;
      } else if (x < 160) {
        colour = uint32_t(x) << 16 | uint32_t(y / 2) << 8 | uint32_t(255 - x);
      } else if ((y / 12) % 2 == 0 && (x / 3 + y) % 7 < 2) {
        colour = 0x202020;
      }
      pixels[size_t(y) * AWidth + x] = colour;
    }
  }
  return pixels;
}

std::vector<uint8_t> Bytes(wire::TPacket APacket) {
  return {APacket.Bytes(), APacket.Bytes() + APacket.Size()};
}

// The student's end of the relay made of a bare packet client: it learns its number, answers every
// batch request with a real batch of the display's screen, and records the input packets it gets.
class TStudentSide {
 public:
  TStudentSide() {
    FSocket->OnReceived = [this](velotap::TSuperSocketClient& ASender, wire::TPacket APacket) {
      Received(ASender, APacket);
    };
  }
  ~TStudentSide() {
    // The compressor belongs to the I/O thread: it is released once that thread has ended.
    FSocket.reset();
    if (FTessel) releaseTessel(FTessel);
  }
  // Connects and returns the relay's number for this connection.
  std::optional<int32_t> Connect(int APort) {
    FSocket->Connect("127.0.0.1", APort);
    std::unique_lock lock(FLock);
    if (!FChanged.wait_for(lock, 10s, [this] { return FNumber.has_value(); })) return std::nullopt;
    return FNumber;
  }
  void Leave() { FSocket->Disconnect(); }
  // Waits for ACount input packets and returns them.
  std::vector<std::vector<uint8_t>> Input(size_t ACount) {
    std::unique_lock lock(FLock);
    FChanged.wait_for(lock, 10s, [&] { return FInput.size() >= ACount; });
    return FInput;
  }
  void ClearInput() {
    std::lock_guard lock(FLock);
    FInput.clear();
  }
  int Batches() {
    std::lock_guard lock(FLock);
    return FBatches;
  }

 private:
  // On the socket's I/O thread, which is also the compressor's one thread.
  void Received(velotap::TSuperSocketClient& ASocket, wire::TPacket APacket) {
    const uint8_t type = APacket.Type();
    if (type == wire::rcConnectionID) {
      std::lock_guard lock(FLock);
      int32_t number = 0;  // the payload sits at an odd offset of the packet
      std::memcpy(&number, APacket.Data(), sizeof(number));
      FNumber = number;
      FChanged.notify_all();
    } else if (type == wire::rcPeerConnected) {
      if (FTessel) releaseTessel(FTessel);
      FTessel = createTessel();
      setSpeed(FTessel, 1);
      prepareTessel(FTessel, kWidth, kHeight);
    } else if (type == wire::ftAskTessel && FTessel) {
      executeTessel(FTessel, 0, 0);
      while (auto* frame = static_cast<const uint8_t*>(getDeskFrame(FTessel))) ASocket.Send(wire::TPacket(frame));
      std::lock_guard lock(FLock);
      ++FBatches;
    } else if (type >= wire::rcKeyDown) {
      std::lock_guard lock(FLock);
      FInput.push_back(Bytes(APacket));
      FChanged.notify_all();
    }
  }

  std::mutex FLock;  // guards FNumber, FInput and FBatches
  std::condition_variable FChanged;
  std::optional<int32_t> FNumber;
  std::vector<std::vector<uint8_t>> FInput;
  int FBatches = 0;
  TTesselHandle FTessel = nullptr;
  std::unique_ptr<velotap::TSuperSocketClient> FSocket = std::make_unique<velotap::TSuperSocketClient>(false);
};

// What the viewer reported, collected from its I/O thread.
struct TViewerLog {
  void Attach(TRemoteViewerLink& ALink) {
    ALink.OnEvent = [this](TViewerEvent AEvent) {
      std::lock_guard lock(Lock);
      Events.push_back(AEvent);
      Changed.notify_all();
    };
    ALink.OnPicture = [this](const TPicture& APicture) {
      std::lock_guard lock(Lock);
      Picture = APicture;
      ++Pictures;
      Changed.notify_all();
    };
  }
  bool WaitEvent(TViewerEvent AEvent) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, 10s, [&] { return std::find(Events.begin(), Events.end(), AEvent) != Events.end(); });
  }
  // Waits for a picture that APredicate accepts.
  template <typename T>
  bool WaitPicture(T APredicate) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, 15s, [&] { return Pictures > 0 && APredicate(Picture); });
  }
  std::mutex Lock;  // guards the members below
  std::condition_variable Changed;
  std::vector<TViewerEvent> Events;
  TPicture Picture;
  int Pictures = 0;
};

class RemoteViewerLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(FXvfb.Name().empty()) << "Xvfb did not start";
    setenv("DISPLAY", FXvfb.Name().c_str(), 1);
    ASSERT_TRUE(FPainter.Ok());
    FPainter.Put(0, 0, kWidth, kHeight, TestPicture(kWidth, kHeight, 0x2050A0));
    const auto listening = FRelay.WaitForLine("listening ");
    ASSERT_TRUE(listening);
    FRelayPort = std::stoi(listening->substr(10));
  }

  // The student on the relay and the viewer joined to it.
  void Join() {
    const auto number = FStudent.Connect(FRelayPort);
    ASSERT_TRUE(number);
    FLog.Attach(FLink);
    FLink.Connect("127.0.0.1", FRelayPort, *number);
    ASSERT_TRUE(FLog.WaitEvent(TViewerEvent::Joined));
  }

  TXvfb FXvfb{kWidth, kHeight};
  TPainter FPainter{FXvfb.Name()};
  callcenter::TChildProcess FRelay{{RELAY_PROGRAM, "--port", "0"}};
  int FRelayPort = 0;
  TStudentSide FStudent;
  TViewerLog FLog;
  TRemoteViewerLink FLink{10ms};
};

TEST_F(RemoteViewerLinkTest, ThePictureFollowsTheStudentsScreen) {
  Join();
  const auto screen = FPainter.Read(kWidth, kHeight);
  ASSERT_TRUE(FLog.WaitPicture([&](const TPicture& APicture) {
    return APicture.Width == kWidth && APicture.Height == kHeight && Psnr(screen, APicture.Pixels) > 30;
  })) << "PSNR " << Psnr(screen, FLog.Picture.Pixels);

  // The viewer keeps asking: a later change on the student's screen reaches the picture.
  FPainter.Put(0, 0, kWidth, kHeight, TestPicture(kWidth, kHeight, 0xC03020));
  const auto changed = FPainter.Read(kWidth, kHeight);
  ASSERT_LT(Psnr(changed, screen), 30) << "the change must be visible to the measure";
  EXPECT_TRUE(FLog.WaitPicture([&](const TPicture& APicture) { return Psnr(changed, APicture.Pixels) > 30; }))
      << "PSNR " << Psnr(changed, FLog.Picture.Pixels);
}

TEST_F(RemoteViewerLinkTest, AnUnchangedScreenIsAskedForAtTheBatchIntervalOnly) {
  Join();
  ASSERT_TRUE(FLog.WaitPicture([](const TPicture&) { return true; }));
  const int before = FStudent.Batches();
  std::this_thread::sleep_for(500ms);
  const int asked = FStudent.Batches() - before;
  // Every 10 ms at most: about 50 in half a second, never hundreds.
  EXPECT_GT(asked, 5);
  EXPECT_LE(asked, 55);
}

TEST_F(RemoteViewerLinkTest, InputReachesTheStudentWithTheExactBytes) {
  struct TCase {
    const char* Description;
    std::function<void(TRemoteViewerLink&)> Send;
    std::vector<uint8_t> Expected;
  };
  const std::vector<TCase> cases = {
      {"Korean/English key down", [](auto& ALink) { ALink.KeyDown(0x15); }, {5, 0, 106, 0x15, 0}},
      {"key A up", [](auto& ALink) { ALink.KeyUp('A'); }, {5, 0, 107, 0x41, 0}},
      {"F24 down: the code's high byte too", [](auto& ALink) { ALink.KeyDown(0x0187); }, {5, 0, 106, 0x87, 0x01}},
      {"left button down", [](auto& ALink) { ALink.MouseButtons(wire::mfLeftDown); }, {13, 0, 108, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"right and middle up together",
       [](auto& ALink) { ALink.MouseButtons(wire::mfRightUp | wire::mfMiddleUp); },
       {13, 0, 108, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"two notches towards the user: the amount in X",
       [](auto& ALink) { ALink.Wheel(-2 * wire::kWheelDelta); },
       {13, 0, 108, 0x00, 0x08, 0x10, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"pointer to (1919, 1079)",
       [](auto& ALink) { ALink.MoveTo(1919, 1079); },
       {13, 0, 109, 0, 0, 0x7F, 0x07, 0, 0, 0x37, 0x04, 0, 0}},
  };
  Join();
  for (const auto& c : cases) {
    FStudent.ClearInput();
    c.Send(FLink);
    const auto input = FStudent.Input(1);
    ASSERT_EQ(input.size(), 1u) << c.Description;
    EXPECT_EQ(input[0], c.Expected) << c.Description;
  }
  // A press and its release stay in order.
  FStudent.ClearInput();
  FLink.KeyDown('Q');
  FLink.KeyUp('Q');
  const auto pair = FStudent.Input(2);
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(pair[0][2], 106);
  EXPECT_EQ(pair[1][2], 107);
}

TEST_F(RemoteViewerLinkTest, TheRelaysAnswersBecomeEvents) {
  // A number nobody holds is refused, and no input goes out for a refused viewer.
  ASSERT_TRUE(FStudent.Connect(FRelayPort));
  TRemoteViewerLink stranger;
  TViewerLog strangerLog;
  strangerLog.Attach(stranger);
  stranger.Connect("127.0.0.1", FRelayPort, 12345);
  EXPECT_TRUE(strangerLog.WaitEvent(TViewerEvent::Refused));
  EXPECT_FALSE(stranger.Joined());

  // A relay that nobody listens on.
  TRemoteViewerLink lonely;
  TViewerLog lonelyLog;
  lonelyLog.Attach(lonely);
  lonely.Connect("127.0.0.1", 1, 7);
  EXPECT_TRUE(lonelyLog.WaitEvent(TViewerEvent::ConnectFailed));
}

TEST_F(RemoteViewerLinkTest, TheStudentLeavingAndTheRelayEndingAreReported) {
  Join();
  FStudent.Leave();
  EXPECT_TRUE(FLog.WaitEvent(TViewerEvent::PeerLeft));
  EXPECT_FALSE(FLink.Joined());
  FRelay.Kill(SIGTERM);
  EXPECT_TRUE(FLog.WaitEvent(TViewerEvent::ConnectionLost));
}

}  // namespace
}  // namespace teacher
