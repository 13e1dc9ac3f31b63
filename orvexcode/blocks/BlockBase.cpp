/*
 * Lays out, hit-tests and draws a tree of blocks on a canvas, and turns it into Python text. Each
 * block keeps its areas as rectangles relative to itself and shifts them by the canvas position
 * that X and Y give. A container stacks its children under its header, one left-bar width in. Its
 * Arrange grows the bars to fit the children and passes the change up to the parent. A press picks
 * a block through SelectBlock, a drag looks for a drop strip through FindHitArea, and Add and
 * Remove move the owning unique_ptr of a child between containers.
 */
#include "BlockBase.h"

#include <algorithm>

#include "BlockOwner.h"

namespace blocks {

namespace {

// Height of one row, and also the width of a container's left bar and the indent of its children.
constexpr int32_t kRow = 32;
// Rows in the drop strip, the lower half of a row.
constexpr int32_t kStrip = 16;
// The fewest rows of the drop bar that marks the current drop target.
constexpr int32_t kDropBar = 3;

}  // namespace

// A plain block starts with one area covering its first row, {0, 0, 400, 32} at the default width.
TBlockBase::TBlockBase(TBlockOwner* ABlockCoding) : FBlockCoding(ABlockCoding) {
  FBlockArea.push_back({0, 0, FWidth, kRow});
}

TBlockBase::~TBlockBase() = default;

// Only raw positions are summed, and the screen's own offset is left out. Example: a parent at
// (32, 64) inside one at (10, 0) that lies on the screen gives (42, 64).
void TBlockBase::ParentOrigin(const TBlockBase* AParent, int32_t& AX, int32_t& AY) {
  AX = 0;
  AY = 0;
  for (const TBlockBase* parent = AParent; parent && !parent->IsScreen(); parent = parent->FParent) {
    AX += parent->FX;
    AY += parent->FY;
  }
}

int32_t TBlockBase::X() const {
  int32_t x = 0, y = 0;
  ParentOrigin(FParent, x, y);
  // Parents' drag offsets are not included. A child of a dragged container follows it only because
  // TContainer::SetSelected marks the child selected too, so the child adds the offset itself.
  return FX + x + (FSelected && FBlockCoding ? FBlockCoding->DragOffsetX() : 0);
}

int32_t TBlockBase::Y() const {
  int32_t x = 0, y = 0;
  ParentOrigin(FParent, x, y);
  return FY + y + (FSelected && FBlockCoding ? FBlockCoding->DragOffsetY() : 0);
}

void TBlockBase::SetWidth(int32_t AValue) {
  // This early return ends a loop. TContainer::Arrange sets each child's width, and a child
  // container's Arrange calls its parent's Arrange again; that second call finds the width
  // unchanged and stops here.
  if (AValue == FWidth) return;
  FWidth = AValue;
  for (TRect& area : FBlockArea) {
    // The left bar of a container keeps its width; every other area spans the block.
    if (area.Right - area.Left != kRow) area.Right = AValue;
  }
  Arrange();
}

// Only an ordinary character sets pending. So "a\r\nb\n" gives {"a", "b"}, "a\n\n" gives {"a",
// ""}, and an empty text gives no lines.
void TBlockBase::SetCodeText(const std::string& AText) {
  FCode.clear();
  std::string line;
  size_t i = 0;
  bool pending = false;
  while (i < AText.size()) {
    const char c = AText[i];
    if (c == '\r' || c == '\n') {
      FCode.push_back(line);
      line.clear();
      pending = false;
      i += (c == '\r' && i + 1 < AText.size() && AText[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    line += c;
    pending = true;
    ++i;
  }
  if (pending) FCode.push_back(line);
}

bool TBlockBase::IsInBlockArea(int32_t AX, int32_t AY) const {
  const int32_t x = X(), y = Y();
  return std::any_of(FBlockArea.begin(), FBlockArea.end(),
                     [&](const TRect& AArea) { return PointInRect(AX, AY, AArea.Moved(x, y)); });
}

// Zero or a negative count gives no indent.
std::string TBlockBase::Indent(int ACount) { return ACount > 0 ? std::string(static_cast<size_t>(ACount), '\t') : ""; }

void TBlockBase::AppendPart(std::string& AText, const std::string& APart) {
  if (!AText.empty()) AText += "\r\n";
  AText += APart;
}

std::string TBlockBase::OwnLines(int AIndent) const {
  std::string text;
  for (const std::string& line : FCode) AppendPart(text, Indent(AIndent) + line);
  return text;
}

// Example: a block at canvas y 100 with height 32 has its strip on rows 116 to 131, one pixel in
// from each side.
TRect TBlockBase::Strip() const {
  const int32_t bottom = Bottom();
  return {X() + 1, bottom - kStrip, Right() - 1, bottom - 1};
}

bool TBlockBase::IsDragged() const { return FBlockCoding && FBlockCoding->Selected() == this; }

void TBlockBase::Arrange() {}

// A selected block offers no strip, so a dragged block can never be dropped after itself.
TRect TBlockBase::HitArea() const { return FSelected ? TRect::Empty() : Strip(); }

void TBlockBase::SetSelected(bool AValue) { FSelected = AValue; }

std::string TBlockBase::GenerateCode(int AIndent) const { return OwnLines(AIndent); }

TBlockBase* TBlockBase::SelectBlock(int32_t AX, int32_t AY) { return IsInBlockArea(AX, AY) ? this : nullptr; }

TBlockBase* TBlockBase::FindHitArea(int32_t AX, int32_t AY) {
  // A block lying directly on the screen never accepts a drop after it.
  if (OnScreen()) return nullptr;
  return PointInRect(AX, AY, HitArea()) ? this : nullptr;
}

void TBlockBase::Clear() {}

void TBlockBase::Add(TBlockBase*, TBlockBase*) {}

std::unique_ptr<TBlockBase> TBlockBase::Remove(TBlockBase*) { return nullptr; }

void TBlockBase::Draw() {
  TBlockPainter& painter = FBlockCoding->Painter();
  const int32_t x = X(), y = Y();
  for (const TRect& area : FBlockArea) painter.Rectangle(area.Moved(x, y), clSilver, FColor);
  DrawTargetMark(this);
  DrawTitle();
}

// Worked example: a strip on rows 116 to 131 gives rowTop 100. Say TitleTop is 8 and the text is
// 14 high; then captionBottom is 122, and top is clamp(123, 116, 128), which is 123. The red bar
// then fills rows 123 to 131.
void TBlockBase::DrawTargetMark(const TBlockBase* ABlock) {
  if (!ABlock || FBlockCoding->Target() != ABlock) return;
  const TRect area = ABlock->HitArea();
  if (area.IsEmpty()) return;
  // The strip is the lower half of a 32-pixel row whose caption reaches into it. Painting the whole
  // strip red would hide the caption of the very block the dragged one is about to follow, so the
  // bar takes only the strip's rows below the caption's text (at least kDropBar of them).
  const int32_t rowTop = area.Bottom + 1 - kRow;
  const int32_t captionBottom = rowTop + FBlockCoding->TitleTop() + FBlockCoding->Painter().TextHeight("[");
  const int32_t top = std::clamp(captionBottom + 1, area.Top, area.Bottom - kDropBar);
  FBlockCoding->Painter().Rectangle({area.Left, top, area.Right, area.Bottom}, clRed, clRed);
}

void TBlockBase::DrawTitle() {
  TBlockPainter& painter = FBlockCoding->Painter();
  const int32_t x = X(), y = Y();
  if (FIconIndex >= 0) painter.Icon(FIconIndex, x + 1, y + 1);
  // The caption starts 36 pixels in, leaving the left of the first row to the icon.
  if (!FTitle.empty()) painter.Text(x + 36, y + FBlockCoding->TitleTop(), FTitle, FTitleColor);
}

void TBlockBase::MouseDown(int, int, int32_t, int32_t) {}
void TBlockBase::MouseMove(int, int32_t, int32_t) {}
void TBlockBase::MouseUp(int, int, int32_t, int32_t) {}

// TContainer

TContainer::TContainer(TBlockOwner* ABlockCoding) : TBlockBase(ABlockCoding) {
  // An empty container is three rows high: the header at 0, the left bar at 32 to 64, and the
  // bottom bar at 64 to 96. The invisible top hit area sits in the header right of the bar; its
  // strip is the drop target that inserts a child at the front.
  FHeight = 96;
  FBlockArea = {{0, 0, FWidth, kRow}, {0, kRow, kRow, FHeight - kRow}, {0, FHeight - kRow, FWidth, FHeight}};
  FTopHitArea = std::make_unique<TBlockBase>(ABlockCoding);
  FTopHitArea->SetParent(this);
  FTopHitArea->SetX(kRow);
  FTopHitArea->SetY(0);
  FTopHitArea->SetWidth(FWidth - kRow);
}

TContainer::~TContainer() {
  // Children go from the last to the first, as Clear does.
  while (!FBlocks.empty()) FBlocks.pop_back();
}

// Gives -1 when ABlock is not a child.
int TContainer::IndexOf(const TBlockBase* ABlock) const {
  for (size_t i = 0; i < FBlocks.size(); ++i) {
    if (FBlocks[i].get() == ABlock) return static_cast<int>(i);
  }
  return -1;
}

// Example: children 32 and 96 high leave y at 160, so the height becomes 64 + 128 = 192. The bar
// then spans 32 to 160 and the bottom bar 160 to 192. With no children the height goes back to 96,
// keeping one empty body row.
void TContainer::Arrange() {
  FTopHitArea->SetWidth(FWidth - kRow);
  int32_t y = kRow;
  for (const auto& child : FBlocks) {
    child->SetX(kRow);
    child->SetY(y);
    y += child->Height();
    child->SetWidth(FWidth - kRow);
  }
  FHeight = FBlocks.empty() ? 96 : 2 * kRow + (y - kRow);
  FBlockArea[1] = {0, kRow, kRow, FHeight - kRow};
  FBlockArea[2] = {0, FHeight - kRow, FWidth, FHeight};
  if (FParent) FParent->Arrange();
}

// A container on the screen offers no strip after itself, but its top hit area and its children
// still accept drops.
TRect TContainer::HitArea() const { return FSelected || OnScreen() ? TRect::Empty() : Strip(); }

// Marking the top hit area and every child as well hides all their strips and makes them add the
// drag offset.
void TContainer::SetSelected(bool AValue) {
  FSelected = AValue;
  FTopHitArea->SetSelected(AValue);
  for (const auto& child : FBlocks) child->SetSelected(AValue);
}

std::string TContainer::GenerateCode(int AIndent) const {
  std::string text = OwnLines(AIndent);
  // An empty body gets "pass" one level deeper so the Python stays valid. Example: "while x:" at
  // indent 0 becomes "while x:\r\n\tpass".
  if (FBlocks.empty()) {
    AppendPart(text, Indent(AIndent + 1) + "pass");
  } else {
    for (const auto& child : FBlocks) AppendPart(text, child->GenerateCode(AIndent + 1));
  }
  return text;
}

TBlockBase* TContainer::SelectBlock(int32_t AX, int32_t AY) {
  // Children are drawn in order, so they are searched from the last one back, and the one drawn on
  // top wins. The container grabs itself only when no child does.
  for (auto it = FBlocks.rbegin(); it != FBlocks.rend(); ++it) {
    if (TBlockBase* block = (*it)->SelectBlock(AX, AY)) return block;
  }
  return IsInBlockArea(AX, AY) ? this : nullptr;
}

TBlockBase* TContainer::FindHitArea(int32_t AX, int32_t AY) {
  // The top hit area is tried first, then the children from the last one back, then the
  // container's own strip. A container flagged by SetIsChildOfIfElse gives no strip of its own.
  // The owner's selected block is never returned as a target.
  TBlockBase* result = FTopHitArea->FindHitArea(AX, AY);
  for (auto it = FBlocks.rbegin(); !result && it != FBlocks.rend(); ++it) result = (*it)->FindHitArea(AX, AY);
  if (!result) {
    if (FIsChildOfIfElse) return nullptr;
    if (PointInRect(AX, AY, HitArea())) result = this;
  }
  return result == FBlockCoding->Selected() ? nullptr : result;
}

void TContainer::Clear() {
  while (!FBlocks.empty()) FBlocks.pop_back();
}

bool TContainer::Contains(const TBlockBase* ABlock) const {
  // The walk goes from this container up through its parents. So the check is true when ABlock is
  // this container or encloses it, and adding ABlock would then put it inside itself.
  for (const TBlockBase* block = this; block; block = block->Parent()) {
    if (block == ABlock) return true;
  }
  return false;
}

std::unique_ptr<TBlockBase> TContainer::TakeOver(TBlockBase* ABlockBase) {
  // A block without a parent is adopted from the raw pointer, so nothing else may own it. A parent
  // whose Remove gives nothing back, such as a plain block, makes Add do nothing.
  if (!ABlockBase->Parent()) return std::unique_ptr<TBlockBase>(ABlockBase);
  return ABlockBase->Parent()->Remove(ABlockBase);
}

void TContainer::Add(TBlockBase* ATarget, TBlockBase* ABlockBase) {
  if (!ABlockBase || Contains(ABlockBase)) return;
  std::unique_ptr<TBlockBase> block = TakeOver(ABlockBase);
  if (!block) return;
  // Dropping on the top hit area inserts at the front; otherwise the block goes right after the
  // target. A target that is not a child gives IndexOf -1, and so also the front.
  const size_t position = ATarget == FTopHitArea.get() ? 0 : static_cast<size_t>(IndexOf(ATarget) + 1);
  FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(position), std::move(block));
  ABlockBase->SetParent(this);
  Arrange();
}

// The child is moved out before the erase, its parent link is cleared, and Arrange shrinks this
// container and its ancestors.
std::unique_ptr<TBlockBase> TContainer::Remove(TBlockBase* ABlockBase) {
  const int index = IndexOf(ABlockBase);
  if (index < 0) return nullptr;
  std::unique_ptr<TBlockBase> block = std::move(FBlocks[static_cast<size_t>(index)]);
  FBlocks.erase(FBlocks.begin() + index);
  block->SetParent(nullptr);
  Arrange();
  return block;
}

void TContainer::Draw() {
  TBlockPainter& painter = FBlockCoding->Painter();
  const int32_t x = X(), y = Y();
  painter.Rectangle(FBlockArea[0].Moved(x, y), clSilver, FColor);
  painter.Rectangle(FBlockArea[2].Moved(x, y), clSilver, FColor);
  // The left bar is drawn without its border and reaching into the header and the bottom bar, so
  // that the three areas read as one "C" shape.
  const TRect bar = FBlockArea[1].Moved(x, y);
  painter.Rectangle({bar.Left, bar.Top - 2, bar.Right, bar.Bottom + 4}, FColor, FColor);
  painter.Line(bar.Left, bar.Top - 4, bar.Left, bar.Bottom + 4, clSilver);
  painter.Line(bar.Left + kRow, bar.Top - 1, bar.Left + kRow, bar.Bottom + 1, clSilver);
  // There are two possible red bars: one after the container, in its bottom bar, and one in its
  // header, where a drop inserts at the front. Children are drawn last, on top.
  DrawTargetMark(this);
  DrawTargetMark(FTopHitArea.get());
  DrawTitle();
  for (const auto& child : FBlocks) child->Draw();
}

}  // namespace blocks
