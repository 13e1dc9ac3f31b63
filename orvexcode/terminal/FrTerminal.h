#pragma once

// The serial terminal at the bottom of the main window: a read-only view of everything the board
// prints, kept to its last 1024 lines, and an input
// line that types into the board's prompt, recalls earlier lines, asks the prompt to complete a
// word (Shift+Enter), and takes the terminal's own commands ("/go", "/connect", "/comlist").
// Beside the input line an indicator says whether a board is connected, and which. A line entered
// while no board is connected goes on the bus as "Input", whose handler connects first or tells
// the student. Keys typed into the view go to the input line.
// The board's output is pushed: the link says when some is waiting, and the view takes all of it at
// once, at most five times a second, so that a board printing without pause leaves the window
// responsive.
// Threading: the user-interface thread only (the bus delivers there too).

#include <QElapsedTimer>
#include <QTimer>
#include <string>

#include "TerminalFilter.h"
#include "TerminalHistory.h"
#include "TerminalLink.h"
#include "foundation/gui/MultiLanguage.h"

class QFrame;
class QLabel;
class QLineEdit;
class QsciScintilla;

namespace shell {

class TfrTerminal : public foundation::TMultiLanguageFrame {
 public:
  // The shortest time between two takes of the board's output.
  static constexpr int kPumpIntervalMs = 200;
  // How long an unfinished line that may be the program's own input waits for its end.
  static constexpr int kFlushAfterMs = 250;

  TfrTerminal(QWidget* AParent, TTerminalLink ALink);
  ~TfrTerminal() override;

  // Empties the view.
  void Clear();
  // Output is waiting: it is taken at once, or kPumpIntervalMs after the last take if that is later.
  void TextWaiting();
  // Takes the board's output gathered since the last call and shows it.
  void Pump();
  // Adds a line of the program's own to the view, below the board's output.
  void AddNotice(const std::string& ALine);

  void rp_PortOpened(foundation::TJsonData& AJsonData);
  void rp_PortClosed(foundation::TJsonData& AJsonData);
  void rp_TerminalCelar(foundation::TJsonData& AJsonData);
  void rp_TerminalInput(foundation::TJsonData& AJsonData);
  void rp_Run(foundation::TJsonData& AJsonData);
  void rp_View(foundation::TJsonData& AJsonData);
  void rp_Refresh(foundation::TJsonData& AJsonData);
  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  QsciScintilla* Memo() const { return FMemo; }
  QLineEdit* edMsg() const { return FedMsg; }
  QLabel* lbInput() const { return FlbInput; }
  // The connection indicator.
  QLabel* lbBoard() const { return FlbBoard; }
  // Runs while a take of waiting output is due.
  QTimer& PumpTimer() { return FPumpTimer; }
  const TTerminalHistory& History() const { return FHistory; }
  // The view's whole text.
  std::string Text() const;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  // Returns true when the key is consumed.
  bool on_edMsg_KeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool AIsAutoRepeat);
  void on_edMsg_Enter();
  void on_edMsg_KeyUp(int AKey);
  // Adds AText to the view as a line of its own, as a line list would.
  void AddLine(const std::string& AText);
  void AppendText(const std::string& AText);
  // Appends board output the filter let through, keeping the view's line limit.
  void Show(const std::string& AText);
  bool EndsWithLineBreak() const;
  void DeleteLinesOverLimit();
  void MoveCaretToEnd();
  void ShowConnection(bool AConnected);

  TTerminalLink FLink;
  TTerminalHistory FHistory;
  bool FIsShiftPressed = false;
  // Backspace went down (not by repeating) while the input line was empty.
  bool FIsBackspaceOnEmpty = false;
  QsciScintilla* FMemo = nullptr;
  QFrame* FPanel1 = nullptr;
  QLabel* FlbInput = nullptr;
  QLineEdit* FedMsg = nullptr;
  QLabel* FlbBoard = nullptr;
  // The board went away since the view was last emptied: its return gets a line.
  bool FWasDisconnected = false;
  QTimer FPumpTimer;
  TTerminalFilter FFilter;
  QTimer FFlushTimer;
  QElapsedTimer FLastPump;
};

}  // namespace shell
