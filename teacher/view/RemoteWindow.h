#pragma once

// The window of one remote-control session: it joins the student's screen through the relay with
// the number the student accepted with, shows the screen and sends the teacher's input, and says
// in its status line how the session stands. Closing the window leaves the relay, which tells the
// student's side.
// Threading: the main thread; the link's events are handed to it.

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>

#include <teacher/viewer/RemoteViewerLink.h>

namespace teacher {

class TScreenView;

class TRemoteWindow : public QWidget {
  Q_OBJECT
 public:
  TRemoteWindow(const QString& AStudent, const std::string& ARelayHost, int ARelayPort, int32_t ANumber,
                QWidget* AParent = nullptr);
  ~TRemoteWindow() override;

  TScreenView& Screen() { return *FScreen; }
  TRemoteViewerLink& Link() { return *FLink; }
  QString Status() const { return FStatus->text(); }
  bool Ended() const { return FEnded; }

 private:
  void Event(TViewerEvent AEvent);
  void SetStatus(const QString& AText, bool AProblem);

  bool FEnded = false;
  QLabel* FStatus;
  QPushButton* FStop;
  TScreenView* FScreen;
  // Declared last: its thread stops first, before the widgets it posts to.
  std::unique_ptr<TRemoteViewerLink> FLink;
};

}  // namespace teacher
