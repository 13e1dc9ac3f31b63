#pragma once

// Where the windows that send to the board meet the serial link: the block coding window's run
// and stop, the code editor's save to the board, and the pages' list of serial devices. The
// windows know only the small structs they declare; this is the one place that names the link.
// Threading: main thread, once at start-up.

namespace blocks {
class TfmBlockCoding;
}
namespace windows {
class TfmEditor;
}

namespace shell {

void WireBlockCodingToBoard(blocks::TfmBlockCoding& ABlockCoding);
void WireEditorToBoard(windows::TfmEditor& AEditor);
// The pages' list of serial devices.
void WirePagesToPorts();

}  // namespace shell
