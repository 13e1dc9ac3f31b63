#pragma once

// The process-wide facade of the board link: one connection at a time, built anew by every
// Connect or Open and forgotten by Close; every forwarding call does nothing without a connection.
// Every connection reports through the events held here, as they stand when it reports.
// Threading: main thread (the bus handlers and the terminal call it); Connected from any thread.
// Events are set on the main thread before the first connection.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SerialUnit.h"
#include "foundation/HandleComponent.h"

namespace board {

class TSerial {
 public:
  static TSerial& Obj();

  // Opens the port named after the first blank of AText (or all of it); a port that cannot be
  // opened leaves no connection, and the reason is traced and reported (OpenFailed). A port that
  // vanishes later is watched for: when the same device returns (its path, or its USB serial
  // number under /dev/serial/by-id) it is opened again by itself (Reconnected).
  void Connect(const std::string& AText);
  void Open();
  void Close();
  // At program end: the worker is told to stop and not waited for.
  void Terminate();

  bool Connected() const;
  std::string Port() const;
  void SetPort(const std::string& APort);
  std::vector<std::string> PortList();
  // The terminal text gathered since the last call.
  std::string GetText();

  void Stop();
  void Reboot();
  void StopMain();
  // A line of the program's own in the terminal (see TSerialLineParser::Notice).
  void Notice(const std::string& AText);
  // The reset control of a device without modem lines (the simulated board's), for every opening.
  void SetResetControl(const std::string& APath);
  void Write(const std::string& AText);
  // Types a line or a slash command into the board (see WriteLnInput); a line holding characters
  // the prompt's line editor may drop goes as the statement of TypedLine while the board waits at
  // its prompt.
  void WriteLn(const std::string& AText);
  void RunCode(const std::string& AText, bool ANeedStop);
  void SaveToFile(const std::string& AFilename, const std::string& AText, bool ANeedStop);
  void UploadFile(const std::string& AFilename, bool ANeedStop);
  void UploadFile(const std::string& AFilename, const std::string& AAs, bool ANeedStop);
  // Runs AProgram as it is; a board without raw-paste is typed the lines of APromptInput.
  void RunProgram(const std::string& AProgram, const std::vector<std::string>& APromptInput);

  // The current connection, or none.
  TSerialUnit* Unit() const { return FSerialUnit.get(); }

  TBoardEvents& Events() { return FEvents; }

 private:
  TSerial();
  void EnsureConnection();
  // False when the port could not be opened (reported unless AQuiet).
  bool OpenNew(const std::string& APort, const char* ACaller, bool AQuiet = false);
  // The port of the connection has gone: watch for it to come back.
  void PortLost();
  void WatchForPort(uint64_t AWatch);

  void SetUnit(std::unique_ptr<TSerialUnit> AUnit);
  std::unique_ptr<TSerialUnit> NewUnit();

  // Only the main thread changes FSerialUnit, and reads it without the lock; other threads read it
  // under FUnitCS.
  mutable std::mutex FUnitCS;
  std::unique_ptr<TSerialUnit> FSerialUnit;
  TBoardEvents FEvents;
  // Main thread only:
  std::string FResetControl;
  std::string FLostPort;    // the port being watched for
  std::string FLostAlias;   // its /dev/serial/by-id name, when it has one
  std::string FPortAlias;   // the by-id name of the port opened last
  uint64_t FWatch = 0;      // changes whenever a watch ends; a stale poll stops
  bool FRescueAfterReopen = false;
  bool FStopMainAfterReopen = false;
  // Worker-thread reports reach the main thread through it. Last, so that it goes first.
  std::unique_ptr<foundation::THandleComponent> FOwner;
};

}  // namespace board
