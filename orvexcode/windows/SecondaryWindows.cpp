/*
 * Owns the secondary windows and builds them in member order. The simulation and message windows
 * get the main window to centre on.
 */
#include "SecondaryWindows.h"

#include "FmEditor.h"
#include "FmMessage.h"
#include "FmSVG.h"
#include "FmSimulation.h"
#include "FmWeb.h"

namespace windows {

TSecondaryWindows::TSecondaryWindows(QWidget* AMainWindow)
    : Simulation(std::make_unique<TfmSimulation>(AMainWindow)),
      Message(std::make_unique<TfmMessage>(AMainWindow)),
      Web(std::make_unique<TfmWeb>()),
      Editor(std::make_unique<TfmEditor>()),
      SVG(std::make_unique<TfmSVG>()) {}

// Resets in the reverse of construction order explicitly, so the teardown order is written out
// rather than left to member order.
TSecondaryWindows::~TSecondaryWindows() {
  SVG.reset();
  Editor.reset();
  Web.reset();
  Message.reset();
  Simulation.reset();
}

}  // namespace windows
