/*
 * Names the application and wraps event delivery, so that an exception thrown by a handler is
 * traced instead of leaving the event loop.
 */
#include "OrvexCodeApplication.h"

#include <exception>

#include "foundation/Trace.h"

namespace shell {

TOrvexCodeApplication::TOrvexCodeApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {
  setApplicationName("OrvexCODE");
  setApplicationDisplayName("OrvexCODE");
}

bool TOrvexCodeApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::exception& error) {
    foundation::Trace(std::string("ApplicationEventsException - ") + error.what());
  } catch (...) {
    foundation::Trace("ApplicationEventsException - unknown error");
  }
  // A caught exception reports the event as not handled.
  return false;
}

}  // namespace shell
