#include "Serial.h"

#include <exception>
#include <filesystem>

#include "PromptInput.h"
#include "foundation/Trace.h"

using foundation::Trace;

namespace board {

namespace {

// A connection's event that calls the one AEvents holds when it is reported, not the one it held
// when the connection was made.
template <typename... A>
std::function<void(A...)> Forward(const TBoardEvents& AEvents, std::function<void(A...)> TBoardEvents::*AEvent) {
  return [&AEvents, AEvent](A... AArguments) {
    if (const auto& event = AEvents.*AEvent) event(AArguments...);
  };
}

}  // namespace

TSerial& TSerial::Obj() {
  // Lives until the process ends: a worker told to stop at program end may still report.
  static TSerial* serial = new TSerial();
  return *serial;
}

TSerial::TSerial() : FOwner(std::make_unique<foundation::THandleComponent>()) {}

namespace {

// How often a vanished port is looked for.
constexpr auto kWatchEvery = std::chrono::milliseconds(300);

// The /dev/serial/by-id name of ADevice: it carries the USB serial number, which stays when the
// device comes back under another name.
std::string ByIdAlias(const std::string& ADevice, const std::string& AFolder = "/dev/serial/by-id") {
  std::error_code error;
  const auto device = std::filesystem::canonical(ADevice, error);
  if (error) return {};
  for (const auto& entry : std::filesystem::directory_iterator(AFolder, error)) {
    std::error_code link;
    if (std::filesystem::canonical(entry.path(), link) == device) return entry.path().string();
  }
  return {};
}

}  // namespace

std::unique_ptr<TSerialUnit> TSerial::NewUnit() {
  TBoardEvents events;
  events.PortOpened = Forward(FEvents, &TBoardEvents::PortOpened);
  events.PortClosed = Forward(FEvents, &TBoardEvents::PortClosed);
  events.BoardStarted = Forward(FEvents, &TBoardEvents::BoardStarted);
  events.FirmwareBanner = Forward(FEvents, &TBoardEvents::FirmwareBanner);
  events.ValueLine = Forward(FEvents, &TBoardEvents::ValueLine);
  events.FileListed = Forward(FEvents, &TBoardEvents::FileListed);
  events.Line = Forward(FEvents, &TBoardEvents::Line);
  events.TextWaiting = Forward(FEvents, &TBoardEvents::TextWaiting);
  events.MainStopped = [this](bool AOk) {
    FStopMainAfterReopen = false;
    if (FEvents.MainStopped) FEvents.MainStopped(AOk);
  };
  // These may come from the serial worker: they are handed to the main thread.
  auto* owner = FOwner.get();
  events.StopIgnored = [this, owner](bool ARestarted) {
    owner->PostTask([this, ARestarted] {
      if (FEvents.StopIgnored) FEvents.StopIgnored(ARestarted);
    });
  };
  events.NotDone = [this, owner](const TNotDone& AWhat) {
    owner->PostTask([this, AWhat] {
      if (FEvents.NotDone) FEvents.NotDone(AWhat);
    });
  };
  events.PortClosed = [this, owner] {
    if (FEvents.PortClosed) FEvents.PortClosed();
    owner->PostTask([this] { PortLost(); });
  };
  auto unit = std::make_unique<TSerialUnit>(std::move(events));
  if (!FResetControl.empty()) unit->SetResetControl(FResetControl);
  return unit;
}

void TSerial::SetUnit(std::unique_ptr<TSerialUnit> AUnit) {
  std::scoped_lock lock(FUnitCS);
  FSerialUnit = std::move(AUnit);
}

void TSerial::EnsureConnection() {
  if (!FSerialUnit) SetUnit(NewUnit());
}

bool TSerial::OpenNew(const std::string& APort, const char* ACaller, bool AQuiet) {
  Close();
  auto unit = NewUnit();
  unit->SetPort(APort);
  try {
    unit->Open();
  } catch (const std::exception& error) {
    Trace(std::string(ACaller) + " - " + error.what());
    unit->Close();
    if (!AQuiet && FEvents.OpenFailed) {
      const auto* open = dynamic_cast<const EOpenError*>(&error);
      TOpenFailure failure = open ? open->Failure : TOpenFailure{TOpenFailure::TKind::Other, APort, {}, error.what()};
      FEvents.OpenFailed(failure);
    }
    return false;
  }
  FPortAlias = ByIdAlias(APort);
  SetUnit(std::move(unit));
  return true;
}

void TSerial::PortLost() {
  // Only a connection that is still the current one and has really lost its device is watched.
  if (!FSerialUnit || FSerialUnit->Connected() || FSerialUnit->IsTerminated()) return;
  FLostPort = FSerialUnit->Port();
  // A pseudo-terminal's number is handed to the next terminal opened anywhere on the machine: a
  // path of /dev/pts never means the same device again.
  if (FLostPort.rfind("/dev/pts/", 0) == 0) {
    Trace("TSerial.PortLost - " + FLostPort + " has gone; a pseudo-terminal is not watched for");
    return;
  }
  FLostAlias = FPortAlias;
  FRescueAfterReopen = FSerialUnit->RestartedRecently();
  Trace("TSerial.PortLost - " + FLostPort + " has gone; watching for it to come back");
  WatchForPort(++FWatch);
}

void TSerial::WatchForPort(uint64_t AWatch) {
  if (AWatch != FWatch) return;
  std::error_code error;
  std::string port;
  if (std::filesystem::exists(FLostPort, error)) {
    port = FLostPort;
  } else if (!FLostAlias.empty() && std::filesystem::exists(FLostAlias, error)) {
    port = std::filesystem::canonical(FLostAlias, error).string();
  }
  if (!port.empty() && OpenNew(port, "TSerial.Reconnect", true)) {
    ++FWatch;
    if (FRescueAfterReopen) FSerialUnit->Rescue();
    if (FStopMainAfterReopen) FSerialUnit->RenameMain();
    FRescueAfterReopen = FStopMainAfterReopen = false;
    if (FEvents.Reconnected) FEvents.Reconnected(port);
    return;
  }
  FOwner->Dispatcher()->PostDelayed(kWatchEvery, [this, AWatch] { WatchForPort(AWatch); });
}

void TSerial::Connect(const std::string& AText) {
  FRescueAfterReopen = FStopMainAfterReopen = false;
  const size_t blank = AText.find(' ');
  OpenNew(blank == std::string::npos ? AText : AText.substr(blank + 1), "TSerial.Connect");
}

void TSerial::Open() {
  FRescueAfterReopen = FStopMainAfterReopen = false;
  OpenNew(Port(), "TSerial.Open");
}

void TSerial::Close() {
  ++FWatch;
  if (!FSerialUnit) return;
  std::unique_ptr<TSerialUnit> unit;
  {
    std::scoped_lock lock(FUnitCS);
    unit = std::move(FSerialUnit);
  }
  unit->Close();
}

void TSerial::Terminate() {
  try {
    if (FSerialUnit && !FSerialUnit->IsTerminated()) {
      FSerialUnit->Terminate();
      // The worker was only told to stop and may still be leaving its loop at program end, so the
      // connection it uses is left alive.
      std::scoped_lock lock(FUnitCS);
      static_cast<void>(FSerialUnit.release());
    }
  } catch (const std::exception& error) {
    Trace("TSerial.Terminate - " + std::string(error.what()));
  }
}

bool TSerial::Connected() const {
  std::scoped_lock lock(FUnitCS);
  return FSerialUnit && FSerialUnit->Connected();
}

std::string TSerial::Port() const { return FSerialUnit ? FSerialUnit->Port() : std::string(); }

void TSerial::SetPort(const std::string& APort) {
  EnsureConnection();
  FSerialUnit->SetPort(APort);
}

std::vector<std::string> TSerial::PortList() {
  EnsureConnection();
  return FSerialUnit->PortList();
}

std::string TSerial::GetText() {
  EnsureConnection();
  return FSerialUnit->Parser().GetText();
}

void TSerial::Stop() {
  if (FSerialUnit) FSerialUnit->Stop();
}

void TSerial::Reboot() {
  if (FSerialUnit) FSerialUnit->Reboot();
}

void TSerial::StopMain() {
  if (!FSerialUnit) return;
  // A native-USB board comes back under a new connection after its reset: the rename waits for it.
  FStopMainAfterReopen = true;
  FSerialUnit->StopMain();
}

void TSerial::Notice(const std::string& AText) {
  EnsureConnection();
  FSerialUnit->Parser().Notice(AText);
}

void TSerial::SetResetControl(const std::string& APath) {
  FResetControl = APath;
  if (FSerialUnit) FSerialUnit->SetResetControl(APath);
}

void TSerial::Write(const std::string& AText) {
  if (FSerialUnit) FSerialUnit->Write(AText);
}

void TSerial::WriteLn(const std::string& AText) {
  if (!FSerialUnit) return;
  // A line for the prompt that its line editor would not keep goes as a statement that runs it;
  // its echo is shown as the line. A running program's input() gets the line as it is, as only the
  // firmware can hand it over.
  const TTypedLine line = TypedLine(AText);
  if (line.Statement.empty() || !FSerialUnit->Parser().AtPrompt()) {
    FSerialUnit->WriteLn(AText);
    return;
  }
  if (!FSerialUnit->Connected()) return;
  FSerialUnit->Parser().ShowEchoAs(line.Statement, line.Text);
  FSerialUnit->WriteLn(line.Keys + line.Statement);
}

void TSerial::RunCode(const std::string& AText, bool ANeedStop) {
  if (FSerialUnit) FSerialUnit->RunCode(AText, ANeedStop);
}

void TSerial::SaveToFile(const std::string& AFilename, const std::string& AText, bool ANeedStop) {
  if (FSerialUnit) FSerialUnit->SaveToFile(AFilename, AText, ANeedStop);
}

void TSerial::UploadFile(const std::string& AFilename, bool ANeedStop) {
  if (FSerialUnit) FSerialUnit->UploadFile(AFilename, ANeedStop);
}

void TSerial::UploadFile(const std::string& AFilename, const std::string& AAs, bool ANeedStop) {
  if (FSerialUnit) FSerialUnit->UploadFile(AFilename, AAs, ANeedStop);
}

void TSerial::RunProgram(const std::string& AProgram, const std::vector<std::string>& APromptInput) {
  if (!FSerialUnit) return;
  TChunks chunks;
  for (const auto& line : APromptInput) {
    const TChunks typed = WriteLnInput(line).Chunks;
    chunks.insert(chunks.end(), typed.begin(), typed.end());
  }
  FSerialUnit->RunProgram(AProgram, chunks);
}

}  // namespace board
