#pragma once

// Builds block trees for tests: blocks with lines, put on the screen or into containers.

#include <string>

#include "orvexcode/blocks/BlockKinds.h"
#include "orvexcode/blocks/BlockOwner.h"
#include "orvexcode/blocks/BlockScreen.h"

namespace blocks::testing {

template <typename T>
T* NewBlock(TBlockOwner& AOwner, const std::string& ACode = {}, const std::string& ATitle = {}) {
  T* block = new T(&AOwner);
  block->SetCodeText(ACode);
  block->SetTitle(ATitle);
  return block;
}

// Puts a new block on the screen at (AX, AY).
template <typename T>
T* OnScreen(TBlockOwner& AOwner, int32_t AX, int32_t AY, const std::string& ACode = {}) {
  T* block = NewBlock<T>(AOwner, ACode);
  block->SetX(AX);
  block->SetY(AY);
  AOwner.BlockScreen().Add(nullptr, block);
  return block;
}

// Appends a new block as the last child of AContainer.
template <typename T>
T* Into(TContainer& AContainer, const std::string& ACode = {}) {
  T* block = NewBlock<T>(*AContainer.BlockCoding(), ACode);
  TBlockBase* last = AContainer.Count() ? AContainer.Block(AContainer.Count() - 1) : AContainer.TopHitArea();
  AContainer.Add(last, block);
  return block;
}

}  // namespace blocks::testing
