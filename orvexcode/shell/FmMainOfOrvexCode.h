#pragma once

// OrvexCode's main window: the lesson web view above the board's terminal, inside a borderless
// skinned frame. It only shows: the commands (TCommands) act on the bus, and reach the student
// through the window's dialogs and title. Closing it hides it, finalises the core and ends the
// program one second later. The web view and the terminal sit in host panels of their own
// ("plWeb", "plTerminal"). The window is not on the bus, so its texts are never re-captioned.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QPoint>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "foundation/gui/BitmapButton.h"
#include "foundation/gui/BitmapWindow.h"
#include "foundation/gui/SkinnedCaption.h"
#include "foundation/gui/MultiLanguage.h"

namespace shell {

class TfmMainOfOrvexCode : public foundation::TMultiLanguageForm {
 public:
  explicit TfmMainOfOrvexCode(QWidget* AParent = nullptr);
  ~TfmMainOfOrvexCode() override;

  // The receiving end of the pages' request channel: the text goes on the bus as it is.
  void CopyData(const std::string& AText);

  void btCloseClick();
  void btFullScreenClick();
  void btMinimizeClick();
  void tmCloseTimer();

  // Brings the window to the front, as a second start of the program asks.
  void BringToFront();

  QWidget& WebHost() { return *FplWeb; }
  QWidget& TerminalHost() { return *FplTerminal; }
  QLabel& TitleLabel() { return *FCaption.Title; }
  QTimer& CloseTimer() { return FtmClose; }

  // The dialogs the commands show: a Yes/No question centred on the window (true for Yes), and a
  // notice with OK.
  bool Ask(const std::string& AText);
  void Inform(const std::string& AText);
  // The caption shown in the window's title bar.
  void SetCaption(const std::string& ACaption);

  // The dialogs' boxes: a Yes/No question at a screen position (true for Yes), and a notice with OK.
  // The window shows message boxes unless these are replaced.
  std::function<bool(const QString& AText, const QPoint& APosition)> OnConfirm;
  std::function<void(const QString& AText)> OnInform;
  // Ctrl+L: the board's files are listed.
  std::function<void()> OnListFiles;
  // Runs once the web view has shown its first page.
  std::function<void()> OnFirstPageShown;

  static constexpr int kMinWidth = 1024;
  static constexpr int kMinHeight = 768;

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void FormKeyDown(int AKey, Qt::KeyboardModifiers AModifiers);

  foundation::TSkinnedCaption FCaption;
  QSplitter* FSplitter1;
  QWidget* FplWeb;
  QWidget* FplTerminal;
  QTimer FtmClose;
  bool FShownOnce = false;
  // The key press last seen and where it was: a key travels from the focused control up to the
  // window, and the window acts on it once.
  const QEvent* FLastKeyEvent = nullptr;
  QPointer<QWidget> FLastKeyReceiver;
};

}  // namespace shell
