#pragma once

// The canvas-level container that holds every top-level block; later blocks are drawn over earlier
// ones. It never lays out: top-level blocks keep the positions they were dropped at.
// Threading: the user-interface thread only.

#include <string>

#include "orvexcode/blocks/BlockBase.h"

namespace blocks {

class TBlockScreen : public TContainer {
 public:
  explicit TBlockScreen(TBlockOwner* ABlockCoding);
  const char* ClassName() const override { return "TBlockScreen"; }
  bool IsScreen() const override { return true; }
  void Arrange() override {}
  TRect HitArea() const override { return TRect::Empty(); }
  // The code of the first setup block, in list order; empty when there is none.
  std::string GenerateCode(int AIndent) const override;
  TBlockBase* SelectBlock(int32_t AX, int32_t AY) override;
  TBlockBase* FindHitArea(int32_t AX, int32_t AY) override;
  void Clear() override;
  // Detaches ABlockBase to the top level at the same canvas spot, 400 wide, drawn last.
  void Add(TBlockBase* ATarget, TBlockBase* ABlockBase) override;
  std::unique_ptr<TBlockBase> Remove(TBlockBase* ABlockBase) override;
  void Draw() override;

  // Replaces every block by those of a block file (a local file or a web address), shuffled and
  // placed in columns. A failed download raises core::EDownloadError after the screen is cleared.
  void LoadFromFile(const std::string& AFilename);
  // The same from the file's text.
  void LoadFromText(const std::string& AText);
};

}  // namespace blocks
