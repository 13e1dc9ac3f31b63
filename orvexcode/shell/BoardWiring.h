#pragma once

// Connects the board link to OrvexCode's bus and settings, the one place where it is done: what the
// link reports becomes bus messages, the board type and version settings and the editor slots;
// the library updater hears the board's lines and types through the link; the core ends the link
// at program end.
// Threading: main thread, once at start-up, before the first connection.

namespace board {
class TSerial;
class TUpdateControl;
}  // namespace board

namespace core {
class TCore;
}

namespace shell {

void WireBoardLink(core::TCore& ACore, board::TSerial& ASerial, board::TUpdateControl& AUpdater);

}  // namespace shell
