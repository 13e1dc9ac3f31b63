#pragma once

// The block kinds a block file can name, by type code: 0 setup (the program's root), 1 execute
// (a plain statement), 2 if, 3 if-else (two inner containers), 4 while.
// Threading: the user-interface thread only.

#include <memory>

#include "orvexcode/blocks/BlockBase.h"

namespace blocks {

class TBlockSetup : public TContainer {
 public:
  explicit TBlockSetup(TBlockOwner* ABlockCoding);
  const char* ClassName() const override { return "TBlockSetup"; }
  // Its own lines, then every child at indentation 0 (the top level of the program).
  std::string GenerateCode(int AIndent) const override;
};

class TBlockExecute : public TBlockBase {
 public:
  explicit TBlockExecute(TBlockOwner* ABlockCoding);
  const char* ClassName() const override { return "TBlockExecute"; }
};

class TBlockIf : public TContainer {
 public:
  explicit TBlockIf(TBlockOwner* ABlockCoding);
  const char* ClassName() const override { return "TBlockIf"; }
};

class TBlockWhile : public TContainer {
 public:
  explicit TBlockWhile(TBlockOwner* ABlockCoding);
  const char* ClassName() const override { return "TBlockWhile"; }
};

// Two inner containers: the if part at (0, 0) and the else part whose header covers the if part's
// bottom bar. The block's own icon and caption are drawn over the if part's header.
class TBlockIfElse : public TBlockBase {
 public:
  explicit TBlockIfElse(TBlockOwner* ABlockCoding);
  ~TBlockIfElse() override;
  const char* ClassName() const override { return "TBlockIfElse"; }
  void Arrange() override;
  void SetSelected(bool AValue) override;
  std::string GenerateCode(int AIndent) const override;
  TBlockBase* SelectBlock(int32_t AX, int32_t AY) override;
  TBlockBase* FindHitArea(int32_t AX, int32_t AY) override;
  void Clear() override;
  void Draw() override;

  TContainer& IfPart() { return *FIf; }
  TContainer& ElsePart() { return *FElse; }

 private:
  std::unique_ptr<TContainer> FIf;
  std::unique_ptr<TContainer> FElse;
};

enum class TBlockType { Setup = 0, Execute = 1, If = 2, IfElse = 3, While = 4 };

// A new detached block of the kind; its icon index is the type code.
std::unique_ptr<TBlockBase> MakeBlock(TBlockType AType, TBlockOwner* ABlockCoding);

}  // namespace blocks
