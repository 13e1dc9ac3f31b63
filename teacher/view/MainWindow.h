#pragma once

// The teacher's main window: the login, the list of questions, and the question taken: its chat,
// its documents, remote control and its end. What the server's messages mean for the question
// taken is the flow's (TeacherFlow.h); the window shows what the flow reports.
// Threading: the main thread.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBrowser>
#include <string>

#include <foundation/JsonData.h>

#include "RemoteWindow.h"
#include "TeacherFlow.h"
#include "TeacherSession.h"
#include "ViewerOptions.h"

namespace teacher {



class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit TMainWindow(const TViewerOptions& AOptions, QWidget* AParent = nullptr);
  ~TMainWindow() override;

  // The folder a question's documents are fetched into.
  static QString DocumentFolder(const std::string& ADocID);

  TTeacherSession& Session() { return FSession; }
  // The open remote-control window, if any.
  TRemoteWindow* RemoteWindow() const { return FRemote.data(); }
  int32_t CurrentStudent() const { return FFlow.StudentID(); }

 private:
  QWidget* BuildLoginPage();
  QWidget* BuildWorkPage();
  void LogIn();
  // ANewest: a question just come in, shown at the top; otherwise one of a page, below the others.
  void ShowQuestion(const wire::TQuestion& AQuestion, const QString& AStatus, bool ANewest);
  void RemoveQuestion(int32_t AStudentID);
  QString QuestionUser(int32_t AStudentID) const;
  void Take();
  void SendChat();
  void AskRemote();
  void EndQuestion();
  void FetchDocuments();
  void OpenDocument(QListWidgetItem* AItem);
  void OpenRemote(int32_t ANumber);
  void WireFlow();
  void SetConversation(const QString& AUser);
  void CloseConversation(const QString& AReason);
  void AddLine(const QString& AWho, const QString& AText, const QColor& AColour);
  void AddSystemLine(const QString& AText);
  void SetLoginStatus(const QString& AText);

  TViewerOptions FOptions;
  TTeacherSession FSession;
  TTeacherFlow FFlow;
  QString FStudentUser;
  QPointer<TRemoteWindow> FRemote;

  QStackedWidget* FPages = nullptr;
  // The login page.
  QLineEdit* FHost = nullptr;
  QSpinBox* FPort = nullptr;
  QLineEdit* FUser = nullptr;
  QLineEdit* FPassword = nullptr;
  QPushButton* FLogInButton = nullptr;
  QLabel* FLoginStatus = nullptr;
  // The work page.
  QListWidget* FQuestions = nullptr;
  QPushButton* FTakeButton = nullptr;
  QLabel* FConversationTitle = nullptr;
  QTextBrowser* FChatLog = nullptr;
  QLineEdit* FChatInput = nullptr;
  QPushButton* FSendButton = nullptr;
  QPushButton* FRemoteButton = nullptr;
  QPushButton* FEndButton = nullptr;
  QListWidget* FDocuments = nullptr;
  QPushButton* FFetchButton = nullptr;
};

}  // namespace teacher
