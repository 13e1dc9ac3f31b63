/*
 * The window of one remote session sets up a status line, a stop button and a screen view over its
 * own viewer link, then connects the link to the relay with the session number. The link calls
 * back from its own thread, so each event and each picture is posted to the main thread with a
 * queued invocation, and a picture becomes an image before it is posted. Event turns each link
 * event into a status text. Every event but Joined ends the session once: the screen is disabled
 * and the button reads Close.
 */
#include "RemoteWindow.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ScreenView.h"

namespace teacher {

TRemoteWindow::TRemoteWindow(const QString& AStudent, const std::string& ARelayHost, int ARelayPort, int32_t ANumber,
                             QWidget* AParent)
    : QWidget(AParent, Qt::Window), FLink(std::make_unique<TRemoteViewerLink>()) {
  setWindowTitle(tr("Remote control — %1").arg(AStudent));
  // Closing the window, by the stop button too, deletes it; the destructor then stops the link,
  // and the main window's QPointer to it becomes null.
  setAttribute(Qt::WA_DeleteOnClose);
  FStatus = new QLabel(this);
  FStatus->setObjectName("remoteStatus");
  FStop = new QPushButton(tr("Stop remote control"), this);
  FStop->setObjectName("stopRemote");
  FStop->setFocusPolicy(Qt::NoFocus);
  connect(FStop, &QPushButton::clicked, this, &QWidget::close);
  FScreen = new TScreenView(*FLink, this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(FStatus, 1);
  bar->addWidget(FStop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(bar);
  layout->addWidget(FScreen, 1);
  resize(1024, 700);

  // The event is captured by value, because the queued call runs later on the main thread.
  FLink->OnEvent = [this](TViewerEvent AEvent) {
    QMetaObject::invokeMethod(this, [this, AEvent] { Event(AEvent); }, Qt::QueuedConnection);
  };
  FLink->OnPicture = [this](const TPicture& APicture) {
    // The picture is copied into an image of its own here, on the link's thread, so that the main
    // thread only swaps it in.
    QImage image(APicture.Width, APicture.Height, QImage::Format_RGB32);
    // Pixels is read as Height rows of Width 32-bit values with no gap between rows; each row is
    // copied into its own scan line.
    for (int y = 0; y < APicture.Height; ++y) {
      std::copy_n(APicture.Pixels.data() + size_t(y) * APicture.Width, APicture.Width,
                  reinterpret_cast<uint32_t*>(image.scanLine(y)));
    }
    QMetaObject::invokeMethod(this, [this, image] { FScreen->SetPicture(image); }, Qt::QueuedConnection);
  };
  SetStatus(tr("Connecting to the student's screen…"), false);
  // Called only once both callbacks are set, so no event or picture can come before its handler.
  FLink->Connect(ARelayHost, ARelayPort, ANumber);
  FScreen->setFocus();
}

TRemoteWindow::~TRemoteWindow() {
  // The link's thread may be inside an event that posts to this window: stop it first.
  FLink.reset();
}

void TRemoteWindow::SetStatus(const QString& AText, bool AProblem) {
  FStatus->setText(AText);
  FStatus->setStyleSheet(AProblem ? "color: #B00020; font-weight: bold;" : "color: #1B5E20;");
}

void TRemoteWindow::Event(TViewerEvent AEvent) {
  switch (AEvent) {
    case TViewerEvent::Joined:
      SetStatus(tr("Connected: you see and control the student's screen."), false);
      return;
    case TViewerEvent::Refused:
      SetStatus(tr("The relay refused this session (the number is unknown or expired). Ask again."), true);
      break;
    case TViewerEvent::PeerLeft:
      SetStatus(tr("Remote control ended: the student's side has left."), true);
      break;
    case TViewerEvent::ConnectFailed:
      SetStatus(tr("The relay server cannot be reached."), true);
      break;
    case TViewerEvent::ConnectionLost:
      // The end of a session that was refused or left is already told.
      if (FEnded) return;
      SetStatus(tr("The connection to the relay was lost."), true);
      break;
  }
  // Reached by every case but Joined and a second end reported as ConnectionLost.
  FEnded = true;
  FScreen->setEnabled(false);
  FStop->setText(tr("Close"));
}

}  // namespace teacher
