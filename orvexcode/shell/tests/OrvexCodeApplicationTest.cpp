/*
 * Checks that an exception thrown while an event is handled is traced and does not end the
 * application's event loop.
 */
#include "orvexcode/shell/OrvexCodeApplication.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <cstdlib>
#include <stdexcept>

#include "TraceCapture.h"

namespace {

class TThrowing : public QObject {
 public:
  bool event(QEvent* AEvent) override {
    // Throws only for user events, so every other event goes through the normal handling.
    if (AEvent->type() == QEvent::User) throw std::runtime_error("page script went wrong");
    return QObject::event(AEvent);
  }
};

// Runs in a process of its own (each test does), where this application is the only one.
TEST(OrvexCodeApplicationTest, AnErrorReachingTheEventLoopIsTracedAndTheLoopGoesOn) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int argc = 1;
  char name[] = "orvexcode";
  char* argv[] = {name, nullptr};
  shell::TOrvexCodeApplication app(argc, argv);
  foundation::TTraceCapture trace;
  TThrowing target;
  // Posts two events so the test shows the loop handles the second one after the first has thrown.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  QCoreApplication::processEvents();
  EXPECT_EQ(trace.Matching("ApplicationEventsException - page script went wrong").size(), 2u);
}

}  // namespace
