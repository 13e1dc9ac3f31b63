/*
 * Builds the five block kinds, each given its icon index and colour, and MakeBlock picks one by
 * type code. The if-else block owns two inner containers: it stacks them so the else header
 * overlaps the if part's last 32-pixel row, and passes width, selection, code, hit tests, clearing
 * and drawing through to them.
 */
#include "BlockKinds.h"

#include "BlockOwner.h"
#include "foundation/LanguageStrings.h"

namespace blocks {

namespace {

constexpr TColor kSetupColor = RGBColor(0x4F, 0x88, 0x49);
constexpr TColor kExecuteColor = RGBColor(0xE7, 0xF0, 0xED);
constexpr TColor kIfColor = RGBColor(0x49, 0x6E, 0xA0);
constexpr TColor kWhileColor = RGBColor(0xE2, 0x97, 0x09);

}  // namespace

TBlockSetup::TBlockSetup(TBlockOwner* ABlockCoding) : TContainer(ABlockCoding) {
  FIconIndex = 0;
  FColor = kSetupColor;
}

std::string TBlockSetup::GenerateCode(int AIndent) const {
  std::string text = OwnLines(AIndent);
  for (const auto& child : FBlocks) AppendPart(text, child->GenerateCode(0));
  return text;
}

TBlockExecute::TBlockExecute(TBlockOwner* ABlockCoding) : TBlockBase(ABlockCoding) {
  FIconIndex = 1;
  FColor = kExecuteColor;
  FTitleColor = clBlack;
}

TBlockIf::TBlockIf(TBlockOwner* ABlockCoding) : TContainer(ABlockCoding) {
  FIconIndex = 2;
  FColor = kIfColor;
}

TBlockWhile::TBlockWhile(TBlockOwner* ABlockCoding) : TContainer(ABlockCoding) {
  FIconIndex = 4;
  FColor = kWhileColor;
}

TBlockIfElse::TBlockIfElse(TBlockOwner* ABlockCoding)
    : TBlockBase(ABlockCoding),
      FIf(std::make_unique<TContainer>(ABlockCoding)),
      FElse(std::make_unique<TContainer>(ABlockCoding)) {
  FIconIndex = 3;
  FColor = kIfColor;
  for (TContainer* part : {FIf.get(), FElse.get()}) {
    part->SetColor(FColor);
    part->SetIsChildOfIfElse(true);
    part->SetParent(this);
  }
  FElse->SetTitle(foundation::LangText("else", "아니면"));
  // Example: if part 96 high, else part 96 high; the else part starts at 64 and the block is 160
  // high, so the shared row is counted once.
  FElse->SetY(FIf->Height() - 32);
  FHeight = FIf->Height() + FElse->Height() - 32;
}

TBlockIfElse::~TBlockIfElse() = default;

// After the parts take this width and the height is recomputed, the parent is asked to re-arrange,
// so an enclosing container can follow the new height.
void TBlockIfElse::Arrange() {
  FIf->SetWidth(FWidth);
  FElse->SetWidth(FWidth);
  FElse->SetY(FIf->Height() - 32);
  FHeight = FIf->Height() + FElse->Height() - 32;
  if (FParent) FParent->Arrange();
}

void TBlockIfElse::SetSelected(bool AValue) {
  FSelected = AValue;
  FIf->SetSelected(AValue);
  FElse->SetSelected(AValue);
}

// Both parts get the same indentation as the block; the else line sits between them at that
// indentation with a CRLF ending.
std::string TBlockIfElse::GenerateCode(int AIndent) const {
  std::string text = OwnLines(AIndent);
  AppendPart(text, FIf->GenerateCode(AIndent));
  AppendPart(text, Indent(AIndent) + "else:\r\n");
  text += FElse->GenerateCode(AIndent);
  return text;
}

// The if part is tried first; a hit on a part itself, not on a block inside it, grabs the whole
// if-else.
TBlockBase* TBlockIfElse::SelectBlock(int32_t AX, int32_t AY) {
  if (TBlockBase* block = FIf->SelectBlock(AX, AY)) return block == FIf.get() ? this : block;
  if (TBlockBase* block = FElse->SelectBlock(AX, AY)) return block == FElse.get() ? this : block;
  return nullptr;
}

// The else part goes first, then the if part, then this block's own strip when it is not a
// top-level block; the block being dragged is never returned, so it cannot be dropped onto itself.
TBlockBase* TBlockIfElse::FindHitArea(int32_t AX, int32_t AY) {
  TBlockBase* result = FElse->FindHitArea(AX, AY);
  if (!result) result = FIf->FindHitArea(AX, AY);
  if (!result && !OnScreen() && PointInRect(AX, AY, HitArea())) result = this;
  return result == FBlockCoding->Selected() ? nullptr : result;
}

void TBlockIfElse::Clear() {
  FIf->Clear();
  FElse->Clear();
}

void TBlockIfElse::Draw() {
  FIf->Draw();
  FElse->Draw();
  // The else part's header border would cross the left bar; a line in the fill colour hides it.
  FBlockCoding->Painter().Line(FElse->X() + 1, FElse->Y(), FElse->X() + 31, FElse->Y(), FColor);
  // The mark and caption come after the parts, so they are drawn over the if part's header.
  DrawTargetMark(this);
  DrawTitle();
}

std::unique_ptr<TBlockBase> MakeBlock(TBlockType AType, TBlockOwner* ABlockCoding) {
  switch (AType) {
    case TBlockType::Setup:
      return std::make_unique<TBlockSetup>(ABlockCoding);
    case TBlockType::Execute:
      return std::make_unique<TBlockExecute>(ABlockCoding);
    case TBlockType::If:
      return std::make_unique<TBlockIf>(ABlockCoding);
    case TBlockType::IfElse:
      return std::make_unique<TBlockIfElse>(ABlockCoding);
    case TBlockType::While:
      return std::make_unique<TBlockWhile>(ABlockCoding);
  }
  // Reached only for a value outside the enumerators; CreateBlock checks the range 0..4 before it
  // casts.
  return nullptr;
}

}  // namespace blocks
