#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <TestPeer.h>
#include <TraceCapture.h>
#include <foundation/Dispatcher.h>
#include <tessel/TesselDecoder.h>
#include <wire/ScreenFrame.h>
#include <velotap/remote/RemoteServer.h>
#include <velotap/remote/VirtualKeys.h>

#include "RemoteTestSupport.h"
#include "TestDisplay.h"

namespace velotap {

using wire::TEventLog;
using wire::TTestPeer;
using wire::WireHeader;
using wire::WirePacket;
namespace {

using std::chrono::milliseconds;

constexpr uint8_t kAskTessel = wire::ftAskTessel;

std::string Sentinel() { return "release z"; }
bool IsSentinel(const std::string& ALine) { return ALine == Sentinel(); }

// The student's link on the relay program, joined by a viewer.
class RelayedStudentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(FRelay.Port(), 0) << "the relay did not start";
    FStudent.OnConnectionID = [&](TRemoteServer&, int32_t ANumber) { FNumber = ANumber; };
    FStudent.OnPeerConnected = [&](TRemoteServer&) { FPeerConnected = true; };
    FStudent.Connect("127.0.0.1", FRelay.Port());
    ASSERT_TRUE(PumpUntil([&] { return FNumber.has_value(); }));
    FViewer = std::make_unique<TViewer>(FRelay.Port());
    ASSERT_TRUE(FViewer->Join(*FNumber));
    ASSERT_TRUE(PumpUntil([&] { return FPeerConnected; }));
  }

  // Puts the pointer at a point through the link and waits until it is there.
  void PointerAt(TRecorder& ARecorder, int AX, int AY) {
    FViewer->Send(wire::rcCursorPos, MousePayload(0, AX, AY));
    PumpUntil([&] { return ARecorder.Pointer() == std::make_pair(AX, AY); });
  }
  void TypeSentinel() {
    FViewer->Send(wire::rcKeyDown, KeyPayload('Z'));
    FViewer->Send(wire::rcKeyUp, KeyPayload('Z'));
  }

  TRelayProcess FRelay;
  TRemoteServer FStudent;
  std::unique_ptr<TViewer> FViewer;
  std::optional<int32_t> FNumber;
  bool FPeerConnected = false;
};

TEST_F(RelayedStudentTest, CursorPositionPutsThePointerThere) {
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  ASSERT_EQ(MousePayload(0, 100, 200).size() + 3, size_t(wire::kMousePacketSize));
  FViewer->Send(wire::rcCursorPos, MousePayload(0, 100, 200));
  const std::vector<std::string> events = recorder.Collect([](const std::string& ALine) { return ALine == "motion 100,200"; });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "motion 100,200");
  EXPECT_EQ(recorder.Pointer(), std::make_pair(100, 200));
}

TEST_F(RelayedStudentTest, KeysTypeAWordWithShiftForTheCapital) {
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  const uint16_t shift = 0x10;
  for (auto [type, key] : std::vector<std::pair<uint8_t, uint16_t>>{{wire::rcKeyDown, shift},
                                                                    {wire::rcKeyDown, 'H'},
                                                                    {wire::rcKeyUp, 'H'},
                                                                    {wire::rcKeyUp, shift},
                                                                    {wire::rcKeyDown, 'I'},
                                                                    {wire::rcKeyUp, 'I'},
                                                                    {wire::rcKeyDown, 0x20},
                                                                    {wire::rcKeyUp, 0x20},
                                                                    {wire::rcKeyDown, '4'},
                                                                    {wire::rcKeyUp, '4'},
                                                                    {wire::rcKeyDown, 0xBF},
                                                                    {wire::rcKeyUp, 0xBF}})
    FViewer->Send(type, KeyPayload(key));
  const std::vector<std::string> events =
      recorder.Collect([](const std::string& ALine) { return ALine == "release slash"; });
  EXPECT_EQ(events, (std::vector<std::string>{"press Shift_L", "press h", "release h", "release Shift_L", "press i",
                                              "release i", "press space", "release space", "press 4", "release 4",
                                              "press slash", "release slash"}));
  EXPECT_EQ(recorder.Typed(), "Hi 4/");
}

TEST_F(RelayedStudentTest, EveryKindOfKeyReachesTheWindowAsItsKeysym) {
  struct TRow {
    const char* Description;
    uint16_t VirtualKey;
    KeySym Expected;
  };
  const std::vector<TRow> rows{
      {"letter", 'Q', XK_q},
      {"digit", '0', XK_0},
      {"enter", 0x0D, XK_Return},
      {"tab", 0x09, XK_Tab},
      {"backspace", 0x08, XK_BackSpace},
      {"escape", 0x1B, XK_Escape},
      {"punctuation", 0xBA, XK_semicolon},
      {"quote", 0xDE, XK_apostrophe},
      {"angle bracket key, which the comma key also has with Shift", 0xE2, XK_less},
      {"Korean/English toggle", 0x15, XK_Hangul},
      {"Hanja key", 0x19, XK_Hangul_Hanja},
      {"first function key", 0x70, XK_F1},
      {"twelfth function key", 0x7B, XK_F12},
      {"last function key, absent from the keyboard map", 0x87, XK_F24},
      {"another key absent from the keyboard map", 0x6C, XK_KP_Separator},
      {"arrow", 0x25, XK_Left},
      {"delete", 0x2E, XK_Delete},
      {"home", 0x24, XK_Home},
      {"right control", 0xA3, XK_Control_R},
      {"the high byte of the code is not part of the key", 0x0141, XK_a},
  };
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  std::vector<std::string> expected;
  for (const TRow& row : rows) {
    FViewer->Send(wire::rcKeyDown, KeyPayload(row.VirtualKey));
    FViewer->Send(wire::rcKeyUp, KeyPayload(row.VirtualKey));
    expected.push_back(std::string("press ") + XKeysymToString(row.Expected));
    expected.push_back(std::string("release ") + XKeysymToString(row.Expected));
  }
  const std::vector<std::string> events = recorder.Collect(
      [&, count = size_t(0)](const std::string&) mutable { return ++count == expected.size(); });
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(events[2 * i], expected[2 * i]) << rows[i].Description;
    EXPECT_EQ(events[2 * i + 1], expected[2 * i + 1]) << rows[i].Description;
  }
}

TEST_F(RelayedStudentTest, MouseFlagsBecomePointerAndButtonEvents) {
  struct TRow {
    const char* Description;
    uint8_t Type;
    uint16_t Flags;
    int32_t X;
    int32_t Y;
    std::vector<std::string> Expected;
  };
  const std::vector<TRow> rows{
      {"left click at the absolute top-left corner", wire::rcMouseEvent, wire::mfMove | wire::mfAbsolute | wire::mfLeftDown | wire::mfLeftUp, 0, 0,
       {"motion 0,0", "button 1 down", "button 1 up"}},
      {"absolute bottom-right corner", wire::rcMouseEvent, wire::mfMove | wire::mfAbsolute, wire::kAbsoluteRange, wire::kAbsoluteRange,
       {"motion 639,479"}},
      {"absolute middle", wire::rcMouseEvent2, wire::mfMove | wire::mfAbsolute, 16384, 49152, {"motion 160,359"}},
      {"relative move in pixels", wire::rcMouseEvent, wire::mfMove, 10, -5, {"motion 310,195"}},
      {"right button", wire::rcMouseEvent, wire::mfRightDown | wire::mfRightUp, 0, 0, {"button 3 down", "button 3 up"}},
      {"middle button held", wire::rcMouseEvent2, wire::mfMiddleDown, 0, 0, {"button 2 down"}},
      {"middle button let go", wire::rcMouseEvent2, wire::mfMiddleUp, 0, 0, {"button 2 up"}},
      {"first extra button", wire::rcMouseEvent, wire::mfXDown | wire::mfXUp, 1, 0, {"button 8 down", "button 8 up"}},
      {"second extra button", wire::rcMouseEvent, wire::mfXDown | wire::mfXUp, 2, 0, {"button 9 down", "button 9 up"}},
      {"wheel two notches away from the user", wire::rcMouseEvent, wire::mfWheel, 2 * wire::kWheelDelta, 0,
       {"button 4 down", "button 4 up", "button 4 down", "button 4 up"}},
      {"wheel one notch toward the user", wire::rcMouseEvent, wire::mfWheel, -wire::kWheelDelta, 0, {"button 5 down", "button 5 up"}},
      {"wheel less than a notch", wire::rcMouseEvent, wire::mfWheel, 30, 0, {"button 4 down", "button 4 up"}},
      {"horizontal wheel to the right", wire::rcMouseEvent, wire::mfHWheel, wire::kWheelDelta, 0, {"button 7 down", "button 7 up"}},
      {"horizontal wheel to the left", wire::rcMouseEvent, wire::mfHWheel, -wire::kWheelDelta, 0, {"button 6 down", "button 6 up"}},
      {"a move with the wheel flag carries no wheel amount", wire::rcMouseEvent, wire::mfMove | wire::mfWheel, 5, 5, {"motion 305,205"}},
  };
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  for (const TRow& row : rows) {
    PointerAt(recorder, 300, 200);
    recorder.Collect([](const std::string& ALine) { return ALine == "motion 300,200"; }, milliseconds(300));
    FViewer->Send(row.Type, MousePayload(row.Flags, row.X, row.Y));
    TypeSentinel();
    std::vector<std::string> events = recorder.Collect(IsSentinel);
    std::erase_if(events, [](const std::string& ALine) { return ALine == "press z" || IsSentinel(ALine); });
    EXPECT_EQ(events, row.Expected) << row.Description;
  }
}

TEST_F(RelayedStudentTest, ABatchAfterTheAskDecodesToTheScreen) {
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  Display* display = recorder.XDisplay();
  // A red square over the black screen.
  const Window square = XCreateSimpleWindow(display, DefaultRootWindow(display), 128, 64, 64, 64, 0, 0, 0xFF0000);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(display, square, CWOverrideRedirect, &attributes);
  XMapRaised(display, square);
  XSync(display, False);

  FViewer->Send(kAskTessel);
  tessel::TTesselDecoder decoder;
  int frames = 0;
  while (decoder.BatchesDone() == 0) {
    std::optional<TWirePacket> packet = FViewer->Next();
    ASSERT_TRUE(packet.has_value()) << "the batch ended early after " << frames << " frames";
    std::string frame = WireHeader(uint32_t(packet->Data.size() + 3), packet->Type) + packet->Data;
    ASSERT_LE(frame.size(), size_t(wire::kMaxFrameSize));
    ASSERT_TRUE(decoder.Feed(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
    ++frames;
  }
  ASSERT_EQ(decoder.Width(), kTestScreenWidth);
  ASSERT_EQ(decoder.Height(), kTestScreenHeight);
  auto channels = [&](int AX, int AY) {
    const uint32_t pixel = decoder.Pixels()[size_t(AY * decoder.Width() + AX)];
    return std::vector<int>{int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)};
  };
  for (auto [x, y] : std::vector<std::pair<int, int>>{{130, 66}, {160, 96}, {190, 126}}) {
    const std::vector<int> red = channels(x, y);
    EXPECT_GT(red[0], 220) << x << "," << y;
    EXPECT_LT(red[1], 40) << x << "," << y;
    EXPECT_LT(red[2], 40) << x << "," << y;
  }
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {400, 300}, {639, 479}}) {
    const std::vector<int> black = channels(x, y);
    EXPECT_LT(*std::max_element(black.begin(), black.end()), 30) << x << "," << y;
  }
}

// A port on which nothing listens.
int ClosedPort() {
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(socket);
  return ntohs(address.sin_port);
}

TEST(RemoteServerTest, AnUnreachableRelayRaisesOneConnectErrorOnTheMainThread) {
  TRemoteServer student;
  int errors = 0;
  int others = 0;
  bool onMain = false;
  student.OnConnectError = [&](TRemoteServer&) {
    ++errors;
    onMain = foundation::TDispatcher::Main()->IsOwnerThread();
  };
  student.OnConnected = student.OnDisconnected = [&](TRemoteServer&) { ++others; };
  student.Connect("127.0.0.1", ClosedPort());
  ASSERT_TRUE(PumpUntil([&] { return errors > 0; }));
  PumpUntil([] { return false; }, milliseconds(300));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(others, 0);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(student.Connected());
}

TEST(RemoteServerTest, AnEventStillOnItsWayWhenTheLinkIsFreedIsDropped) {
  TTestPeer relay;
  auto student = std::make_unique<TRemoteServer>();
  int raised = 0;
  student->OnConnectionID = [&](TRemoteServer&, int32_t) { ++raised; };
  student->OnPeerConnected = [&](TRemoteServer&) { ++raised; };
  student->Connect("127.0.0.1", relay.Port());
  ASSERT_TRUE(relay.Accept());
  relay.Write(WirePacket(wire::rcConnectionID, NumberPayload(5)) + WirePacket(wire::rcPeerConnected, ""));
  // The number is stored on the I/O thread before the events are handed to the main thread, which
  // has not run them yet: a new accepted request frees the link now.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (student->ConnectionID() != 5 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(student->ConnectionID(), 5);
  std::this_thread::sleep_for(milliseconds(50));
  student.reset();
  PumpUntil([] { return false; }, milliseconds(200));
  EXPECT_EQ(raised, 0);
}

// The student's link on a relay of the test's own, which can send whatever it likes.
class OwnRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FStudent.OnConnectionID = [&](TRemoteServer&, int32_t ANumber) { FEvents.push_back("number " + std::to_string(ANumber)); };
    FStudent.OnPeerConnectError = [&](TRemoteServer&) { FEvents.push_back("peer connect error"); };
    FStudent.OnPeerConnected = [&](TRemoteServer&) { FEvents.push_back("peer connected"); };
    FStudent.OnPeerDisconnected = [&](TRemoteServer&) { FEvents.push_back("peer disconnected"); };
    FStudent.Connect("127.0.0.1", FRelay.Port());
    ASSERT_TRUE(FRelay.Accept());
  }

  // The next packet from the student other than a keep-alive.
  std::optional<TWirePacket> Next(milliseconds ATimeout = milliseconds(5000)) {
    for (;;) {
      const std::string header = FRelay.Read(3, ATimeout);
      if (header.size() < 3) return std::nullopt;
      const size_t size = uint8_t(header[0]) | size_t(uint8_t(header[1])) << 8;
      TWirePacket packet{uint8_t(header[2]), FRelay.Read(size - 3, ATimeout)};
      if (packet.Type != wire::kIdlePacketType) return packet;
    }
  }
  // The frames of one batch, up to and with its end.
  std::vector<TWirePacket> Batch() {
    std::vector<TWirePacket> frames;
    while (std::optional<TWirePacket> frame = Next()) {
      frames.push_back(*frame);
      if (frame->Type == wire::ftFrameEnd) break;
    }
    return frames;
  }

  TTestPeer FRelay;
  TRemoteServer FStudent;
  std::vector<std::string> FEvents;
};

TEST_F(OwnRelayTest, ControlPacketsReachTheMainThreadInOrder) {
  FRelay.Write(WirePacket(wire::rcConnectionID, NumberPayload(123456)));
  FRelay.Write(WirePacket(wire::rcPeerConnectError, ""));
  FRelay.Write(WirePacket(wire::rcPeerConnected, ""));
  FRelay.Write(WirePacket(wire::rcPeerDisconnected, ""));
  ASSERT_TRUE(PumpUntil([&] { return FEvents.size() == 4; }));
  EXPECT_EQ(FEvents, (std::vector<std::string>{"number 123456", "peer connect error", "peer connected",
                                               "peer disconnected"}));
  EXPECT_EQ(FStudent.ConnectionID(), 123456);
}

TEST_F(OwnRelayTest, NothingIsSentBeforeAJoinAndEveryJoinStartsAFreshCompressor) {
  FRelay.Write(WirePacket(kAskTessel, ""));
  EXPECT_FALSE(Next(milliseconds(500)).has_value());

  FRelay.Write(WirePacket(wire::rcPeerConnected, ""));
  FRelay.Write(WirePacket(kAskTessel, ""));
  const std::vector<TWirePacket> first = Batch();
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(first.front().Type, wire::ftFrameStart);
  FRelay.Write(WirePacket(kAskTessel, ""));
  const std::vector<TWirePacket> unchanged = Batch();
  ASSERT_FALSE(unchanged.empty());
  EXPECT_LT(unchanged.size(), first.size());

  // A second join: the new compressor knows nothing of what was sent and sends the whole screen.
  FRelay.Write(WirePacket(wire::rcPeerConnected, ""));
  FRelay.Write(WirePacket(kAskTessel, ""));
  const std::vector<TWirePacket> again = Batch();
  EXPECT_EQ(again.size(), first.size());
}

TEST_F(OwnRelayTest, BadInputIsIgnoredAndTraced) {
  TRecorder recorder(TestDisplay());
  ASSERT_TRUE(recorder.Ok());
  FRelay.Write(WirePacket(wire::rcCursorPos, MousePayload(0, 50, 60)));
  ASSERT_TRUE(PumpUntil([&] { return recorder.Pointer() == std::make_pair(50, 60); }));
  recorder.Collect([](const std::string& ALine) { return ALine == "motion 50,60"; }, milliseconds(300));

  foundation::TTraceCapture trace;
  struct TRow {
    const char* Description;
    std::string Packet;
    const char* Trace;
  };
  const std::vector<TRow> rows{
      {"connection number cut short", WirePacket(wire::rcConnectionID, "abc"), "packet 101 of 6 bytes"},
      {"key press without its code", WirePacket(wire::rcKeyDown, "A"), "packet 106 of 4 bytes"},
      {"key release with nothing", WirePacket(wire::rcKeyUp, ""), "packet 107 of 3 bytes"},
      {"mouse event cut short", WirePacket(wire::rcMouseEvent, MousePayload(wire::mfLeftDown, 0, 0).substr(0, 9)),
       "packet 108 of 12 bytes"},
      {"second mouse event without coordinates", WirePacket(wire::rcMouseEvent2, KeyPayload(wire::mfLeftDown)),
       "packet 110 of 5 bytes"},
      {"cursor position cut short", WirePacket(wire::rcCursorPos, MousePayload(0, 1, 1).substr(0, 8)),
       "packet 109 of 11 bytes"},
      {"unknown key code", WirePacket(wire::rcKeyDown, KeyPayload(0x07)), "unknown key code 0x0007"},
      {"unknown key code in the high range", WirePacket(wire::rcKeyUp, KeyPayload(0xFF)), "unknown key code 0x00FF"},
      {"cursor right of the screen", WirePacket(wire::rcCursorPos, MousePayload(0, kTestScreenWidth, 10)),
       "position (640, 10) off the screen"},
      {"cursor above the screen", WirePacket(wire::rcCursorPos, MousePayload(0, 10, -1)),
       "position (10, -1) off the screen"},
      {"absolute move beyond the range", WirePacket(wire::rcMouseEvent, MousePayload(wire::mfMove | wire::mfAbsolute, 70000, 10)),
       "absolute position (70000, 10) off the screen"},
      {"click at a negative absolute point", WirePacket(wire::rcMouseEvent, MousePayload(wire::mfMove | wire::mfAbsolute | wire::mfLeftDown, -5, 0)),
       "absolute position (-5, 0) off the screen"},
  };
  for (const TRow& row : rows) FRelay.Write(row.Packet);
  FRelay.Write(WirePacket(wire::rcKeyDown, KeyPayload('Z')));
  FRelay.Write(WirePacket(wire::rcKeyUp, KeyPayload('Z')));
  EXPECT_EQ(recorder.Collect(IsSentinel), (std::vector<std::string>{"press z", Sentinel()}));
  EXPECT_EQ(recorder.Pointer(), std::make_pair(50, 60));
  EXPECT_EQ(FStudent.ConnectionID(), -1);
  for (const TRow& row : rows) EXPECT_EQ(trace.Matching(row.Trace).size(), 1u) << row.Description;
  PumpUntil([] { return false; }, milliseconds(100));
  EXPECT_TRUE(FEvents.empty());
}

TEST_F(OwnRelayTest, WithoutADisplayInputAndFramesAreDroppedWithATrace) {
  foundation::TTraceCapture trace;
  const std::string display = TestDisplay();
  ::setenv("DISPLAY", ":9999", 1);
  FRelay.Write(WirePacket(wire::rcKeyDown, KeyPayload('A')));
  FRelay.Write(WirePacket(wire::rcCursorPos, MousePayload(0, 10, 10)));
  FRelay.Write(WirePacket(wire::rcPeerConnected, ""));
  FRelay.Write(WirePacket(kAskTessel, ""));
  const bool nothingSent = !Next(milliseconds(800)).has_value();
  ::setenv("DISPLAY", display.c_str(), 1);
  EXPECT_TRUE(nothingSent);
  EXPECT_EQ(trace.Matching("TInputReplay - the X display cannot be opened; input ignored").size(), 1u);
  EXPECT_EQ(trace.Matching("TInputReplay - no display; input ignored").size(), 1u);
  EXPECT_EQ(trace.Matching("TTesselUnit.do_execute - the X display cannot be opened").size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return !FEvents.empty(); }));
  EXPECT_EQ(FEvents, std::vector<std::string>{"peer connected"});
}

}  // namespace
}  // namespace velotap
