#include <gtest/gtest.h>

#include "RemoteTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include <foundation/Dispatcher.h>

namespace velotap {


namespace {
template <typename T>
void Append(std::string& AText, T AValue) {
  AText.append(reinterpret_cast<const char*>(&AValue), sizeof(AValue));
}
}  // namespace

std::string KeyPayload(uint16_t AVirtualKey) {
  std::string payload;
  Append(payload, AVirtualKey);
  return payload;
}

std::string MousePayload(uint16_t AFlags, int32_t AX, int32_t AY) {
  std::string payload;
  Append(payload, AFlags);
  Append(payload, AX);
  Append(payload, AY);
  return payload;
}

std::string NumberPayload(int32_t ANumber) {
  std::string payload;
  Append(payload, ANumber);
  return payload;
}

TViewer::TViewer(int ARelayPort) {
  FSocket.OnReceived = [this](TSuperSocketClient&, wire::TPacket APacket) {
    std::scoped_lock lock(FMutex);
    FPackets.push_back({APacket.Type(), std::string(reinterpret_cast<const char*>(APacket.Data()),
                                                         size_t(APacket.DataSize()))});
    FArrived.notify_all();
  };
  std::mutex mutex;
  std::condition_variable done;
  bool connected = false;
  FSocket.OnConnected = [&](TSuperSocketClient&) {
    std::scoped_lock lock(mutex);
    connected = true;
    done.notify_all();
  };
  FSocket.Connect("127.0.0.1", ARelayPort);
  std::unique_lock lock(mutex);
  done.wait_for(lock, std::chrono::seconds(5), [&] { return connected; });
}

TViewer::~TViewer() { FSocket.Terminate(); }

bool TViewer::Join(int32_t ANumber) {
  Send(102, NumberPayload(ANumber));
  for (;;) {
    std::optional<TWirePacket> packet = Next();
    if (!packet) return false;
    if (packet->Type == 104) return true;
    if (packet->Type == 103) return false;
  }
}

void TViewer::Send(uint8_t AType, const std::string& APayload) {
  const auto packet = wire::TPacketBuffer::Make(AType, APayload);
  FSocket.Send(packet->View());
}

std::optional<TWirePacket> TViewer::Next(std::chrono::milliseconds ATimeout) {
  std::unique_lock lock(FMutex);
  // The relay's own number (101) is of no interest to a viewer.
  for (;;) {
    if (!FArrived.wait_for(lock, ATimeout, [&] { return !FPackets.empty(); })) return std::nullopt;
    TWirePacket packet = std::move(FPackets.front());
    FPackets.pop_front();
    if (packet.Type != 101) return packet;
  }
}

TRecorder::TRecorder(const std::string& ADisplayName) {
  FDisplay = XOpenDisplay(ADisplayName.c_str());
  if (!FDisplay) return;
  const int screen = DefaultScreen(FDisplay);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(FDisplay, screen);
  attributes.event_mask =
      KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(FDisplay, RootWindow(FDisplay, screen), 0, 0, unsigned(DisplayWidth(FDisplay, screen)),
                    unsigned(DisplayHeight(FDisplay, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(FDisplay, window);
  XEvent event;
  do XNextEvent(FDisplay, &event);
  while (event.type != MapNotify);
  XSetInputFocus(FDisplay, window, RevertToParent, CurrentTime);
  XSync(FDisplay, False);
  FWindow = window;
}

TRecorder::~TRecorder() {
  if (FDisplay) XCloseDisplay(FDisplay);
}

std::vector<std::string> TRecorder::Collect(const std::function<bool(const std::string&)>& AUntil,
                                            std::chrono::milliseconds ATimeout) {
  std::vector<std::string> lines;
  const auto until = std::chrono::steady_clock::now() + ATimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (!XPending(FDisplay)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    XEvent event;
    XNextEvent(FDisplay, &event);
    std::string line;
    switch (event.type) {
      case MappingNotify:
        XRefreshKeyboardMapping(&event.xmapping);
        continue;
      case KeyPress:
      case KeyRelease: {
        char text[8] = {};
        KeySym keysym = NoSymbol;
        const int length = XLookupString(&event.xkey, text, sizeof(text) - 1, &keysym, nullptr);
        // The key's first keysym as the server has it now: Xlib's cached copy of the map was seen
        // to lag behind a change another client made just before the key, naming a freshly bound
        // key "?" in about half the runs.
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(FDisplay, KeyCode(event.xkey.keycode), 1, &perCode);
        const char* name = map && perCode > 0 ? XKeysymToString(map[0]) : nullptr;
        if (map) XFree(map);
        line = std::string(event.type == KeyPress ? "press " : "release ") + (name ? name : "?");
        if (event.type == KeyPress && length == 1 && text[0] >= ' ') FTyped += text[0];
        break;
      }
      case ButtonPress:
      case ButtonRelease:
        line = "button " + std::to_string(event.xbutton.button) + (event.type == ButtonPress ? " down" : " up");
        break;
      case MotionNotify:
        line = "motion " + std::to_string(event.xmotion.x_root) + "," + std::to_string(event.xmotion.y_root);
        break;
      default:
        continue;
    }
    lines.push_back(line);
    if (AUntil(line)) break;
  }
  return lines;
}

std::pair<int, int> TRecorder::Pointer() {
  Window root;
  Window child;
  int rootX = -1;
  int rootY = -1;
  int x;
  int y;
  unsigned mask;
  XQueryPointer(FDisplay, DefaultRootWindow(FDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
  return {rootX, rootY};
}

bool PumpUntil(const std::function<bool()>& ACondition, std::chrono::milliseconds ATimeout) {
  const auto until = std::chrono::steady_clock::now() + ATimeout;
  const std::shared_ptr<foundation::TDispatcher> dispatcher = foundation::TDispatcher::Main();
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    dispatcher->ProcessFor(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace velotap
