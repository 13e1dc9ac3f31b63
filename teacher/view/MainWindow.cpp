/*
 * The teacher's Qt window: a stacked login page and work page driven by a TTeacherFlow. The flow's
 * requests go out through the session's text client, and its callbacks, bound in WireFlow, update
 * the question list, the chat log and the current page. The session's signals for messages, failed
 * connections and lost connections are passed into the flow. Each question-list item keeps the
 * student's connection ID, the user name and the document ID in item roles; take, chat, remote
 * control and end all go through the flow. Documents are fetched on a worker thread into a cache
 * folder and opened in a dialog, as a picture when they load as an image and as text otherwise.
 */
#include "MainWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

#include <teacher/QuestionDocuments.h>

#include "RemoteWindow.h"

namespace teacher {

namespace {

// Item data roles: question items carry the student's connection ID, the document ID and the user
// name, and document items carry the path of the downloaded file.
constexpr int kStudentRole = Qt::UserRole;
constexpr int kDocRole = Qt::UserRole + 1;
constexpr int kUserRole = Qt::UserRole + 2;
constexpr int kFileRole = Qt::UserRole + 3;

QString Q(const std::string& AText) { return QString::fromStdString(AText); }

// A chat colour is 0x00BBGGRR; a value with its high byte set names a system colour, shown as the
// ordinary text colour.
QColor ChatColour(int32_t AColour) {
  const auto value = uint32_t(AColour);
  // Any bit in the high byte, as in 0x80000005, marks a system colour, whatever the low bytes
  // hold.
  if (value & 0xFF000000u) return QColor(Qt::black);
  // For the teacher's 0x00C00000 this gives red 0, green 0 and blue 0xC0 (192).
  return QColor(int(value & 0xFF), int(value >> 8 & 0xFF), int(value >> 16 & 0xFF));
}

// The documents of a question are told apart by their extension.
QString DocumentKind(const std::string& AName) {
  const QString name = Q(AName);
  // The text after the last dot, lowercased: "Shot.PNG" gives "png"; a name with no dot yields the
  // whole name.
  const QString extension = name.section('.', -1).toLower();
  if (extension == "jpg" || extension == "jpeg" || extension == "png") return TMainWindow::tr("Screenshot (.%1)").arg(extension);
  if (extension == "question") return TMainWindow::tr("Question text (.question)");
  if (extension == "editor") return TMainWindow::tr("Program in the editor (.editor)");
  // Any other name is shown as it stands.
  return name;
}

}  // namespace

namespace {

// The flow's requests, sent by the session's client.
TTeacherFlow::TRequests Requests(TTeacherSession& ASession) {
  // The lambdas hold a reference to the session's client, not a copy, so every request is sent by
  // the session passed in.
  velotap::TTextClient& client = ASession.Client();
  TTeacherFlow::TRequests requests;
  requests.AskUserList = [&client] { client.sp_AskUserList(); };
  requests.AskOlderQuestions = [&client](int64_t ABefore) { client.sp_AskUserList(ABefore); };
  requests.TakeQuestion = [&client](int32_t AStudentID) { client.sp_TakeQuestion(AStudentID); };
  requests.Chat = [&client](int32_t AStudentID, const std::string& AText) {
    client.sp_Chat(AStudentID, AText, TTeacherSession::kTeacherColor);
  };
  requests.AskRemote = [&client](int32_t AStudentID) { client.sp_AskRemote(AStudentID); };
  requests.EndQuestion = [&client](int32_t AStudentID) { client.sp_EndQuestion(AStudentID); };
  // Logging out goes to the session itself rather than to the client.
  requests.LogOut = [&ASession] { ASession.LogOut(); };
  return requests;
}

}  // namespace

TMainWindow::TMainWindow(const TViewerOptions& AOptions, QWidget* AParent)
    : QMainWindow(AParent), FOptions(AOptions), FFlow(Requests(FSession)) {
  setWindowTitle(tr("Teacher's viewer"));
  FPages = new QStackedWidget(this);
  // The login page is index 0 and the work page index 1; OnLoggedIn and OnConnectionLost switch
  // pages by these indexes.
  FPages->addWidget(BuildLoginPage());
  FPages->addWidget(BuildWorkPage());
  setCentralWidget(FPages);
  resize(900, 600);

  // With a user name already given in the options, typing can start at the password.
  if (!FOptions.User.empty()) FPassword->setFocus();
  // The flow's callbacks are set before the session's signals are connected to the flow.
  WireFlow();
  connect(&FSession, &TTeacherSession::Message, this,
          [this](const wire::TTextMessage& AMessage) { FFlow.Message(AMessage, FSession.MyID()); });
  connect(&FSession, &TTeacherSession::ConnectFailed, this, [this] {
    SetLoginStatus(tr("The call center at %1:%2 cannot be reached.").arg(FHost->text()).arg(FPort->value()));
  });
  connect(&FSession, &TTeacherSession::ConnectionLost, this, [this] { FFlow.ConnectionLost(); });
}

TMainWindow::~TMainWindow() {
  if (FRemote) delete FRemote.data();
}

QString TMainWindow::DocumentFolder(const std::string& ADocID) {
  // For DocID "abc" this gives "<cache location>/questions/abc". Fetch rejects a DocID that is not
  // a plain name before it creates the folder, so "../x" is never created.
  return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/questions/" + Q(ADocID);
}

QWidget* TMainWindow::BuildLoginPage() {
  auto* page = new QWidget;
  auto* box = new QGroupBox(tr("Log in to the call center"), page);
  box->setMinimumWidth(400);
  box->setMaximumWidth(480);
  FHost = new QLineEdit(Q(FOptions.Host), box);
  FHost->setObjectName("host");
  FPort = new QSpinBox(box);
  FPort->setObjectName("port");
  FPort->setRange(1, 65535);
  FPort->setValue(FOptions.Port);
  FUser = new QLineEdit(Q(FOptions.User), box);
  FUser->setObjectName("user");
  FPassword = new QLineEdit(box);
  FPassword->setObjectName("password");
  FPassword->setEchoMode(QLineEdit::Password);
  FLogInButton = new QPushButton(tr("Log in"), box);
  FLogInButton->setObjectName("logIn");
  FLogInButton->setDefault(true);
  FLoginStatus = new QLabel(box);
  FLoginStatus->setObjectName("loginStatus");
  FLoginStatus->setWordWrap(true);
  auto* form = new QFormLayout(box);
  form->addRow(tr("Server"), FHost);
  form->addRow(tr("Port"), FPort);
  form->addRow(tr("User"), FUser);
  form->addRow(tr("Password"), FPassword);
  form->addRow(FLogInButton);
  form->addRow(FLoginStatus);
  auto* layout = new QVBoxLayout(page);
  layout->addStretch();
  layout->addWidget(box, 0, Qt::AlignHCenter);
  layout->addStretch();
  // Both a click and Enter in the password field call LogIn.
  connect(FLogInButton, &QPushButton::clicked, this, &TMainWindow::LogIn);
  connect(FPassword, &QLineEdit::returnPressed, this, &TMainWindow::LogIn);
  return page;
}

QWidget* TMainWindow::BuildWorkPage() {
  auto* splitter = new QSplitter;

  auto* left = new QGroupBox(tr("Questions"));
  FQuestions = new QListWidget(left);
  FQuestions->setObjectName("questions");
  auto* refresh = new QPushButton(tr("Refresh"), left);
  refresh->setObjectName("refresh");
  FTakeButton = new QPushButton(tr("Take"), left);
  FTakeButton->setObjectName("take");
  FTakeButton->setEnabled(false);
  auto* leftButtons = new QHBoxLayout;
  leftButtons->addWidget(refresh);
  leftButtons->addWidget(FTakeButton);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->addWidget(FQuestions);
  leftLayout->addLayout(leftButtons);
  connect(refresh, &QPushButton::clicked, this, [this] { FFlow.Refresh(); });
  // The list comes a page at a time, newest first: near its end the next older page is asked for.
  connect(FQuestions->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AValue) {
    // Any scroll to within 2 of the maximum, for example value 48 of 50, asks the flow for the
    // next older page; each further change near the end asks again.
    if (AValue >= FQuestions->verticalScrollBar()->maximum() - 2) FFlow.MoreQuestions();
  });
  connect(FTakeButton, &QPushButton::clicked, this, &TMainWindow::Take);
  connect(FQuestions, &QListWidget::itemDoubleClicked, this, &TMainWindow::Take);
  connect(FQuestions, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* AItem) {
    // Take is offered only for an online student (ID above 0) while no conversation is open (the
    // flow's StudentID is 0).
    FTakeButton->setEnabled(AItem && AItem->data(kStudentRole).toInt() > 0 && FFlow.StudentID() == 0);
  });

  auto* right = new QWidget;
  FConversationTitle = new QLabel(right);
  FConversationTitle->setObjectName("conversationTitle");
  QFont bold = FConversationTitle->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  FConversationTitle->setFont(bold);
  FChatLog = new QTextBrowser(right);
  FChatLog->setObjectName("chatLog");
  FChatInput = new QLineEdit(right);
  FChatInput->setObjectName("chatInput");
  FChatInput->setPlaceholderText(tr("Write to the student and press Enter"));
  FSendButton = new QPushButton(tr("Send"), right);
  FSendButton->setObjectName("send");
  auto* inputRow = new QHBoxLayout;
  inputRow->addWidget(FChatInput, 1);
  inputRow->addWidget(FSendButton);
  FRemoteButton = new QPushButton(tr("Ask for remote control"), right);
  FRemoteButton->setObjectName("askRemote");
  FEndButton = new QPushButton(tr("End question"), right);
  FEndButton->setObjectName("endQuestion");
  auto* actionRow = new QHBoxLayout;
  actionRow->addWidget(FRemoteButton);
  actionRow->addStretch();
  actionRow->addWidget(FEndButton);

  auto* documents = new QGroupBox(tr("Documents of the question"), right);
  FDocuments = new QListWidget(documents);
  FDocuments->setObjectName("documents");
  FDocuments->setMaximumHeight(110);
  FFetchButton = new QPushButton(tr("Fetch documents"), documents);
  FFetchButton->setObjectName("fetch");
  auto* documentsLayout = new QHBoxLayout(documents);
  documentsLayout->addWidget(FDocuments, 1);
  documentsLayout->addWidget(FFetchButton, 0, Qt::AlignTop);

  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->addWidget(FConversationTitle);
  rightLayout->addWidget(FChatLog, 1);
  rightLayout->addLayout(inputRow);
  rightLayout->addLayout(actionRow);
  rightLayout->addWidget(documents);
  connect(FChatInput, &QLineEdit::returnPressed, this, &TMainWindow::SendChat);
  connect(FSendButton, &QPushButton::clicked, this, &TMainWindow::SendChat);
  connect(FRemoteButton, &QPushButton::clicked, this, &TMainWindow::AskRemote);
  connect(FEndButton, &QPushButton::clicked, this, &TMainWindow::EndQuestion);
  connect(FFetchButton, &QPushButton::clicked, this, &TMainWindow::FetchDocuments);
  connect(FDocuments, &QListWidget::itemActivated, this, &TMainWindow::OpenDocument);

  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 2);
  // With an empty reason this writes no chat line and sets the no-question state. FQuestions must
  // already exist here, because CloseConversation reads its current item.
  CloseConversation(QString());
  return splitter;
}

void TMainWindow::SetLoginStatus(const QString& AText) {
  FLoginStatus->setText(AText);
  // Every text set here is an error: it is shown in red, and the button is enabled again for
  // another try.
  FLoginStatus->setStyleSheet("color: #B00020;");
  FLogInButton->setEnabled(true);
}

void TMainWindow::LogIn() {
  // The user name must have something besides whitespace; the password is checked and sent exactly
  // as typed, without trimming.
  if (FUser->text().trimmed().isEmpty() || FPassword->text().isEmpty()) {
    SetLoginStatus(tr("Enter your user name and password."));
    return;
  }
  // The button stays disabled until a refusal, a failed connection or a lost connection calls
  // SetLoginStatus.
  FLogInButton->setEnabled(false);
  FLoginStatus->setText(tr("Connecting…"));
  FLoginStatus->setStyleSheet(QString());
  FSession.LogIn(FHost->text().trimmed().toStdString(), FPort->value(), FUser->text().trimmed().toStdString(),
                 FPassword->text().toStdString());
}

void TMainWindow::WireFlow() {
  using TLine = TTeacherFlow::TLine;
  using TEnd = TTeacherFlow::TEnd;
  FFlow.OnLoggedIn = [this](const wire::TLoginReply& AReply) {
    // The password does not stay in the field once the work page is shown.
    FPassword->clear();
    FPages->setCurrentIndex(1);
    setWindowTitle(tr("Teacher's viewer — %1").arg(Q(AReply.UserID)));
    statusBar()->showMessage(tr("Logged in as %1.").arg(Q(AReply.UserID)));
  };
  FFlow.OnLoginRefused = [this](const wire::TLoginRefusal& ARefusal, bool AInUse) {
    // An account already in use takes precedence over the reason; an empty reason is shown as a
    // wrong name or password.
    SetLoginStatus(AInUse ? tr("This account is already logged in elsewhere.")
                          : tr("Login refused: %1.").arg(ARefusal.Reason.empty() ? tr("wrong name or password")
                                                                                 : Q(ARefusal.Reason)));
  };
  FFlow.OnListCleared = [this] { FQuestions->clear(); };
  FFlow.OnQuestion = [this](const wire::TQuestion& AQuestion, bool AIsNew) {
    if (AIsNew) {
      ShowQuestion(AQuestion, tr("waiting"), true);
      statusBar()->showMessage(tr("New question from %1.").arg(Q(AQuestion.UserID)));
      return;
    }
    // For example, Status "taken", TakerUserID "t1" and StudentID 0 show as "taken by t1,
    // offline".
    QString shown = AQuestion.Status == "taken" ? tr("taken by %1").arg(Q(AQuestion.TakerUserID)) : tr("waiting");
    if (AQuestion.StudentID == 0) shown += tr(", offline");
    ShowQuestion(AQuestion, shown, false);
  };
  FFlow.OnQuestionGone = [this](int32_t AStudentID) { RemoveQuestion(AStudentID); };
  FFlow.OnTakenByAnother = [this] { statusBar()->showMessage(tr("Another teacher has already taken this question.")); };
  // The message names the teacher, not the student: the student's name is the list's.
  FFlow.OnConversation = [this](const wire::TTaken& ATaken) { SetConversation(QuestionUser(ATaken.StudentID)); };
  // The chat line takes the sender's name and colour from the message, so the teacher's own lines
  // appear the same way.
  FFlow.OnChatLine = [this](const wire::TChat& AChat) {
    AddLine(Q(AChat.UserID), Q(AChat.Msg), ChatColour(AChat.Color));
  };
  FFlow.OnLine = [this](TLine ALine) {
    switch (ALine) {
      case TLine::RemoteAsked:
        return AddSystemLine(tr("Remote control asked for; waiting for the student to accept…"));
      case TLine::RemoteAccepted:
        return AddSystemLine(tr("The student accepted remote control."));
      case TLine::RemoteDeclined:
        return AddSystemLine(tr("The student declined remote control."));
      case TLine::RemoteFailed:
        return AddSystemLine(tr("Remote control could not start on the student's side."));
    }
  };
  FFlow.OnOpenRemote = [this](int32_t ANumber) { OpenRemote(ANumber); };
  FFlow.OnConversationEnded = [this](TEnd AEnd) {
    switch (AEnd) {
      case TEnd::StudentEnded:
        return CloseConversation(tr("The student ended the question."));
      case TEnd::StudentLeft:
        return CloseConversation(tr("The student has left."));
      case TEnd::TeacherEnded:
        return CloseConversation(tr("You ended the question."));
      case TEnd::ConnectionLost:
        return CloseConversation(tr("The connection to the call center was lost."));
    }
  };
  FFlow.OnConnectionLost = [this] {
    FQuestions->clear();
    FPages->setCurrentIndex(0);
    SetLoginStatus(tr("The connection to the call center was lost. Log in again."));
  };
}

void TMainWindow::ShowQuestion(const wire::TQuestion& AQuestion, const QString& AStatus, bool ANewest) {
  const int32_t student = AQuestion.StudentID;
  const QString user = Q(AQuestion.UserID);
  const QString text = tr("%1 — %2").arg(user, AStatus);
  QListWidgetItem* item = nullptr;
  // The search runs only for a non-zero ID: offline questions, which all carry 0, each get a row
  // of their own instead of matching one another.
  for (int i = 0; student != 0 && i < FQuestions->count() && !item; ++i) {
    if (FQuestions->item(i)->data(kStudentRole).toInt() == student) item = FQuestions->item(i);
  }
  if (!item) {
    item = new QListWidgetItem;
    // A new question goes to the top of the newest-first list, a listed one below the others.
    if (ANewest)
      FQuestions->insertItem(0, item);
    else
      FQuestions->addItem(item);
  }
  // A question that is already listed is rewritten in place, keeping its position in the list.
  item->setText(text);
  item->setData(kStudentRole, student);
  item->setData(kUserRole, user);
  item->setData(kDocRole, Q(AQuestion.DocID));
  item->setToolTip(tr("Question %1").arg(Q(AQuestion.DocID)));
  // Making the first shown item current also fires currentItemChanged, which sets the Take button.
  if (!FQuestions->currentItem()) FQuestions->setCurrentItem(item);
}

QString TMainWindow::QuestionUser(int32_t AStudentID) const {
  for (int i = 0; i < FQuestions->count(); ++i) {
    // The first row with that ID supplies the name; without one the text falls back to "student
    // N".
    if (FQuestions->item(i)->data(kStudentRole).toInt() == AStudentID) return FQuestions->item(i)->data(kUserRole).toString();
  }
  return tr("student %1").arg(AStudentID);
}

void TMainWindow::RemoveQuestion(int32_t AStudentID) {
  // An ID of 0 returns at once, so the offline rows, which all carry 0, are left in place.
  if (AStudentID == 0) return;
  // Walking backwards keeps takeItem from shifting rows not yet checked, so every matching row is
  // removed.
  for (int i = FQuestions->count() - 1; i >= 0; --i) {
    if (FQuestions->item(i)->data(kStudentRole).toInt() == AStudentID) delete FQuestions->takeItem(i);
  }
}

void TMainWindow::Take() {
  QListWidgetItem* item = FQuestions->currentItem();
  // Nothing happens without a current item or while a conversation is open.
  if (!item || FFlow.StudentID() != 0) return;
  const int32_t student = item->data(kStudentRole).toInt();
  if (student <= 0) {
    statusBar()->showMessage(tr("This student is offline."));
    return;
  }
  // The flow sends the request; the conversation opens only later, through OnConversation.
  FFlow.Take(student);
}

void TMainWindow::SetConversation(const QString& AUser) {
  FStudentUser = AUser;
  FConversationTitle->setText(tr("Question of %1").arg(AUser));
  FChatLog->clear();
  // Documents listed for an earlier question are cleared along with its chat.
  FDocuments->clear();
  for (QWidget* widget : {static_cast<QWidget*>(FChatInput), static_cast<QWidget*>(FSendButton),
                          static_cast<QWidget*>(FRemoteButton), static_cast<QWidget*>(FEndButton),
                          static_cast<QWidget*>(FFetchButton)}) {
    widget->setEnabled(true);
  }
  FTakeButton->setEnabled(false);
  AddSystemLine(tr("You took the question of %1.").arg(AUser));
  FChatInput->setFocus();
}

void TMainWindow::CloseConversation(const QString& AReason) {
  if (!AReason.isEmpty()) AddSystemLine(AReason);
  // A remote window still open is closed together with the conversation.
  if (FRemote) FRemote->close();
  // The title names FStudentUser as set by the last SetConversation.
  FConversationTitle->setText(AReason.isEmpty() ? tr("No question taken: choose one on the left.")
                                                : tr("%1 — ended").arg(FStudentUser));
  for (QWidget* widget : {static_cast<QWidget*>(FChatInput), static_cast<QWidget*>(FSendButton),
                          static_cast<QWidget*>(FRemoteButton), static_cast<QWidget*>(FEndButton)}) {
    widget->setEnabled(false);
  }
  // The documents stay at hand after the end.
  FFetchButton->setEnabled(!FFlow.DocID().empty());
  FTakeButton->setEnabled(FQuestions->currentItem() != nullptr);
}

void TMainWindow::AddLine(const QString& AWho, const QString& AText, const QColor& AColour) {
  // The name and the text are HTML-escaped, so "<b>" typed in chat shows literally; the colour is
  // written as "#rrggbb", for example "#0000c0".
  FChatLog->append(QString("<span style=\"color:#808080\">%1</span> <b>%2</b>: <span style=\"color:%3\">%4</span>")
                       .arg(QTime::currentTime().toString("HH:mm"), AWho.toHtmlEscaped(), AColour.name(),
                            AText.toHtmlEscaped()));
}

void TMainWindow::AddSystemLine(const QString& AText) {
  FChatLog->append(QString("<i style=\"color:#B00020\">%1</i>").arg(AText.toHtmlEscaped()));
}

void TMainWindow::SendChat() {
  const QString text = FChatInput->text().trimmed();
  // Text that is empty after trimming, or any text without an open conversation, is dropped, and
  // the input keeps it.
  if (text.isEmpty() || FFlow.StudentID() == 0) return;
  FFlow.SendChat(text.toStdString());
  FChatInput->clear();
}

void TMainWindow::AskRemote() { FFlow.AskRemote(); }

void TMainWindow::EndQuestion() { FFlow.EndQuestion(); }

void TMainWindow::OpenRemote(int32_t ANumber) {
  // A previous remote window is closed before the new one takes its place.
  if (FRemote) FRemote->close();
  // The window connects to the relay from the options, using the number the flow supplied, and is
  // a child of this window.
  FRemote = new TRemoteWindow(FStudentUser, FOptions.EffectiveRelayHost(), FOptions.RelayPort, ANumber, this);
  FRemote->show();
}

void TMainWindow::FetchDocuments() {
  if (FFlow.DocID().empty()) return;
  // The button stays disabled until the worker posts its outcome back.
  FFetchButton->setEnabled(false);
  FDocuments->clear();
  statusBar()->showMessage(tr("Fetching the documents…"));
  const std::string docID = FFlow.DocID();
  // DocID and folder are computed on the window's thread and copied into the worker's lambda.
  const QString folder = DocumentFolder(docID);
  // The store is slow to answer at times: the download runs on a thread of its own and each
  // document is listed as it arrives.
  QPointer<TMainWindow> window(this);
  // The worker reaches the window only through the guarded pointer, which becomes null once the
  // window is destroyed; each lambda posted back checks it before touching any widget.
  QThread* worker = QThread::create([window, docID, folder] {
    TQuestionDocuments documents;
    documents.OnFetched = [window](const TFetchedDocument& ADocument) {
      // invokeMethod with the window as context runs the lambda on the window's thread, so widgets
      // are changed only there.
      QMetaObject::invokeMethod(window, [window, ADocument] {
        if (!window) return;
        // For "shot.png" of 2048 bytes the row reads "Screenshot (.png) — 2048 bytes".
        auto* item = new QListWidgetItem(tr("%1 — %2 bytes").arg(DocumentKind(ADocument.Name)).arg(ADocument.Size),
                                         window->FDocuments);
        // The stored path is what OpenDocument opens.
        item->setData(kFileRole, Q(ADocument.FileName));
        item->setToolTip(Q(ADocument.FileName));
      });
    };
    QString outcome;
    try {
      // OnFailed is left unset, so a failed download shows only as a smaller count.
      outcome = tr("%1 document(s) fetched; double-click one to open it.").arg(documents.Fetch(docID, folder.toStdString()).size());
    } catch (const std::exception& e) {
      // Exceptions from Fetch, such as a bad identifier or unreadable settings, become the status
      // text.
      outcome = tr("The documents could not be fetched: %1").arg(e.what());
    }
    QMetaObject::invokeMethod(window, [window, outcome] {
      if (!window) return;
      window->statusBar()->showMessage(outcome);
      // The button is enabled again after success and after failure alike.
      window->FFetchButton->setEnabled(true);
    });
  });
  // The thread object deletes itself once its function has returned.
  connect(worker, &QThread::finished, worker, &QObject::deleteLater);
  worker->start();
}

void TMainWindow::OpenDocument(QListWidgetItem* AItem) {
  const QString fileName = AItem->data(kFileRole).toString();
  auto* dialog = new QDialog(this);
  // The dialog is shown without blocking and is deleted when it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QFileInfo(fileName).fileName());
  auto* layout = new QVBoxLayout(dialog);
  // Any file that QImage can read is shown as a picture; everything else is shown as text.
  const QImage picture(fileName);
  if (!picture.isNull()) {
    auto* label = new QLabel;
    // Pictures wider than 1600 are scaled to that width keeping their shape: 3200×2000 becomes
    // 1600×1000.
    label->setPixmap(QPixmap::fromImage(picture.width() > 1600 ? picture.scaledToWidth(1600, Qt::SmoothTransformation)
                                                               : picture));
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidget(label);
    layout->addWidget(scroll);
    // The window fits the picture plus 64, capped at 1200×800: 800×600 gives 864×664, and
    // 1600×1000 gives 1200×800.
    dialog->resize(std::min(label->pixmap().width() + 64, 1200), std::min(label->pixmap().height() + 64, 800));
  } else {
    QFile file(fileName);
    auto* text = new QPlainTextEdit(dialog);
    text->setReadOnly(true);
    // A file that cannot be opened leaves the view empty; its content is decoded as UTF-8.
    if (file.open(QIODevice::ReadOnly)) text->setPlainText(QString::fromUtf8(file.readAll()));
    layout->addWidget(text);
    dialog->resize(640, 480);
  }
  dialog->show();
}

}  // namespace teacher
