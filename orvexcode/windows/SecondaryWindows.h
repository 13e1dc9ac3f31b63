#pragma once

// The windows made once at start-up after the main window and the block coding window, in the
// start-up order: simulation, message, web, editor, image editor. They live until the program ends
// and go in the reverse order, before the browser profile is released.
// Threading: the user-interface thread only.

#include <memory>

class QWidget;

namespace windows {

class TfmSimulation;
class TfmMessage;
class TfmWeb;
class TfmEditor;
class TfmSVG;

struct TSecondaryWindows {
  explicit TSecondaryWindows(QWidget* AMainWindow);
  ~TSecondaryWindows();

  std::unique_ptr<TfmSimulation> Simulation;
  std::unique_ptr<TfmMessage> Message;
  std::unique_ptr<TfmWeb> Web;
  std::unique_ptr<TfmEditor> Editor;
  std::unique_ptr<TfmSVG> SVG;
};

}  // namespace windows
