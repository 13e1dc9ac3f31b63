#include "Serial.h"

#include <exception>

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

TSerial::TSerial() = default;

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
  return std::make_unique<TSerialUnit>(std::move(events));
}

void TSerial::SetUnit(std::unique_ptr<TSerialUnit> AUnit) {
  std::scoped_lock lock(FUnitCS);
  FSerialUnit = std::move(AUnit);
}

void TSerial::EnsureConnection() {
  if (!FSerialUnit) SetUnit(NewUnit());
}

void TSerial::OpenNew(const std::string& APort, const char* ACaller) {
  Close();
  auto unit = NewUnit();
  unit->SetPort(APort);
  try {
    unit->Open();
  } catch (const std::exception& error) {
    // No message for the user here: the page that asked decides what to show.
    Trace(std::string(ACaller) + " - " + error.what());
    unit->Close();
    return;
  }
  SetUnit(std::move(unit));
}

void TSerial::Connect(const std::string& AText) {
  const size_t blank = AText.find(' ');
  OpenNew(blank == std::string::npos ? AText : AText.substr(blank + 1), "TSerial.Connect");
}

void TSerial::Open() { OpenNew(Port(), "TSerial.Open"); }

void TSerial::Close() {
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
