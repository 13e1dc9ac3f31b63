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

bool UploadDocument(const std::string& AFilename) {
  TDocManager* documents = Documents();
  return documents && documents->Upload(AFilename);
}

void KeepDocuments() {
  if (TDocManager* documents = Documents()) documents->SetShouldDeleteOnTerminated(false);
}

}  // namespace

const foundation::THandlerTable& TfmMain::HandlerTable() {
  static const auto table = foundation::THandlerTable::Of<TfmMain>(
      nullptr, {{"rp_SocketIsNotConnected", &TfmMain::rp_SocketIsNotConnected},
                {"rp_SocketConnected", &TfmMain::rp_SocketConnected},
                {"rp_SocketDisconnected", &TfmMain::rp_SocketDisconnected},
                {"rp_ConnectionID", &TfmMain::rp_ConnectionID},
                {"rp_OkLogin", &TfmMain::rp_OkLogin},
                {"rp_TakenQuestion", &TfmMain::rp_TakenQuestion},
                {"rp_AskRemote", &TfmMain::rp_AskRemote}});
  return table;
}

TfmMain::TfmMain(TQuestionStart AStart) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Window), FStart(std::move(AStart)) {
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

  OnEndApplication = [] { QCoreApplication::exit(0); };
  if (TDocManager* documents = Documents()) documents->SetID(FStart.ID);
  TCore::Obj().View().Add(this);
  TTextClient::Obj().Connect(TOption::Obj().ServerHost(), TOption::Obj().ServerPort());
}

TfmMain::~TfmMain() {
  StopUpload();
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
  int x = width() - 6;
  for (QWidget* button : std::initializer_list<QWidget*>{btClose, btFullScreen, btMinimize, btStayOnTop}) {
    x -= button->width() + 2;
    button->move(x, 5);
  }
  plClient->setGeometry(5, kTitleHeight, width() - 10, height() - kTitleHeight - 7);
  frChat->setGeometry(plClient->rect());
}

std::string TfmMain::Screen() const {
  auto shown = [this](QWidget* AFrame) { return AFrame->parent() == this && AFrame->isVisible(); };
  if (TfrLoginPrepare::Exists() && shown(&TfrLoginPrepare::Obj())) return "connecting";
  if (TfrUpload::Exists() && shown(&TfrUpload::Obj())) return "uploading";
  if (TfrWaiting::Exists() && shown(&TfrWaiting::Obj())) return "waiting";
  if (TfrEMailInquiry::Exists() && shown(&TfrEMailInquiry::Obj())) return "email";
  return "chat";
}

void TfmMain::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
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
  AEvent->accept();
  FormClose();
}

void TfmMain::FormClose() {
  if (FClosed) return;
  FClosed = true;
  // A close while the documents go up stops after the current one: the question is not filed and
  // what reached the store is withdrawn with the rest at the end.
  StopUpload();
  TTextClient::Obj().sp_EndQuestion(frChat->PeerID);
  TCore::Obj().Finalize();
}

void TfmMain::rp_SocketIsNotConnected(TJsonData&) {
  QMessageBox::critical(this, QString::fromUtf8(kCaption), QString::fromUtf8("서버에 접속할 수가 없습니다."), QMessageBox::Ok);
  close();
}

void TfmMain::rp_SocketConnected(TJsonData&) {}

void TfmMain::rp_SocketDisconnected(TJsonData&) {}

void TfmMain::rp_ConnectionID(TJsonData&) {
  std::string user = foundation::UserName();
  if (user.empty()) user = "Unknown";
  TTextClient::Obj().sp_LoginStudent(user, "");
}

void TfmMain::rp_OkLogin(TJsonData& AMessage) {
  // A second login reply (the server repeats none, but a peer might) must not start a second upload.
  if (FClosed || UploadRunning() || !TfrLoginPrepare::Exists()) return;
  FTeacherCount = AMessage.GetIntegers("teacher_count");
  TfrLoginPrepare::Release();
  TfrUpload& frame = TfrUpload::Obj();
  frame.OnCloseClick = [this] { close(); };
  frame.ShowOn(this);
  StartUpload();
}

void TfmMain::UploadLine(const QString& AText) {
  if (!TfrUpload::Exists()) return;
  QLabel* label = TfrUpload::Obj().lbMsg;
  label->setText(label->text() + AText);
}

void TfmMain::StartUpload() {
  struct TStep {
    const char* Title;
    std::string Filename;
    bool Capture;
  };
  std::vector<TStep> steps = {{"질문 내용 업로드", FStart.ID + ".question", false},
                              {"에디터 내용 업로드", FStart.ID + ".editor", false},
                              {"터미널 내용 업로드", FStart.ID + ".terminal", false}};
  if (FStart.ScreenShot) steps.push_back({"스크린 샷 업로드", FStart.ID + ".jpg", true});
  FUploadCanceled = false;
  QPointer<TfmMain> self(this);
  auto post = [self](std::function<void()> ATask) {
    QMetaObject::invokeMethod(
        qApp, [self, task = std::move(ATask)] { if (self) task(); }, Qt::QueuedConnection);
  };
  // The first line shows at once, so the frame is never empty.
  UploadLine(QString::fromUtf8(steps.front().Title));
  FUploadThread = std::thread([this, steps, post] {
    bool first = true;
    for (const TStep& step : steps) {
      if (FUploadCanceled) return;
      if (!first) {
        const QString title = QString("\r\n") + QString::fromUtf8(step.Title);
        post([this, title] { UploadLine(title); });
      }
      first = false;
      if (step.Capture) {
        try {
          CaptureScreenToJpeg(foundation::TempFolder() + step.Filename);
        } catch (const std::exception& e) {
          foundation::Trace(std::string("TfmMain.Upload - screenshot: ") + e.what());
        }
      }
      const bool ok = UploadDocument(step.Filename);
      post([this, ok] { UploadLine(QString::fromUtf8(ok ? " → OK!" : " → Error! (또는 내용 없음)")); });
    }
    if (!FUploadCanceled) post([this] { UploadFinished(); });
  });
}

void TfmMain::StopUpload() {
  FUploadCanceled = true;
  if (FUploadThread.joinable()) FUploadThread.join();
}

void TfmMain::UploadFinished() {
  if (FClosed) return;
  if (FUploadThread.joinable()) FUploadThread.join();
  TTextClient::Obj().sp_AskQuestion(FStart.ID);
  TfrUpload::Release();
  if (FTeacherCount != 0) ShowWaiting();
  else ShowEMail();
}

void TfmMain::ShowWaiting() {
  KeepDocuments();
  TfrWaiting& frame = TfrWaiting::Obj();
  frame.OnCloseClick = [this] { close(); };
  frame.ShowOn(this);
}

void TfmMain::ShowEMail() {
  KeepDocuments();
  TTextClient::Obj().sp_EMailInquiry("offline", FStart.ID);
  TfrEMailInquiry& frame = TfrEMailInquiry::Obj();
  // The question is filed for an answer by e-mail: the program ends without ending the question.
  frame.OnCloseClick = [this] {
    FClosed = true;
    hide();
    if (OnEndApplication) OnEndApplication();
  };
  frame.ShowOn(this);
}

void TfmMain::rp_TakenQuestion(TJsonData& AMessage) {
  if (AMessage.GetIntegers("student_id") != TTextClient::Obj().ConnectionID()) return;
  TfrWaiting::Release();
  // A teacher who came online after the question was filed for an answer by e-mail takes it live:
  // the notice that nobody is there would otherwise cover the chat.
  TfrEMailInquiry::Release();
  resize(kWidth, kHeight);
  lbTitle->setText(QString("Chat - %1").arg(QString::fromStdString(AMessage.GetValues("taker_user_id"))));
  TakerID = AMessage.GetIntegers("taker_id");
  frChat->PeerID = AMessage.GetIntegers("taker_id");
  frChat->DocID = AMessage.GetValues("doc_id");
  frChat->show();
}

void TfmMain::rp_AskRemote(TJsonData&) {
  const auto answer = QMessageBox::information(this, QString::fromUtf8(kCaption),
                                               QString::fromUtf8("원격제어 요청이 들어왔습니다. 수락하시겠습니까?"),
                                               QMessageBox::Yes | QMessageBox::No);
  if (answer != QMessageBox::Yes) {
    TTextClient::Obj().sp_RemoteCanceled(frChat->PeerID);
  } else if (OnRemoteAccepted) {
    OnRemoteAccepted();
  } else {
    foundation::Trace("TfmMain.rp_AskRemote - accepted, but this build has no remote control");
    TTextClient::Obj().sp_RemoteError(frChat->PeerID);
  }
}

void TfmMain::btStayOnTopChanged() {
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, btStayOnTop->Switch());
  if (visible) show();
}

}  // namespace velotap
