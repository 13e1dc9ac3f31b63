#include "QtDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "foundation/Dispatcher.h"

namespace foundation {

namespace {

void RunMain(const std::shared_ptr<TDispatcher>& ADispatcher, QTimer* ATimer) {
  ADispatcher->ProcessPending();
  // Delayed tasks that are not due yet wake the loop through the timer; it is re-armed after every
  // run, so the earliest due time always wins.
  if (const auto due = ADispatcher->NextDueIn()) {
    ATimer->start(static_cast<int>(std::max<long long>(1, due->count())));
  } else {
    ATimer->stop();
  }
}

}  // namespace

void InstallDispatcherOnQt() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  const std::shared_ptr<TDispatcher> dispatcher = TDispatcher::Main();
  auto* timer = new QTimer(app);
  timer->setSingleShot(true);
  QObject::connect(timer, &QTimer::timeout, app, [dispatcher, timer] { RunMain(dispatcher, timer); });
  const QPointer<QTimer> guard(timer);
  dispatcher->SetOnPosted([dispatcher, guard] {
    QCoreApplication* instance = QCoreApplication::instance();
    if (!instance) return;
    QMetaObject::invokeMethod(
        instance,
        [dispatcher, guard] {
          if (guard) RunMain(dispatcher, guard.data());
        },
        Qt::QueuedConnection);
  });
  QMetaObject::invokeMethod(app, [dispatcher, timer] { RunMain(dispatcher, timer); }, Qt::QueuedConnection);
}

}  // namespace foundation
