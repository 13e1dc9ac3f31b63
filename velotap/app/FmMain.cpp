/*
 * Builds the single call window and the call flow behind it. The flow's requests go to the text
 * client, and its uploads and captures go to the document manager and the screen capture. Its
 * outputs swap the step frames shown over the chat frame. Bus messages arrive through the handler
 * table and are decoded here before they reach the flow. The window registers on the view and then
 * connects to the call center; closing it closes the flow once, which finalizes the core.
 */
#include "FmMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <foundation/Folders.h>
#include <foundation/SystemInfo.h>
#include <foundation/Trace.h>
#include <velotap/docs/DocManager.h>
#include <velotap/screen/CaptureScreenToJpeg.h>
#include <velotap/text/TextClient.h>

#include "Core.h"
#include "Frames.h"
#include "Option.h"
#include "Pictures.h"
#include "Refusal.h"

using foundation::TJsonData;

namespace velotap {

namespace {

constexpr int kTitleHeight = 34;
const char* const kCaption = "OrvexIT - 온라인 Q&A";

// The document manager, or null when the store file is missing or unsafe (every upload then fails
// and the question still goes ahead).
TDocManager* Documents() {
  try {
    return &TDocManager::Obj();
  } catch (const std::exception& e) {
    foundation::Trace(std::string("TfmMain - documents: ") + e.what());
    return nullptr;
  }
}

// The call's flow, its requests going to the text client and its uploads to the document manager.
std::unique_ptr<TCallFlow> MakeFlow(TQuestionStart AStart) {
  TCallFlow::TRequests requests;
  requests.LoginStudent = [](const std::string& AUser) { TTextClient::Obj().sp_LoginStudent(AUser, ""); };
  requests.AskQuestion = [](const std::string& AID) { TTextClient::Obj().sp_AskQuestion(AID); };
  requests.EMailInquiry = [](const std::string& AID) { TTextClient::Obj().sp_EMailInquiry("offline", AID); };
  requests.EndQuestion = [](int32_t ATeacher) { TTextClient::Obj().sp_EndQuestion(ATeacher); };
  requests.RemoteCanceled = [](int32_t ATeacher) { TTextClient::Obj().sp_RemoteCanceled(ATeacher); };
  TCallFlow::TServices services;
  services.UserName = [] { return foundation::UserName(); };
  // The screenshot is written to the temporary folder under the document's file name, the same
  // name Upload is given next.
  services.Capture = [](const std::string& AFilename) { CaptureScreenToJpeg(foundation::TempFolder() + AFilename); };
  services.Upload = [](const std::string& AFilename) {
    TDocManager* documents = Documents();
    // No document manager counts as a failed upload, shown as an error line rather than raised.
    return documents && documents->Upload(AFilename);
  };
  services.KeepDocuments = [] {
    // Clearing the delete-on-terminate flag keeps the filed question's documents when the core
    // finalizes.
    if (TDocManager* documents = Documents()) documents->SetShouldDeleteOnTerminated(false);
  };
  return std::make_unique<TCallFlow>(std::move(AStart), std::move(requests), std::move(services));
}

}  // namespace

const foundation::THandlerTable& TfmMain::HandlerTable() {
  // Maps each bus message name to its handler; the three refusal names share rp_Refused, which
  // reads the kind from the body's Code.
  static const auto table = foundation::THandlerTable::Of<TfmMain>(
      nullptr, {{"rp_SocketIsNotConnected", &TfmMain::rp_SocketIsNotConnected},
                {"rp_SocketConnected", &TfmMain::rp_SocketConnected},
                {"rp_SocketDisconnected", &TfmMain::rp_SocketDisconnected},
                {"rp_ConnectionID", &TfmMain::rp_ConnectionID},
                {"rp_OkLogin", &TfmMain::rp_OkLogin},
                {"rp_ErLogin", &TfmMain::rp_Refused},
                {"rp_IDinUse", &TfmMain::rp_Refused},
                {"rp_IDhasTaken", &TfmMain::rp_Refused},
                {"rp_TakenQuestion", &TfmMain::rp_TakenQuestion},
                {"rp_AskRemote", &TfmMain::rp_AskRemote}});
  return table;
}

// The flow is made from a copy of AStart, so AStart.ID is still whole when it is handed to the
// documents below.
TfmMain::TfmMain(TQuestionStart AStart)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), FFlow(MakeFlow(AStart)) {
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kWidth, kHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());

  BitmapWindow = new foundation::TBitmapWindow(this);
  BitmapWindow->SetBitmap(Picture("window"));
  BitmapWindow->SetActiveMouse(true);
  lbTitle = new QLabel("Chat", BitmapWindow);
  lbTitle->setStyleSheet("color: white; font-weight: bold; font-size: 14px;");
  lbTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto titleButton = [this](const char* APicture, const char* AHint) {
    auto* button = new foundation::TBitmapButton(BitmapWindow);
    button->SetBitmap(Picture(APicture));
    button->setToolTip(QString::fromUtf8(AHint));
    return button;
  };
  btClose = titleButton("close", "종료");
  btClose->OnClick = [this] { close(); };
  btFullScreen = titleButton("maximize", "전체화면");
  btFullScreen->OnClick = [this] { isMaximized() ? showNormal() : showMaximized(); };
  btMinimize = titleButton("minimize", "최소화");
  btMinimize->OnClick = [this] { showMinimized(); };
  btStayOnTop = new TSwitchButton(BitmapWindow);
  btStayOnTop->SetBitmap(Picture("pin"));
  btStayOnTop->setToolTip(QString::fromUtf8("항상 위에 보이기"));
  btStayOnTop->OnChange = [this] { btStayOnTopChanged(); };

  plClient = new QWidget(BitmapWindow);
  frChat = new TfrChat(plClient);

  // The default end leaves Qt's loop with code 0; a caller may replace it after construction,
  // since the flow's end output reads it only when it fires.
  OnEndApplication = [] { QCoreApplication::exit(0); };
  FFlow->OnStep = [this](TCallFlow::TStep AStep) { ShowStep(AStep); };
  FFlow->OnUploadText = [this](const std::string& AText) { UploadLine(QString::fromStdString(AText)); };
  FFlow->OnChat = [this](const wire::TTaken& ATaken) { ShowChat(ATaken); };
  // The message box is modal; after it the window closes, which runs the flow's Close.
  FFlow->OnConnectFailed = [this] {
    QMessageBox::critical(this, QString::fromUtf8(kCaption), QString::fromUtf8("서버에 접속할 수가 없습니다."), QMessageBox::Ok);
    close();
  };
  FFlow->OnRefused = [this](wire::TTextPacket AType, const std::string& AReason) { ShowRefusal(AType, AReason); };
  FFlow->OnRemoteAsked = [this] {
    const auto answer = QMessageBox::information(this, QString::fromUtf8(kCaption),
                                                 QString::fromUtf8("원격제어 요청이 들어왔습니다. 수락하시겠습니까?"),
                                                 QMessageBox::Yes | QMessageBox::No);
    // The window's hook is copied into the flow at each request, so a hook set after construction
    // still counts; when it is unset the flow tells the teacher that remote control failed.
    FFlow->OnRemoteAccepted = OnRemoteAccepted;
    FFlow->RemoteAnswered(answer == QMessageBox::Yes);
  };
  FFlow->OnRemoteFailed = [](int32_t ATeacher) { TTextClient::Obj().sp_RemoteError(ATeacher); };
  FFlow->OnFinished = [] { TCore::Obj().Finalize(); };
  FFlow->OnEndApplication = [this] {
    hide();
    if (OnEndApplication) OnEndApplication();
  };
  if (TDocManager* documents = Documents()) documents->SetID(AStart.ID);
  TCore::Obj().View().Add(this);
  // Connecting comes last, once the flow's outputs are wired and the window is on the view.
  TTextClient::Obj().Connect(TOption::Obj().ServerHost(), TOption::Obj().ServerPort());
}

TfmMain::~TfmMain() {
  // The flow goes first: its destructor stops and joins the upload thread before the window leaves
  // the view and the frames are released.
  FFlow.reset();
  TCore::Obj().View().Remove(this);
  TfrLoginPrepare::Release();
  TfrUpload::Release();
  TfrWaiting::Release();
  TfrEMailInquiry::Release();
}

void TfmMain::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  BitmapWindow->setGeometry(rect());
  lbTitle->setGeometry(12, 0, width() - 140, kTitleHeight - 2);
  // Title buttons are laid right to left from 6 pixels inside the right edge with 2-pixel gaps; at
  // width 330 a 20-pixel close button sits at x 302.
  int x = width() - 6;
  for (QWidget* button : std::initializer_list<QWidget*>{btClose, btFullScreen, btMinimize, btStayOnTop}) {
    x -= button->width() + 2;
    button->move(x, 5);
  }
  plClient->setGeometry(5, kTitleHeight, width() - 10, height() - kTitleHeight - 7);
  frChat->setGeometry(plClient->rect());
}

std::string TfmMain::Screen() const {
  // A frame counts only while it is parented to this window and visible; the checks run from
  // connecting to e-mail, and with none shown the answer is chat.
  auto shown = [this](QWidget* AFrame) { return AFrame->parent() == this && AFrame->isVisible(); };
  if (TfrLoginPrepare::Exists() && shown(&TfrLoginPrepare::Obj())) return "connecting";
  if (TfrUpload::Exists() && shown(&TfrUpload::Obj())) return "uploading";
  if (TfrWaiting::Exists() && shown(&TfrWaiting::Obj())) return "waiting";
  if (TfrEMailInquiry::Exists() && shown(&TfrEMailInquiry::Obj())) return "email";
  return "chat";
}

void TfmMain::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // showEvent fires again after a minimize or a window-flag change, so the first frame is set up
  // only once.
  if (FShown) return;
  FShown = true;
  FormShow();
}

void TfmMain::FormShow() {
  TfrLoginPrepare& frame = TfrLoginPrepare::Obj();
  frame.OnCloseClick = [this] { close(); };
  frame.ShowOn(this);
}

void TfmMain::closeEvent(QCloseEvent* AEvent) {
  // The close is always accepted; the flow's Close ignores repeats, so the title button, the frame
  // buttons and failures may all call close().
  AEvent->accept();
  FormClose();
}

void TfmMain::FormClose() { FFlow->Close(); }

void TfmMain::rp_SocketIsNotConnected(TJsonData&) { FFlow->ConnectFailed(); }

void TfmMain::rp_SocketConnected(TJsonData&) {}

void TfmMain::rp_SocketDisconnected(TJsonData&) {}

void TfmMain::rp_ConnectionID(TJsonData&) { FFlow->ConnectionNumbered(); }

// The bus carries the call center's bodies as they came; each is decoded where it arrives.
void TfmMain::rp_OkLogin(TJsonData& AMessage) {
  if (const auto reply = wire::FromJson<wire::TLoginReply>(AMessage)) FFlow->LoggedIn(reply.Value());
}

void TfmMain::rp_Refused(TJsonData& AMessage) {
  // A missing or unreadable Reason still reaches the flow, as an empty string.
  const auto type = wire::TextPacketOf(AMessage.GetValues("Code"));
  const auto refusal = wire::FromJson<wire::TLoginRefusal>(AMessage);
  FFlow->Refused(type, refusal ? refusal.Value().Reason : std::string());
}

void TfmMain::rp_TakenQuestion(TJsonData& AMessage) {
  // Passing this connection's number lets the flow ignore questions taken for other students.
  if (const auto taken = wire::FromJson<wire::TTaken>(AMessage))
    FFlow->QuestionTaken(taken.Value(), TTextClient::Obj().ConnectionID());
}

void TfmMain::rp_AskRemote(TJsonData&) { FFlow->RemoteAsked(); }

void TfmMain::ShowStep(TCallFlow::TStep AStep) {
  switch (AStep) {
    case TCallFlow::TStep::Connecting:
      break;
    case TCallFlow::TStep::Uploading: {
      // Each step releases the frame of the step before it and shows its own frame, whose close
      // button closes the window.
      TfrLoginPrepare::Release();
      TfrUpload& frame = TfrUpload::Obj();
      frame.OnCloseClick = [this] { close(); };
      frame.ShowOn(this);
      break;
    }
    case TCallFlow::TStep::Waiting: {
      TfrUpload::Release();
      TfrWaiting& frame = TfrWaiting::Obj();
      frame.OnCloseClick = [this] { close(); };
      frame.ShowOn(this);
      break;
    }
    case TCallFlow::TStep::EMail: {
      TfrUpload::Release();
      TfrEMailInquiry& frame = TfrEMailInquiry::Obj();
      // The question is filed for an answer by e-mail: the program ends without ending the question.
      frame.OnCloseClick = [this] { FFlow->LeaveForEMail(); };
      frame.ShowOn(this);
      break;
    }
    case TCallFlow::TStep::Chat:
      TfrWaiting::Release();
      // A teacher who came online after the question was filed for an answer by e-mail takes it
      // live: the notice that nobody is there would otherwise cover the chat.
      TfrEMailInquiry::Release();
      break;
  }
}

void TfmMain::ShowRefusal(wire::TTextPacket AType, const std::string& AReason) {
  const TRefusalText text = RefusalText(AType, AReason, KoreanLocale());
  // Whatever step the call was at, the refusal is shown in the connecting frame, whose button
  // closes the window (the question is not filed, and the documents are withdrawn).
  TfrUpload::Release();
  TfrWaiting::Release();
  TfrEMailInquiry::Release();
  TfrLoginPrepare& frame = TfrLoginPrepare::Obj();
  frame.OnCloseClick = [this] { close(); };
  frame.ShowRefusal(QString::fromStdString(text.Title), QString::fromStdString(text.Message),
                    QString::fromStdString(text.Button));
  frame.ShowOn(this);
}

void TfmMain::UploadLine(const QString& AText) {
  // Lines posted by the upload thread after the upload frame was released, such as after a
  // refusal, are dropped here.
  if (!TfrUpload::Exists()) return;
  QLabel* label = TfrUpload::Obj().lbMsg;
  // Text is appended, not replaced: a title and then its outcome build up one line, and a leading
  // line break starts the next.
  label->setText(label->text() + AText);
}

void TfmMain::ShowChat(const wire::TTaken& ATaken) {
  // The window goes back to its default size, and TakerID is set for the core's remote-control
  // handlers before the chat shows.
  resize(kWidth, kHeight);
  lbTitle->setText(QString("Chat - %1").arg(QString::fromStdString(ATaken.TakerUserID)));
  TakerID = ATaken.TakerID;
  frChat->PeerID = ATaken.TakerID;
  frChat->DocID = ATaken.DocID;
  frChat->show();
}

void TfmMain::btStayOnTopChanged() {
  const bool visible = isVisible();
  // In Qt, changing a window flag hides a shown widget, so the window is shown again if it was
  // visible.
  setWindowFlag(Qt::WindowStaysOnTopHint, btStayOnTop->Switch());
  if (visible) show();
}

}  // namespace velotap
