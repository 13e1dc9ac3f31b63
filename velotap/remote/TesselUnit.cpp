#include "TesselUnit.h"

#include <X11/Xlib.h>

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
  FScheduler = std::make_unique<TScheduler>(
      [this](TScheduler&, int ATask, const std::string&, void*, int, int ATag) { do_execute(ATask, ATag); },
      [](TScheduler&) {});
}

TTesselUnit::~TTesselUnit() {
  FScheduler.reset();
  FTessel.reset();
}

void TTesselUnit::Prepare(int AMonitorIndex) { FScheduler->Add(tkPrepare, {}, nullptr, 0, AMonitorIndex); }

void TTesselUnit::Execute() { FScheduler->Add(tkExecute); }

void TTesselUnit::Terminate() { FScheduler->TerminateNow(); }

void TTesselUnit::TerminateAndWait() { FScheduler->TerminateAndWait(); }

void TTesselUnit::do_execute(int ATask, int ATag) {
  try {
    switch (ATask) {
      case tkPrepare: {
        FTessel.reset();
        FTessel = std::make_unique<TTessel>();
        FTessel->setSpeed(1);
        int width = 0;
        int height = 0;
        MonitorSize(ATag, width, height);
        FTessel->Prepare(width, height);
        break;
      }
      case tkExecute:
        if (!FTessel) break;
        FTessel->Execute(0, 0);
        while (const uint8_t* frame = FTessel->GetDeskFrame()) {
          // A frame's header is a packet's: the frame goes out as one packet.
          if (FOnData) FOnData(*this, wire::TPacket(frame));
        }
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    foundation::Trace(std::string("TTesselUnit.do_execute - ") + e.what());
  } catch (...) {
    foundation::Trace("TTesselUnit.do_execute - unknown error");
  }
}

}  // namespace velotap
