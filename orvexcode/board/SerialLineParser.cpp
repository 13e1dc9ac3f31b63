#include "SerialLineParser.h"

#include <algorithm>
#include <string_view>

#include "foundation/LanguageStrings.h"
#include "foundation/SystemInfo.h"
#include "foundation/TextUtils.h"

using namespace foundation;

namespace board {

namespace {

bool StartsWith(const std::string& AText, const char* APrefix) { return AText.rfind(APrefix, 0) == 0; }

// The length of the longest prefix of AText, at most ALimit, that ends on a character boundary.
size_t CharBoundaryBefore(const std::string& AText, size_t ALimit) {
  size_t cut = std::min(ALimit, AText.size());
  while (cut > 0 && cut < AText.size() && (static_cast<unsigned char>(AText[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void RemoveBackspaces(std::string& AText) { AText.erase(std::remove(AText.begin(), AText.end(), '\b'), AText.end()); }

std::string ReplaceAllIgnoringCase(const std::string& AText, const std::string& AFrom, const std::string& ATo) {
  const std::string lower = LowerCase(AText);
  const std::string from = LowerCase(AFrom);
  std::string result;
  size_t start = 0;
  for (size_t found; (found = lower.find(from, start)) != std::string::npos; start = found + from.size()) {
    result.append(AText, start, found - start).append(ATo);
  }
  return result.append(AText, start, std::string::npos);
}

// The most echoes of typed statements waited for at once.
constexpr size_t kMaxEchoes = 16;
// The longest prompt, ">>> " or "... ".
constexpr size_t kPromptLength = 4;

}  // namespace

// The first rule that matches a line handles it; a line of no rule is a plain line.
const TSerialLineParser::TMarker TSerialLineParser::kMarkers[] = {
    {"### System.Reboot", nullptr, &TSerialLineParser::Reboot},
    {"### System.Started", nullptr, &TSerialLineParser::Started},
    {"### System.MainIsRunning", nullptr, &TSerialLineParser::MainIsRunning},
    {"### System.Line.", nullptr, &TSerialLineParser::ValueLine},
    {"MicroPython v", "module with", &TSerialLineParser::Banner},
    {"### System.Start.View", nullptr, &TSerialLineParser::StartView},
    {"### System.End.View", nullptr, &TSerialLineParser::EndView},
    {"### System.Failed.Upload: ", nullptr, &TSerialLineParser::SaveFailed},
    {"### System.Main.", nullptr, &TSerialLineParser::MainStopped},
};

void TSerialLineParser::SaveFailed(const std::string& ALine) {
  if (!Events.NotDone) return;
  TNotDone what{TNotDone::TKind::SaveFailed, Trim(ALine.substr(std::string_view("### System.Failed.Upload: ").size()))};
  Events.NotDone(what);
}

void TSerialLineParser::MainStopped(const std::string& ALine) {
  if (Events.MainStopped) Events.MainStopped(StartsWith(ALine, "### System.Main.Off"));
}

void TSerialLineParser::Notice(const std::string& AText) {
  std::scoped_lock lock(FCS);
  // Behind a line the board has begun, the notice starts a line of its own.
  const bool midLine = !FLineTail.empty();
  AppendText((midLine ? "\r\n" : "") + AText + "\r\n");
}

void TSerialLineParser::Execute(const std::string& AText) {
  std::scoped_lock lock(FCS);
  FLineTail += AText;
  if (const size_t end = FLineTail.rfind('\r'); end != std::string::npos) FLineTail.erase(0, end + 1);
  if (FLineTail.size() > kPromptLength) FLineTail.erase(0, FLineTail.size() - kPromptLength);
  // Between calls FBuffer holds no carriage return and no ">>>", so only the new text (and the two
  // bytes before it, for a prompt split over chunks) is searched: a long line arriving in small
  // chunks costs linear time.
  size_t promptFrom = FBuffer.size() > 2 ? FBuffer.size() - 2 : 0;
  const size_t newFrom = FBuffer.size();
  FBuffer += AText;
  size_t start = 0;
  for (size_t end; (end = FBuffer.find('\r', std::max(start, newFrom))) != std::string::npos;) {
    const std::string line = FBuffer.substr(start, end - start) + "\r\n";
    start = end + 1;
    if (start < FBuffer.size() && FBuffer[start] == '\n') ++start;
    HandleLine(line);
  }
  if (start > 0) {
    FBuffer.erase(0, start);
    promptFrom = 0;
  }
  if (FBuffer.find(">>>", promptFrom) != std::string::npos) {
    FTextMayHoldBackspace = FTextMayHoldBackspace || FBuffer.find('\b') != std::string::npos;
    AppendText(FBuffer);
    FBuffer.clear();
  } else if (FBuffer.size() > kMaxBuffer) {
    // The last two bytes stay, as they may begin a prompt.
    const size_t cut = CharBoundaryBefore(FBuffer, FBuffer.size() - 2);
    std::string shown = FBuffer.substr(0, cut);
    RemoveBackspaces(shown);
    AppendText(shown);
    FBuffer.erase(0, cut);
  }
}

std::string TSerialLineParser::GetText() {
  std::scoped_lock lock(FCS);
  TrimText();
  std::string text;
  text.swap(FText);
  FTextMayHoldBackspace = false;
  FTextAnnounced = false;
  return text;
}

void TSerialLineParser::Clear() {
  std::scoped_lock lock(FCS);
  FBuffer.clear();
  FText.clear();
  FTextMayHoldBackspace = false;
  FTextAnnounced = false;
  FSourceCode.clear();
  FLineTail.clear();
  FEchoes.clear();
}

bool TSerialLineParser::AtPrompt() {
  std::scoped_lock lock(FCS);
  return FLineTail == ">>> " || FLineTail == "... ";
}

void TSerialLineParser::ShowEchoAs(const std::string& AStatement, const std::string& ALine) {
  std::scoped_lock lock(FCS);
  FEchoes.emplace_back(AStatement, ALine);
  if (FEchoes.size() > kMaxEchoes) FEchoes.pop_front();
}

std::string TSerialLineParser::Shown(const std::string& ALine) {
  // The echo may follow the prompt on the same line, so the statement is looked for at the end.
  const std::string_view text = std::string_view(ALine).substr(0, ALine.size() - 2);
  for (auto echo = FEchoes.begin(); echo != FEchoes.end(); ++echo) {
    if (!text.ends_with(echo->first)) continue;
    std::string shown = std::string(text.substr(0, text.size() - echo->first.size())) + echo->second + "\r\n";
    FEchoes.erase(echo);
    return shown;
  }
  return ALine;
}

void TSerialLineParser::AppendText(const std::string& AText) {
  if (AText.empty()) return;
  FText += AText;
  // Trimmed only once half the cap again has gathered above it, so that a board printing while
  // nobody collects costs a move of the kept text per half a cap, not per line.
  if (FText.size() > kMaxText + kMaxText / 2) TrimText();
  if (FTextAnnounced) return;
  FTextAnnounced = true;
  if (Events.TextWaiting) Events.TextWaiting();
}

void TSerialLineParser::TrimText() {
  if (FText.size() > kMaxText) FText.erase(0, CharBoundaryBefore(FText, FText.size() - kMaxText));
}

void TSerialLineParser::HandleLine(const std::string& ALine) {
  if (Events.Line) Events.Line(ALine);
  for (const TMarker& marker : kMarkers) {
    if (StartsWith(ALine, marker.Prefix) && (!marker.Contains || ALine.find(marker.Contains) != std::string::npos)) {
      (this->*marker.Action)(ALine);
      return;
    }
  }
  PlainLine(ALine);
}

void TSerialLineParser::Reboot(const std::string&) {
  if (OnWriteLn) OnWriteLn("import machine; machine.reset()");
}

void TSerialLineParser::Started(const std::string&) {
  if (Events.BoardStarted) Events.BoardStarted();
}

void TSerialLineParser::MainIsRunning(const std::string&) {
  AppendText(LangText("MainIsRunning", "\"main.py\" 파일이 실행 중입니다.") + "\r\n");
}

void TSerialLineParser::PlainLine(const std::string& ALine) {
  if (StartsWith(ALine, "### ")) return;
  if (!FFilename.empty() && FSourceCode.size() < kMaxSourceCode) FSourceCode += ALine.substr(std::min<size_t>(2, ALine.size()));
  if (FTextMayHoldBackspace) {
    RemoveBackspaces(FText);
    FTextMayHoldBackspace = false;
  }
  std::string line = FEchoes.empty() ? ALine : Shown(ALine);
  RemoveBackspaces(line);
  AppendText(line);
}

void TSerialLineParser::ValueLine(const std::string& ALine) {
  std::string name = DelimitedItem(ALine, ':', 0);
  const size_t marker = name.find("### System.Line.");
  if (marker != std::string::npos) name.erase(marker, 16);
  // A line without ":" has an empty value.
  const std::string value = ALine.find(':') == std::string::npos ? std::string() : Trim(DeleteThroughFirst(ALine, ":", true));
  if (Events.ValueLine) Events.ValueLine({Trim(name), value, ALine});
}

void TSerialLineParser::Banner(const std::string& ALine) {
  std::string version = Trim(DeleteThroughFirst(ALine, "MicroPython", true));
  version = Trim(DeleteFromLast(version, "on", true));
  const TBoardIdentity identity{LowerCase(ALine).find("esp32") != std::string::npos ? "Dex" : "Kal",
                                DelimitedItem(version, '-', 0)};
  if (Events.FirmwareBanner) Events.FirmwareBanner(identity);
}

void TSerialLineParser::StartView(const std::string& ALine) {
  AppendText(ALine);
  FFilename = Trim(DelimitedItem(ALine, ':', 1));
  FSourceCode.clear();
}

void TSerialLineParser::EndView(const std::string& ALine) {
  AppendText(ALine);
  if (Events.FileListed) Events.FileListed({FFilename, ReplaceAllIgnoringCase(FSourceCode, "@MacAddress", MacAddress())});
  FFilename.clear();
  FSourceCode.clear();
}

}  // namespace board
