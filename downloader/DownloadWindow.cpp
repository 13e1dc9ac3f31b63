/*
 * Shows one download in a window and runs it on a worker thread. Start() either shows the refusal
 * at once or starts the worker. The worker's progress and final result come back as queued calls
 * to ShowProgress and ShowEnd on the window's thread. Finish() records the outcome and emits
 * Finished. The button cancels while the worker runs and closes the window otherwise. The
 * destructor and closeEvent cancel and join the worker, so Run() has returned before the window
 * goes.
 */
#include "DownloadWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

namespace downloader {

namespace {

bool KoreanLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set decides, so LC_ALL=C gives English even when LANG is Korean.
    if (value && *value) return std::strncmp(value, "ko", 2) == 0;
  }
  return false;
}

// The window's few texts, in Korean on a Korean desktop and in English elsewhere.
QString Tr(const char* AEnglish, const char* AKorean) {
  // Read once; a later locale change does not switch the texts.
  static const bool korean = KoreanLocale();
  return QString::fromUtf8(korean ? AKorean : AEnglish);
}

}  // namespace

QString ByteText(double ABytes) {
  const char* units[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  while (ABytes >= 1024 && unit < 4) {
    ABytes /= 1024;
    ++unit;
  }
  // 3,355,443 bytes divide by 1024 twice to 3.2 and show as "3.2 MB". Below 1024 the count is
  // whole, as in "512 B", and TB is the largest unit.
  return unit == 0 ? QString("%1 B").arg(static_cast<qint64>(ABytes)) : QString("%1 %2").arg(ABytes, 0, 'f', 1).arg(units[unit]);
}

TDownloadWindow::TDownloadWindow(const std::string& AURL, const std::string& AFolder, QWidget* AParent)
    : QWidget(AParent), FDownload(std::make_unique<TDownload>(AURL, AFolder)) {
  setWindowTitle(Tr("Download", "다운로드"));
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 18, 20, 18);
  layout->setSpacing(10);

  FName = new QLabel(QString::fromStdString(FDownload->FileName()));
  QFont bold = FName->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.25);
  FName->setFont(bold);
  FName->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(FName);

  const QString host = QUrl(QString::fromStdString(AURL)).host();
  FSource = new QLabel(host.isEmpty() ? QString::fromStdString(AURL) : Tr("from %1", "%1 에서").arg(host));
  FSource->setStyleSheet("color: #666;");
  layout->addWidget(FSource);

  FBar = new QProgressBar;
  // Per mille, for finer steps than percent.
  FBar->setRange(0, 1000);
  FBar->setValue(0);
  FBar->setTextVisible(true);
  FBar->setMinimumHeight(24);
  layout->addWidget(FBar);

  FStatus = new QLabel(Tr("Connecting...", "연결하는 중..."));
  FStatus->setWordWrap(true);
  layout->addWidget(FStatus);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  FButton = new QPushButton(Tr("Cancel", "취소"));
  FButton->setMinimumWidth(100);
  buttons->addWidget(FButton);
  layout->addLayout(buttons);
  connect(FButton, &QPushButton::clicked, this, [this] {
    // Without a running worker (refused or ended), the button closes the window.
    if (FOutcome == TOutcome::Running && FWorker.joinable()) {
      FButton->setEnabled(false);
      FStatus->setText(Tr("Cancelling...", "취소하는 중..."));
      FDownload->Cancel();
    } else {
      close();
    }
  });
}

TDownloadWindow::~TDownloadWindow() {
  FDownload->Cancel();
  // Joining keeps the worker's captured this valid until Run() returns.
  if (FWorker.joinable()) FWorker.join();
}

void TDownloadWindow::Start() {
  const std::string refusal = TDownload::Refusal(FDownload->URL());
  if (!refusal.empty()) {
    FBar->hide();
    FStatus->setText(QString::fromStdString(refusal));
    FButton->setText(Tr("Close", "닫기"));
    Finish(TOutcome::Refused);
    return;
  }
  // The worker only posts to this window; the destructor joins it before the window goes, so a
  // posted call never outlives its target (Qt drops calls queued for a deleted object).
  FDownload->OnProgress = [this](const TDownloadProgress& AProgress) {
    // The progress is copied into the queued call, because the transfer keeps changing the object
    // it refers to before the window's thread runs the call.
    QMetaObject::invokeMethod(this, [this, AProgress] { ShowProgress(AProgress); }, Qt::QueuedConnection);
  };
  FWorker = std::thread([this] {
    const bool saved = FDownload->Run();
    QMetaObject::invokeMethod(this, [this, saved] { ShowEnd(saved); }, Qt::QueuedConnection);
  });
}

QString TDownloadWindow::StatusText() const { return FStatus->text(); }

void TDownloadWindow::ShowProgress(const TDownloadProgress& AProgress) {
  // Late reports are dropped once the download has ended. They are also dropped after Cancel has
  // been pressed, so "Cancelling..." stays visible.
  if (FOutcome != TOutcome::Running || !FButton->isEnabled()) return;
  QString text;
  if (AProgress.Total > 0) {
    // The range is set again because an earlier report without a size made it a busy bar.
    FBar->setRange(0, 1000);
    // 512 KB of 2 MB gives 250 of 1000.
    FBar->setValue(static_cast<int>(1000.0 * AProgress.Received / AProgress.Total));
    text = Tr("%1 of %2", "%2 중 %1").arg(ByteText(AProgress.Received), ByteText(AProgress.Total));
  } else {
    FBar->setRange(0, 0);  // size unknown: a busy bar
    text = ByteText(AProgress.Received);
  }
  if (AProgress.BytesPerSecond > 0) text += "  —  " + ByteText(AProgress.BytesPerSecond) + "/s";
  FStatus->setText(text);
}

void TDownloadWindow::ShowEnd(bool ASaved) {
  // The worker has already posted its last call, so this join waits only for the thread to exit.
  if (FWorker.joinable()) FWorker.join();
  FButton->setEnabled(true);
  FButton->setText(Tr("Close", "닫기"));
  if (ASaved) {
    FBar->setRange(0, 1000);
    FBar->setValue(1000);
    FName->setText(QString::fromStdString(FDownload->SavedPath()).section('/', -1));
    FStatus->setText(Tr("Saved in %1", "%1 에 저장했습니다").arg(QString::fromStdString(FDownload->SavedPath())));
    Finish(TOutcome::Saved);
  } else {
    FStatus->setText(FDownload->Cancelled() ? Tr("The download was cancelled.", "다운로드를 취소했습니다.")
                                            : QString::fromStdString(FDownload->Error()));
    // A cancellation is shown plainly; only a failure is shown in red.
    FStatus->setStyleSheet(FDownload->Cancelled() ? "" : "color: #b00020;");
    Finish(FDownload->Cancelled() ? TOutcome::Cancelled : TOutcome::Failed);
  }
}

void TDownloadWindow::Finish(TOutcome AOutcome) {
  FOutcome = AOutcome;
  emit Finished(AOutcome);
}

void TDownloadWindow::closeEvent(QCloseEvent* AEvent) {
  FDownload->Cancel();
  if (FWorker.joinable()) FWorker.join();
  if (FOutcome == TOutcome::Running) FOutcome = TOutcome::Cancelled;
  AEvent->accept();
}

}  // namespace downloader
