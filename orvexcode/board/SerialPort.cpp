#include "SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "PortAccess.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using foundation::Format;

namespace board {

namespace {

std::string ErrorText(int AError) { return std::strerror(AError); }

}  // namespace

TSerialPort::TSerialPort() = default;

TSerialPort::~TSerialPort() { Close(); }

std::string TSerialPort::GoneReason() const {
  std::scoped_lock lock(FMutex);
  return FGoneReason;
}

void TSerialPort::Open() {
  Close();
  const std::string path = ResolveCase(FPort);
  const int file = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) {
    const int error = errno;
    TOpenFailure failure;
    failure.Port = path;
    failure.Message = Format("cannot open %s: %s", path.c_str(), ErrorText(error).c_str());
    if (error == ENOENT || error == ENODEV || error == ENXIO) failure.Kind = TOpenFailure::TKind::Missing;
    if (error == EACCES || error == EPERM) {
      failure.Kind = TOpenFailure::TKind::Permission;
      failure.Detail = PortGroupToJoin(path);
      const std::string problem = PortAccessProblem(path);
      if (!problem.empty()) failure.Message += "; " + problem;
    }
    // Another program asked for the device alone (TIOCEXCL).
    if (error == EBUSY) {
      failure.Kind = TOpenFailure::TKind::Busy;
      failure.Detail = PortHolder(path);
      failure.Message += "; another program holds it open";
    }
    throw EOpenError(std::move(failure));
  }
  // Two readers of one device each get part of the board's output, so a device that another
  // program holds is not taken. Programs that lock the device agree through the lock; the terminal
  // flag then keeps out programs that merely open it. The lock comes before any setting is
  // changed, so that the holder's settings stay as they are.
  if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(file);
    if (error == EWOULDBLOCK) {
      TOpenFailure failure{TOpenFailure::TKind::Busy, path, PortHolder(path),
                           Format("cannot open %s: another program holds it open", path.c_str())};
      throw EOpenError(std::move(failure));
    }
    throw ESerialError(Format("cannot lock %s: %s", path.c_str(), ErrorText(error).c_str()));
  }
  termios settings{};
  if (::tcgetattr(file, &settings) != 0) {
    const int error = errno;
    ::close(file);
    throw ESerialError(Format("%s is not a serial device: %s", path.c_str(), ErrorText(error).c_str()));
  }
  ::cfmakeraw(&settings);
  ::cfsetispeed(&settings, B115200);
  ::cfsetospeed(&settings, B115200);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::tcsetattr(file, TCSANOW, &settings) != 0) {
    const int error = errno;
    ::close(file);
    throw ESerialError(Format("cannot set up %s: %s", path.c_str(), ErrorText(error).c_str()));
  }
  // DTR and RTS asserted keep a board's reset and boot lines in the running state. They change in
  // one call: RTS alone and then DTR is the sequence that puts a native-USB ESP32 into its download
  // mode. Pseudo-terminals have no modem lines and refuse the call, which does not matter there.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(file, TIOCMBIS, &lines);
  // Hanging up at close would drop the lines in the driver's order; Close releases them itself.
  settings.c_cflag &= ~HUPCL;
  ::tcsetattr(file, TCSANOW, &settings);
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(file);
    throw ESerialError("cannot create a pipe: " + ErrorText(error));
  }
  // From here on, opening the device again fails for other programs (for ordinary users; the
  // superuser is let through and only the lock above stops it).
  ::ioctl(file, TIOCEXCL);
  uint64_t generation;
  {
    std::scoped_lock lock(FMutex);
    FPending.clear();
    FDeliveryPosted = false;
    FGoneReason.clear();
    generation = ++FGeneration;
  }
  FOpenPath = path;
  FFile = file;
  FGone.store(false);
  FAborted.store(false);
  FReader = std::thread(&TSerialPort::ReadLoop, this, file, FWake[0], generation);
  if (OnAfterOpen) OnAfterOpen();
}

void TSerialPort::Close() {
  if (FFile < 0) return;
  {
    std::scoped_lock lock(FMutex);
    ++FGeneration;
    FPending.clear();
    // A delivery task still on its way belongs to the old generation and finds nothing, so the
    // next opening posts its own.
    FDeliveryPosted = false;
  }
  FDrained.notify_all();
  const char wake = 0;
  [[maybe_unused]] const auto written = ::write(FWake[1], &wake, 1);
  if (FReader.joinable()) FReader.join();
  const int file = FFile.exchange(-1);
  // Unsent output is dropped, so that closing never waits for a device that takes no more data.
  ::tcflush(file, TCIOFLUSH);
  // A pseudo-terminal outlives this opening when its other side keeps it, and would keep the flag.
  ::ioctl(file, TIOCNXCL);
  const int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(file, TIOCMBIC, &lines);
  ::close(file);
  ::close(FWake[0]);
  ::close(FWake[1]);
  FWake[0] = FWake[1] = -1;
}

void TSerialPort::Write(const std::string& AData) {
  using TClock = std::chrono::steady_clock;
  const int file = FFile.load();
  if (file < 0) throw ESerialError("the port is not open");
  const char* port = FOpenPath.c_str();
  size_t done = 0;
  auto progress = TClock::now();
  while (done < AData.size()) {
    if (FAborted.load()) throw ESerialError("the write was abandoned");
    if (FGone.load()) throw ESerialError(Format("%s has gone: %s", port, GoneReason().c_str()));
    const ssize_t written = ::write(file, AData.data() + done, AData.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
      progress = TClock::now();
      continue;
    }
    const int error = written < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error == EAGAIN) {
      if (TClock::now() - progress > std::chrono::milliseconds(kWriteStallMs)) {
        throw ESerialError(Format("%s takes no data", port));
      }
      pollfd ready{file, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      continue;
    }
    if (error == EIO || error == ENXIO || error == ENODEV) MarkGone(ErrorText(error));
    throw ESerialError(Format("cannot write to %s: %s", port, ErrorText(error).c_str()));
  }
}

bool TSerialPort::HardReset() {
  const int file = FFile.load();
  int lines = 0;
  if (file >= 0 && ::ioctl(file, TIOCMGET, &lines) == 0) {
    lines = (lines & ~TIOCM_DTR) | TIOCM_RTS;
    ::ioctl(file, TIOCMSET, &lines);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lines |= TIOCM_DTR | TIOCM_RTS;
    ::ioctl(file, TIOCMSET, &lines);
    foundation::Trace("TSerialPort.HardReset - RTS pulsed on " + FOpenPath);
    return true;
  }
  if (FResetControl.empty()) return false;
  const int control = ::open(FResetControl.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (control < 0) {
    foundation::Trace("TSerialPort.HardReset - cannot open the reset control " + FResetControl + ": " + ErrorText(errno));
    return false;
  }
  const bool written = ::write(control, "r", 1) == 1;
  ::close(control);
  foundation::Trace("TSerialPort.HardReset - asked " + FResetControl + " for a reset");
  return written;
}

void TSerialPort::ReadLoop(int AFile, int AWake, uint64_t AGeneration) {
  char buffer[4096];
  for (;;) {
    {
      std::unique_lock lock(FMutex);
      FDrained.wait(lock, [&] { return FPending.size() < kMaxPending || FGeneration != AGeneration; });
      if (FGeneration != AGeneration) return;
    }
    pollfd ready[2] = {{AFile, POLLIN, 0}, {AWake, POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0) {
      if (errno == EINTR) continue;
      MarkGone(ErrorText(errno));
      return;
    }
    if (ready[1].revents) return;
    if (ready[0].revents & POLLIN) {
      const ssize_t count = ::read(AFile, buffer, sizeof buffer);
      if (count > 0) {
        std::string bytes(buffer, static_cast<size_t>(count));
        if (OnArrival) OnArrival(bytes);
        bool post = false;
        {
          std::scoped_lock lock(FMutex);
          if (FGeneration != AGeneration) return;
          // Zero bytes are line noise, not text.
          std::copy_if(bytes.begin(), bytes.end(), std::back_inserter(FPending), [](char c) { return c != 0; });
          post = !FDeliveryPosted && !FPending.empty();
          FDeliveryPosted = FDeliveryPosted || post;
        }
        if (post) FOwner.PostTask([this, AGeneration] { Deliver(AGeneration); });
        continue;
      }
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      MarkGone(count == 0 ? std::string("the device has closed") : ErrorText(errno));
      return;
    }
    if (ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      MarkGone("the device has hung up");
      return;
    }
  }
}

void TSerialPort::Deliver(uint64_t AGeneration) {
  std::string bytes;
  {
    std::scoped_lock lock(FMutex);
    // A task of an earlier opening leaves the flag alone: it belongs to the current one.
    if (FGeneration != AGeneration) return;
    // The flag stays set while this task works, so that the reader posts no task behind it.
    if (FPending.size() <= kMaxDelivery) {
      bytes.swap(FPending);
    } else {
      bytes.assign(FPending, 0, kMaxDelivery);
      FPending.erase(0, kMaxDelivery);
    }
  }
  FDrained.notify_all();
  const std::weak_ptr<bool> alive = FAlive;
  if (!bytes.empty() && OnReceive) OnReceive(bytes);
  if (!alive.lock()) return;
  {
    std::scoped_lock lock(FMutex);
    if (FGeneration != AGeneration) return;
    FDeliveryPosted = !FPending.empty();
    if (!FDeliveryPosted) return;
  }
  // The dispatcher runs every task that is due before it goes back to its loop, tasks posted while
  // it runs included. What arrived meanwhile therefore waits for a timer that comes due after this
  // task's work, and the loop gets its turn in between.
  FOwner.Dispatcher()->PostDelayed(std::chrono::milliseconds(1), [this, alive, AGeneration] {
    if (alive.lock()) Deliver(AGeneration);
  });
}

void TSerialPort::MarkGone(const std::string& AReason) {
  {
    std::scoped_lock lock(FMutex);
    if (FGone.load()) return;
    FGoneReason = AReason;
    FGone.store(true);
  }
  if (OnGone) OnGone(AReason);
}

std::vector<std::string> TSerialPort::PortNames(const std::string& ASysClassTty) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ASysClassTty, error)) {
    std::error_code missing;
    if (std::filesystem::exists(entry.path() / "device", missing)) names.push_back("/dev/" + entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string TSerialPort::ResolveCase(const std::string& APath) {
  std::error_code error;
  const std::filesystem::path path(APath);
  if (std::filesystem::exists(path, error) || !path.has_parent_path()) return APath;
  std::string match;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path(), error)) {
    if (!foundation::SameText(entry.path().filename().string(), path.filename().string())) continue;
    if (!match.empty()) return APath;
    match = entry.path().string();
  }
  return match.empty() ? APath : match;
}

}  // namespace board
