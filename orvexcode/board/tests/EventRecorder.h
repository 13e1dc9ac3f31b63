#pragma once

// Keeps what the board link reports, in order: each report as a code ("PortOpened", "PortClosed",
// "BoardStarted", "Banner", "Value", "FileListed") with its values, and a count of the times
// terminal text was announced.
// Threading: any thread may report (PortClosed comes from the serial worker); one lock guards the
// reports.

#include <mutex>
#include <string>
#include <vector>

#include "orvexcode/board/BoardEvents.h"

namespace board::testing {

struct TReport {
  std::string Code;
  std::string A;  // Banner: type; Value: name; FileListed: file name; SaveFailed: file; OpenFailed: kind
  std::string B;  // Banner: version; Value: value; FileListed: source; OpenFailed: detail
  std::string C;  // Value: the whole line; OpenFailed: port
};

class TEventRecorder {
 public:
  // Events that report here; Line is left empty.
  TBoardEvents Events() {
    TBoardEvents events;
    events.PortOpened = [this] { Keep({"PortOpened"}); };
    events.PortClosed = [this] { Keep({"PortClosed"}); };
    events.BoardStarted = [this] { Keep({"BoardStarted"}); };
    events.FirmwareBanner = [this](const TBoardIdentity& AIdentity) { Keep({"Banner", AIdentity.Type, AIdentity.Version}); };
    events.ValueLine = [this](const TValueLine& ALine) { Keep({"Value", ALine.Name, ALine.Value, ALine.Text}); };
    events.FileListed = [this](const TListedFile& AFile) { Keep({"FileListed", AFile.Filename, AFile.Source}); };
    events.StopIgnored = [this](bool ARestarted) { Keep({"StopIgnored", ARestarted ? "restarted" : ""}); };
    events.NotDone = [this](const TNotDone& AWhat) {
      Keep({AWhat.Kind == TNotDone::TKind::SaveFailed ? "SaveFailed" : "ProgramNotRun", AWhat.Filename});
    };
    events.MainStopped = [this](bool AOk) { Keep({"MainStopped", AOk ? "off" : "none"}); };
    events.OpenFailed = [this](const TOpenFailure& AFailure) {
      static const char* const kKinds[] = {"other", "missing", "permission", "busy"};
      Keep({"OpenFailed", kKinds[static_cast<int>(AFailure.Kind)], AFailure.Detail, AFailure.Port});
    };
    events.Reconnected = [this](const std::string& APort) { Keep({"Reconnected", APort}); };
    events.TextWaiting = [this] {
      std::scoped_lock lock(FLock);
      ++FTextWaiting;
    };
    return events;
  }

  std::vector<TReport> Reports() const {
    std::scoped_lock lock(FLock);
    return FReports;
  }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& report : Reports()) codes.push_back(report.Code);
    return codes;
  }
  int Count(const std::string& ACode) const {
    int count = 0;
    for (const auto& report : Reports()) count += report.Code == ACode;
    return count;
  }
  // The last report of ACode, or an empty one.
  TReport Last(const std::string& ACode) const {
    TReport last;
    for (const auto& report : Reports()) {
      if (report.Code == ACode) last = report;
    }
    return last;
  }
  int TextWaiting() const {
    std::scoped_lock lock(FLock);
    return FTextWaiting;
  }
  void Clear() {
    std::scoped_lock lock(FLock);
    FReports.clear();
    FTextWaiting = 0;
  }

 private:
  void Keep(TReport AReport) {
    std::scoped_lock lock(FLock);
    FReports.push_back(std::move(AReport));
  }

  mutable std::mutex FLock;
  std::vector<TReport> FReports;
  int FTextWaiting = 0;
};

}  // namespace board::testing
