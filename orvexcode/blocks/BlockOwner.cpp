/*
 * Runs the drag protocol over the block screen. A press grabs a block and asks for it to be lifted
 * to the top level, each move looks again for a drop target, and a release shifts the block by the
 * drag offset and asks for the move into the target. HandleAddBlock later carries out those
 * requests, and BlocksCleared raises the generation so requests from before a clear are dropped.
 */
#include "BlockOwner.h"

#include <algorithm>

#include "BlockKinds.h"
#include "BlockScreen.h"
#include "DropTarget.h"
#include "foundation/JsonData.h"
#include "foundation/TextUtils.h"
#include "foundation/Trace.h"

using foundation::Format;
using foundation::Trace;

namespace blocks {

TBlockOwner::TBlockOwner() : FBlockScreen(std::make_unique<TBlockScreen>(this)) {}

TBlockOwner::~TBlockOwner() = default;

// Example: text 16 high gives (32 - 16) / 2 = 8.
int32_t TBlockOwner::TitleTop() { return (32 - Painter().TextHeight("[")) / 2; }

std::string TBlockOwner::Code() const { return FBlockScreen->GenerateCode(-1); }

std::unique_ptr<TBlockBase> TBlockOwner::CreateBlock(const foundation::TJsonData& AJsonData) {
  // With no "Type" key the entry becomes a setup block; a value that cannot be read becomes -1 and
  // is refused.
  int32_t type = 0;
  const foundation::TJsonValue* value = AJsonData.Value();
  if (value && value->Find("Type")) {
    try {
      type = AJsonData.GetIntegers("Type");
    } catch (const std::exception&) {
      type = -1;
    }
  }
  if (type < 0 || type > 4) {
    // No block kind exists for the type: the entry is left out and the file's author can find why.
    Trace("TBlockCoding.CreateBlock - no block of type " + AJsonData.GetValues("Type") + ", entry skipped");
    return nullptr;
  }
  std::unique_ptr<TBlockBase> block = MakeBlock(static_cast<TBlockType>(type), this);
  block->SetTitle(AJsonData.GetValues("Title"));
  // Escaped newline pairs in the block file's text become CRLF line breaks.
  block->SetCodeText(foundation::ReplaceAll(AJsonData.GetValues("Codes"), "\\n", "\r\n"));
  return block;
}

void TBlockOwner::PressAt(int32_t AX, int32_t AY, int AButton, int AShift) {
  // A second button pressed during a drag starts nothing: the block being dragged stays the one.
  if (FSelected) return;
  FStartX = AX;
  FStartY = AY;
  // The press also counts as the last pointer position: without a move before it, an old position
  // would be taken for a drag offset.
  FCurrentX = AX;
  FCurrentY = AY;
  FSelected = FBlockScreen->SelectBlock(AX, AY);
  if (!FSelected) return;
  FSelected->SetSelected(true);
  Trace(Format("TBlockCoding.MouseDown - FSelected: %s", FSelected->ClassName()));
  // Posted with the screen as target, so the grabbed block is lifted to the top level at the same
  // canvas spot before the next pointer event.
  PostAddBlock({FSelected, FBlockScreen.get(), FGeneration});
  FSelected->MouseDown(AButton, AShift, AX, AY);
  Invalidate();
}

void TBlockOwner::MoveTo(int32_t AX, int32_t AY, int AShift) {
  FCurrentX = AX;
  FCurrentY = AY;
  if (!FSelected) return;
  // Recomputed on every move; only the target found at the last move is used on release.
  FTarget = FindDropTarget(*FBlockScreen, *FSelected, AX, AY);
  FSelected->MouseMove(AShift, AX, AY);
  Invalidate();
}

void TBlockOwner::ReleaseAt(int32_t AX, int32_t AY, int AButton, int AShift) {
  if (!FSelected) return;
  TBlockBase* block = FSelected;
  block->SetSelected(false);
  // The offset comes from the last move, not from the release point. Example: press at (100, 50),
  // last move at (140, 80), so the block moves by (40, 30).
  block->MoveBy(FCurrentX - FStartX, FCurrentY - FStartY);
  // Without a target the block stays at the top level where it was let go.
  if (FTarget) PostAddBlock({block, FTarget, FGeneration});
  block->MouseUp(AButton, AShift, AX, AY);
  const int32_t width = CanvasWidth(), height = CanvasHeight();
  // The canvas only grows. Example: a 1920x1080 canvas and a block whose bottom is 1200 give
  // 1920x1200.
  if (block->Right() > width || block->Bottom() > height) {
    ResizeCanvas(std::max(width, block->Right()), std::max(height, block->Bottom()));
  }
  FSelected = nullptr;
  FTarget = nullptr;
  Invalidate();
}

void TBlockOwner::HandleAddBlock(const TMessageAddBlock& ARequest) {
  // A request from an earlier generation may name blocks that have since been destroyed.
  if (ARequest.FGeneration != FGeneration || !ARequest.FTarget || !ARequest.FSelected) return;
  Trace(Format("TBlockCoding.do_WM_ADDBLOCK - FTarget: %s, FSelected: %s", ARequest.FTarget->ClassName(),
               ARequest.FSelected->ClassName()));
  // The target's parent takes the block, with the target naming the spot; a target without a
  // parent takes the block itself.
  if (TBlockBase* parent = ARequest.FTarget->Parent()) {
    parent->Add(ARequest.FTarget, ARequest.FSelected);
  } else {
    ARequest.FTarget->Add(ARequest.FTarget, ARequest.FSelected);
  }
  Invalidate();
}

void TBlockOwner::BlocksCleared() {
  FSelected = nullptr;
  FTarget = nullptr;
  ++FGeneration;
}

}  // namespace blocks
