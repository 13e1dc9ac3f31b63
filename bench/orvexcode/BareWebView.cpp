// The reference the OrvexCode benchmarks compare against: a bare web view of our own, with nothing
// but the engine, that loads one page. It prints "Painted: <address>" once the page has loaded and
// a frame taken from the view shows more than one colour (the same measure as orvexcode's
// ORVEX_REPORT_FIRST_PAINT), then stays open until it is ended.
//
// Usage: bench_bare_webview <address>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

bool IsBlank(const QImage& AImage) {
  if (AImage.isNull()) return true;
  const QRgb first = AImage.pixel(0, 0);
  for (int y = 0; y < AImage.height(); y += 4) {
    for (int x = 0; x < AImage.width(); x += 4) {
      if (AImage.pixel(x, y) != first) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <address>\n", argv[0]);
    return 2;
  }
  // The engine's sandbox cannot start as root.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(1024, 640);

  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (IsBlank(view.grab().toImage())) return;
    poll.stop();
    std::printf("Painted: %s\n", view.url().toString().toLocal8Bit().constData());
    std::fflush(stdout);
  });
  QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool AOk) {
    if (AOk && !poll.isActive()) poll.start();
  });
  view.load(QUrl::fromUserInput(QString::fromLocal8Bit(argv[1])));
  view.show();
  return app.exec();
}
