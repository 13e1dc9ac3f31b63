/*
 * Holds the top-level blocks of the canvas in drawing order. Selection and hit tests scan from the
 * last block back, so the block drawn on top wins. Add lifts a block out of its parent while
 * keeping its canvas spot, and loading parses a block file, shuffles the entries and stacks them
 * in columns.
 */
#include "BlockScreen.h"

#include <chrono>
#include <random>
#include <utility>

#include "BlockKinds.h"
#include "BlockOwner.h"
#include "PhpArrayToStringList.h"
#include "foundation/JsonData.h"
#include "orvexcode/core/Globals.h"
#include "orvexcode/core/Loader.h"

namespace blocks {

TBlockScreen::TBlockScreen(TBlockOwner* ABlockCoding) : TContainer(ABlockCoding) {}

std::string TBlockScreen::GenerateCode(int) const {
  for (const auto& block : FBlocks) {
    // Only the first setup block in the list counts; any others give no code.
    if (dynamic_cast<const TBlockSetup*>(block.get())) return block->GenerateCode(0);
  }
  return {};
}

TBlockBase* TBlockScreen::SelectBlock(int32_t AX, int32_t AY) {
  for (auto it = FBlocks.rbegin(); it != FBlocks.rend(); ++it) {
    if (TBlockBase* block = (*it)->SelectBlock(AX, AY)) return block;
  }
  return nullptr;
}

TBlockBase* TBlockScreen::FindHitArea(int32_t AX, int32_t AY) {
  for (auto it = FBlocks.rbegin(); it != FBlocks.rend(); ++it) {
    if (TBlockBase* block = (*it)->FindHitArea(AX, AY)) return block;
  }
  return nullptr;
}

void TBlockScreen::Clear() {
  TContainer::Clear();
  FBlockCoding->BlocksCleared();
  FBlockCoding->Invalidate();
}

void TBlockScreen::Add(TBlockBase*, TBlockBase* ABlockBase) {
  if (!ABlockBase || ABlockBase == this) return;
  int32_t x = 0, y = 0;
  // The old parent's origin turns the block's position into canvas coordinates. Example: origin
  // (200, 100) and block at (0, 32) give (200, 132).
  ParentOrigin(ABlockBase->Parent(), x, y);
  std::unique_ptr<TBlockBase> block = TakeOver(ABlockBase);
  if (!block) return;
  block->MoveBy(x, y);
  FBlocks.push_back(std::move(block));
  ABlockBase->SetParent(this);
  // 400 wide, with the 410-pixel column step of LoadFromText, leaves a 10-pixel gap between
  // columns.
  ABlockBase->SetWidth(400);
}

std::unique_ptr<TBlockBase> TBlockScreen::Remove(TBlockBase* ABlockBase) {
  const int index = IndexOf(ABlockBase);
  // A block not in the list is left alone and null is returned.
  if (index < 0) return nullptr;
  std::unique_ptr<TBlockBase> block = std::move(FBlocks[static_cast<size_t>(index)]);
  FBlocks.erase(FBlocks.begin() + index);
  block->SetParent(nullptr);
  return block;
}

void TBlockScreen::Draw() {
  for (const auto& block : FBlocks) block->Draw();
}

void TBlockScreen::LoadFromFile(const std::string& AFilename) {
  // Clearing before the file is read means a failed read leaves an empty screen.
  Clear();
  LoadFromText(core::LoadTextUTF8(AFilename));
}

void TBlockScreen::LoadFromText(const std::string& AText) {
  Clear();
  std::vector<std::string> entries;
  TphpArrayToStringList().StringToStringList(AText, entries);

  if (!entries.empty()) {
    // The clock seeds the shuffle, so each load shows a new order; with one entry every swap is
    // skipped because both indices are 0.
    std::mt19937 random(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<size_t> index(0, entries.size() - 1);
    for (int i = 0; i < 1024; ++i) {
      const size_t a = index(random), b = index(random);
      if (a != b) std::swap(entries[a], entries[b]);
    }
  }

  // Example: on a 1080-high canvas a column ends once y reaches 880, and the next starts 410
  // pixels right at y = 5.
  int32_t x = 5, y = 5;
  for (const std::string& entry : entries) {
    std::unique_ptr<TBlockBase> block = FBlockCoding->CreateBlock(foundation::TJsonData(entry));
    // An entry with no block kind takes no room in the column.
    if (!block) continue;
    block->SetX(x);
    block->SetY(y);
    // Add takes ownership from the raw pointer; placed stays valid because the block now lives in
    // FBlocks.
    TBlockBase* placed = block.release();
    Add(nullptr, placed);
    y += placed->Height() + 10;
    if (y >= FBlockCoding->CanvasHeight() - 200) {
      x += 410;
      y = 5;
    }
  }
}

}  // namespace blocks
