// downloader <address>: saves the file at an http or https address into the user's download
// folder with a window that shows the progress. OrvexCode starts it with the address as its whole
// parameter text (blanks already written as %20). Exit code: 0 saved, 1 failed, 2 refused address,
// 3 cancelled. Without a display the download runs without a window.

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "DownloadWindow.h"
#include "downloader/Download.h"
#include "downloader/DownloadTarget.h"
#include "foundation/TextUtils.h"

namespace {

std::atomic<bool> gStopRequested{false};

void RequestStop(int) { gStopRequested = true; }

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// An offscreen window is seen by nobody, so the program need not wait for anyone to read it.
bool WindowIsSeen() { return QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal"; }

void Report(const downloader::TDownload& ADownload, bool ASaved) {
  if (ASaved) {
    std::printf("Saved: %s\n", ADownload.SavedPath().c_str());
  } else {
    std::fprintf(stderr, "%s\n", ADownload.Error().c_str());
  }
}

int DownloadWithoutWindow(const std::string& AURL) {
  downloader::TDownload download(AURL, downloader::DownloadFolder());
  download.OnProgress = [&](const downloader::TDownloadProgress&) {
    if (gStopRequested) download.Cancel();
  };
  const bool saved = download.Run();
  Report(download, saved);
  return saved ? 0 : download.Cancelled() ? 3 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  for (int i = 1; i < argc; ++i) url += (i > 1 ? " " : "") + std::string(argv[i]);
  url = foundation::ReplaceAll(foundation::Trim(url), " ", "%20");
  if (url.empty()) {
    std::fprintf(stderr, "Usage: downloader <http or https address>\n");
    return 2;
  }
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  const std::string refusal = downloader::TDownload::Refusal(url);
  if (!refusal.empty()) std::fprintf(stderr, "%s\n", refusal.c_str());
  if (!HasDisplay()) return refusal.empty() ? DownloadWithoutWindow(url) : 2;

  QApplication app(argc, argv);
  if (!refusal.empty() && !WindowIsSeen()) return 2;
  downloader::TDownloadWindow window(url, refusal.empty() ? downloader::DownloadFolder() : std::string());
  QObject::connect(&window, &downloader::TDownloadWindow::Finished, &app, [&](downloader::TOutcome AOutcome) {
    if (AOutcome != downloader::TOutcome::Refused) Report(window.Download(), AOutcome == downloader::TOutcome::Saved);
    // A success closes soon; a failure stays a while so that it can be read.
    const int delay = !WindowIsSeen() ? 0 : AOutcome == downloader::TOutcome::Saved ? 2000 : 10000;
    QTimer::singleShot(delay, &window, &QWidget::close);
  });
  QTimer stopWatch;
  QObject::connect(&stopWatch, &QTimer::timeout, &window, [&] {
    if (gStopRequested) window.close();
  });
  stopWatch.start(100);
  window.show();
  window.Start();
  app.exec();
  return static_cast<int>(window.Outcome());
}
