/*
 * Turns SIGTERM, SIGHUP, SIGINT and the session manager's save request into one call of the close
 * callback on Qt's main loop. The constructor opens a non-blocking pipe, watches its read end with
 * a socket notifier and only then installs the handler, which writes one byte. The notifier drains
 * the pipe and calls Request. Request acts only once and puts the default handlers back. The
 * destructor restores them before closing the pipe, so no handler can write to a closed
 * descriptor.
 */
#include "CloseOnSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "foundation/Trace.h"

namespace foundation {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; written by the handler, so plain ints set before any handler is installed.
int GPipe[2] = {-1, -1};

extern "C" void WakeMainLoop(int ASignal) {
  // write may change errno, and the interrupted code may still read it.
  const int saved = errno;
  const char byte = static_cast<char>(ASignal);
  // The result is ignored: with O_NONBLOCK a full pipe fails at once instead of blocking inside
  // the handler, and a full pipe already holds a byte that will wake the loop.
  [[maybe_unused]] const ssize_t written = ::write(GPipe[1], &byte, 1);
  errno = saved;
}

void SetHandler(void (*AHandler)(int)) {
  struct sigaction action {};
  action.sa_handler = AHandler;
  sigemptyset(&action.sa_mask);
  // With SA_RESTART, system calls interrupted by these signals are restarted instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

}  // namespace

TCloseOnSignals::TCloseOnSignals(std::function<void()> AOnClose, QObject* AParent)
    : QObject(AParent), FOnClose(std::move(AOnClose)) {
  // On failure no handler is installed and FNotifier stays null, so the destructor has no notifier
  // to reset.
  if (::pipe2(GPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    Trace("TCloseOnSignals - no pipe for the signals; they keep their default effect");
    return;
  }
  FNotifier = std::make_unique<QSocketNotifier>(GPipe[0], QSocketNotifier::Read);
  connect(FNotifier.get(), &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Reads until the non-blocking pipe is empty, so several queued signals lead to a single
    // Request.
    while (::read(GPipe[0], bytes, sizeof bytes) > 0) {
    }
    Request();
  });
  SetHandler(&WakeMainLoop);
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { Request(); });
  }
}

TCloseOnSignals::~TCloseOnSignals() {
  // Handlers go back to the default first, so none can write to the pipe after it is closed below.
  SetHandler(SIG_DFL);
  FNotifier.reset();
  for (int& end : GPipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void TCloseOnSignals::Request() {
  if (FRequested) return;
  FRequested = true;
  SetHandler(SIG_DFL);
  Trace("TCloseOnSignals - the session or a signal asks the program to close");
  if (FOnClose) FOnClose();
}

}  // namespace foundation
