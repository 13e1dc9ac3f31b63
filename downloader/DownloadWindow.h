#pragma once

// The downloader's window: the file name, where it comes from, a progress bar, the amount and
// speed, and a button that cancels the download (and closes the window once it has ended).
// Threading: a Qt window of the main thread; the download runs on a worker thread of its own and
// posts its progress to the window. Closing or destroying the window cancels the download and
// waits for the worker, so a cancelled download has removed its temporary file by then.

#include <QWidget>
#include <memory>
#include <thread>

#include "downloader/Download.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace downloader {

// How the program ends; also its exit code.
enum class TOutcome { Saved = 0, Failed = 1, Refused = 2, Cancelled = 3, Running = -1 };

class TDownloadWindow : public QWidget {
  Q_OBJECT

 public:
  // AFolder: where the file goes (the user's download folder in the program).
  TDownloadWindow(const std::string& AURL, const std::string& AFolder, QWidget* AParent = nullptr);
  ~TDownloadWindow() override;

  // Starts the download, or shows at once why the address is refused.
  void Start();
  TOutcome Outcome() const { return FOutcome; }
  // Its results may be read once Finished has been emitted.
  const TDownload& Download() const { return *FDownload; }
  // The line under the progress bar, as shown.
  QString StatusText() const;

 signals:
  void Finished(downloader::TOutcome AOutcome);

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  void ShowProgress(const TDownloadProgress& AProgress);
  void ShowEnd(bool ASaved);
  void Finish(TOutcome AOutcome);

  std::unique_ptr<TDownload> FDownload;
  std::thread FWorker;
  TOutcome FOutcome = TOutcome::Running;
  QLabel* FName;
  QLabel* FSource;
  QProgressBar* FBar;
  QLabel* FStatus;
  QPushButton* FButton;
};

// "3.2 MB" and the like, in powers of 1024.
QString ByteText(double ABytes);

}  // namespace downloader
