#pragma once

// The chat with the teacher: the log the student sees, the teachers' log kept hidden, and the input
// box with its colour and size labels and the lock switch. Enter sends, Shift+Enter breaks the line.
// Threading: the user-interface thread only; bus messages arrive posted on it.

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <foundation/BusObserver.h>
#include <foundation/JsonData.h>

#include "SwitchButton.h"

namespace velotap {

class TfrChat : public QWidget, public foundation::TBusObserver {
 public:
  explicit TfrChat(QWidget* AParent = nullptr);
  ~TfrChat() override;

  void AddSystemLine(const QString& AText);
  void AddChatLine(QTextEdit* ALog, const foundation::TJsonData& AMessage);
  // The message Enter would send now: trimmed of blanks, then of trailing line ends.
  static std::string CleanMessage(const QString& AText);
  // Applies the stored size to the logs, the input box and the size label.
  void ApplyFontSize();
  // The size after AValue in the cycle 8 -> 10 -> 14 -> 8.
  static int NextFontSize(int AValue);

  void rp_Chat(foundation::TJsonData& AMessage);
  void rp_SystemMessage(foundation::TJsonData& AMessage);
  void rp_Notice(foundation::TJsonData& AMessage);
  void rp_UserOut(foundation::TJsonData& AMessage);
  void rp_EndQuestion(foundation::TJsonData& AMessage);
  void rp_RemoteCanceled(foundation::TJsonData& AMessage);
  void rp_RemoteError(foundation::TJsonData& AMessage);

  void lbFontSizeClick();
  void lbFontColorClick();
  void btLockClick();
  void miClearClick();
  // The colour the next message goes out in, as it travels (0x00BBGGRR or the system colour).
  int32_t FontColorOnWire() const;

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  int32_t PeerID = 0;
  std::string DocID;

  QWidget* plMain;
  QWidget* plChatInput;
  QLabel* lbFontColor;
  QLabel* lbFontSize;
  QPlainTextEdit* edMsg;
  TSwitchButton* btLock;
  QCheckBox* cbWhisper;
  QTextEdit* moChatUser;
  QTextEdit* moChatAdmin;
  QTextEdit* moChatAll;
  QMenu* pmChat;
  QAction* miClear;

 protected:
  bool eventFilter(QObject* AObject, QEvent* AEvent) override;

 private:
  void SendInput();
  void Alert();
  QColor FFontColor;
  // Until the student picks a colour the lines go out in the system's window-text colour, which
  // travels as that system colour, not as its value here.
  bool FFontColorIsSystem = true;
};

}  // namespace velotap
