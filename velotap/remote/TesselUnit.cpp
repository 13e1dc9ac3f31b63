#include "TesselUnit.h"

#include <X11/Xlib.h>

#include <future>
#include <stdexcept>
#include <string>

#include <foundation/Trace.h>
#include <velotap/screen/ScreenSource.h>

namespace velotap {

namespace {

// The size of one monitor of the display, read over a connection of its own.
void MonitorSize(int AMonitorIndex, int& AWidth, int& AHeight) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) throw std::runtime_error("the X display cannot be opened");
  const std::vector<TMonitorRect> monitors = Monitors(display);
  XCloseDisplay(display);
  if (AMonitorIndex < 0 || AMonitorIndex >= int(monitors.size()))
    throw std::runtime_error("there is no monitor " + std::to_string(AMonitorIndex));
  AWidth = monitors[size_t(AMonitorIndex)].Width;
  AHeight = monitors[size_t(AMonitorIndex)].Height;
}

}  // namespace

TTesselUnit::TTesselUnit(TDataEvent AOnData) : FOnData(std::move(AOnData)) {
  std::promise<std::shared_ptr<foundation::TDispatcher>> started;
  FThread = std::thread([this, &started] {
    auto dispatcher = foundation::TDispatcher::Current();
    started.set_value(dispatcher);
    dispatcher->Run();
    // The compressor belongs to this thread: it goes with it.
    FTessel.reset();
  });
  FDispatcher = started.get_future().get();
  FWorker = std::make_unique<foundation::THandleComponent>(FDispatcher);
}

TTesselUnit::~TTesselUnit() { TerminateAndWait(); }

void TTesselUnit::Prepare(int AMonitorIndex) {
  Post([this, AMonitorIndex] { DoPrepare(AMonitorIndex); });
}

void TTesselUnit::Execute() {
  Post([this] { DoExecute(); });
}

void TTesselUnit::Terminate() {
  FStopping = true;
  FDispatcher->Quit();
}

void TTesselUnit::TerminateAndWait() {
  Terminate();
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TTesselUnit::Post(std::function<void()> ARequest) {
  if (FStopping) return;
  FWorker->PostTask([this, request = std::move(ARequest)] {
    if (FStopping) return;
    try {
      request();
    } catch (const std::exception& e) {
      foundation::Trace(std::string("TTesselUnit.do_execute - ") + e.what());
    } catch (...) {
      foundation::Trace("TTesselUnit.do_execute - unknown error");
    }
  });
}

void TTesselUnit::DoPrepare(int AMonitorIndex) {
  FTessel.reset();
  FTessel = std::make_unique<TTessel>();
  FTessel->setSpeed(1);
  int width = 0;
  int height = 0;
  MonitorSize(AMonitorIndex, width, height);
  FTessel->Prepare(width, height);
}

void TTesselUnit::DoExecute() {
  if (!FTessel) return;
  FTessel->Execute(0, 0);
  while (const uint8_t* frame = FTessel->GetDeskFrame()) {
    // A frame's header is a packet's: the frame goes out as one packet.
    if (FOnData) FOnData(*this, wire::TPacket(frame));
  }
}

}  // namespace velotap
