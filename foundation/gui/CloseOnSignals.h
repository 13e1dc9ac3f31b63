#pragma once

// Ending well when the desktop ends us: SIGTERM (logout, shutdown, systemctl, kill), SIGHUP (the
// terminal or session went away) and SIGINT (Ctrl-C) become one request to close, taken on Qt's
// main loop, the same path as the window's close button; so does the session manager's request to
// save at logout. The signal handler only writes a byte into a pipe, which a socket notifier reads
// on the main thread: nothing else runs in signal context. After the first request the signals
// have their default effect again, so a second one ends a program whose close hangs.
// Threading: made and used on the main thread; one instance per process.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace foundation {

class TCloseOnSignals : public QObject {
 public:
  explicit TCloseOnSignals(std::function<void()> AOnClose, QObject* AParent = nullptr);
  ~TCloseOnSignals() override;
  TCloseOnSignals(const TCloseOnSignals&) = delete;
  TCloseOnSignals& operator=(const TCloseOnSignals&) = delete;

 private:
  void Request();

  std::function<void()> FOnClose;
  std::unique_ptr<QSocketNotifier> FNotifier;
  bool FRequested = false;
};

}  // namespace foundation
