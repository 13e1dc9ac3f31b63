#pragma once

// The block tree: the base of every block (a plain one-row block) and the container with a body
// that holds an ordered list of child blocks. Positions are relative to the parent's origin; the
// getters X and Y give canvas positions, with the owner's drag offset while a block is selected.
// A container owns its children and its top hit area; moving a block moves its ownership.
// Threading: the user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "orvexcode/blocks/BlockPainter.h"

namespace blocks {

class TBlockOwner;

class TBlockBase {
 public:
  explicit TBlockBase(TBlockOwner* ABlockCoding);
  virtual ~TBlockBase();
  TBlockBase(const TBlockBase&) = delete;
  TBlockBase& operator=(const TBlockBase&) = delete;

  virtual const char* ClassName() const { return "TBlockBase"; }

  // Recomputes this block's layout after a change and passes the change up to the parent.
  virtual void Arrange();
  // The drop strip of this block in canvas coordinates; empty while selected.
  virtual TRect HitArea() const;
  virtual void SetSelected(bool AValue);
  // The block's Python text, each of its own lines behind AIndent tabs, lines joined by CR LF.
  virtual std::string GenerateCode(int AIndent) const;
  // The block that a press at the canvas point grabs, or null.
  virtual TBlockBase* SelectBlock(int32_t AX, int32_t AY);
  // The drop target under the canvas point, or null.
  virtual TBlockBase* FindHitArea(int32_t AX, int32_t AY);
  virtual void Clear();
  // Moves ABlockBase into this block after ATarget. A block without a parent passes into the
  // ownership of the block it is added to.
  virtual void Add(TBlockBase* ATarget, TBlockBase* ABlockBase);
  // Detaches a child and hands its ownership to the caller; null when it is no child of this block.
  virtual std::unique_ptr<TBlockBase> Remove(TBlockBase* ABlockBase);
  virtual void Draw();
  virtual void MouseDown(int AButton, int AShift, int32_t AX, int32_t AY);
  virtual void MouseMove(int AShift, int32_t AX, int32_t AY);
  virtual void MouseUp(int AButton, int AShift, int32_t AX, int32_t AY);
  virtual bool IsScreen() const { return false; }

  TBlockBase* Parent() const { return FParent; }
  void SetParent(TBlockBase* AValue) { FParent = AValue; }
  int32_t X() const;
  int32_t Y() const;
  void SetX(int32_t AValue) { FX = AValue; }
  void SetY(int32_t AValue) { FY = AValue; }
  // The position relative to the parent's origin.
  int32_t LocalX() const { return FX; }
  int32_t LocalY() const { return FY; }
  void MoveBy(int32_t ADx, int32_t ADy) {
    FX += ADx;
    FY += ADy;
  }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t AValue);
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t AValue) { FHeight = AValue; }
  int32_t Right() const { return X() + FWidth; }
  int32_t Bottom() const { return Y() + FHeight; }
  bool Selected() const { return FSelected; }
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue) { FColor = AValue; }
  TColor TitleColor() const { return FTitleColor; }
  void SetTitleColor(TColor AValue) { FTitleColor = AValue; }
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& AValue) { FTitle = AValue; }
  const std::vector<std::string>& Code() const { return FCode; }
  // Sets the lines from a text broken at CR LF, a lone CR or a lone LF; a break at the very end
  // adds no empty line.
  void SetCodeText(const std::string& AText);
  int32_t IconIndex() const { return FIconIndex; }
  void SetIconIndex(int32_t AValue) { FIconIndex = AValue; }
  const std::vector<TRect>& BlockArea() const { return FBlockArea; }
  TBlockOwner* BlockCoding() const { return FBlockCoding; }

  bool IsInBlockArea(int32_t AX, int32_t AY) const;
  // The canvas origin of a parent: the sum of the raw positions up to the screen.
  static void ParentOrigin(const TBlockBase* AParent, int32_t& AX, int32_t& AY);

 protected:
  static std::string Indent(int ACount);
  // Appends APart, with CR LF in front when AText is not empty.
  static void AppendPart(std::string& AText, const std::string& APart);
  std::string OwnLines(int AIndent) const;
  // The strip along the bottom 16 rows, inset by one pixel left and right.
  TRect Strip() const;
  bool OnScreen() const { return FParent && FParent->IsScreen(); }
  bool IsDragged() const;
  // The red drop bar, when ABlock is the current drop target: in its strip, below the caption.
  void DrawTargetMark(const TBlockBase* ABlock);
  void DrawTitle();

  int32_t FIconIndex = -1;
  int32_t FWidth = 400;
  int32_t FX = 0;
  int32_t FY = 0;
  int32_t FHeight = 32;
  TBlockBase* FParent = nullptr;
  TColor FColor = clBlack;
  bool FSelected = false;
  std::string FTitle;
  std::vector<std::string> FCode;
  TColor FTitleColor = clWhite;
  std::vector<TRect> FBlockArea;
  TBlockOwner* FBlockCoding;
};

class TContainer : public TBlockBase {
 public:
  explicit TContainer(TBlockOwner* ABlockCoding);
  ~TContainer() override;

  const char* ClassName() const override { return "TContainer"; }
  void Arrange() override;
  TRect HitArea() const override;
  void SetSelected(bool AValue) override;
  std::string GenerateCode(int AIndent) const override;
  TBlockBase* SelectBlock(int32_t AX, int32_t AY) override;
  TBlockBase* FindHitArea(int32_t AX, int32_t AY) override;
  void Clear() override;
  void Add(TBlockBase* ATarget, TBlockBase* ABlockBase) override;
  std::unique_ptr<TBlockBase> Remove(TBlockBase* ABlockBase) override;
  void Draw() override;

  bool IsChildOfIfElse() const { return FIsChildOfIfElse; }
  void SetIsChildOfIfElse(bool AValue) { FIsChildOfIfElse = AValue; }
  size_t Count() const { return FBlocks.size(); }
  TBlockBase* Block(size_t AIndex) const { return FBlocks[AIndex].get(); }
  TBlockBase* TopHitArea() const { return FTopHitArea.get(); }
  int IndexOf(const TBlockBase* ABlock) const;

 protected:
  // Takes ABlockBase out of its parent (or, when it has none, takes it over); null when the
  // parent does not give it up.
  static std::unique_ptr<TBlockBase> TakeOver(TBlockBase* ABlockBase);
  // Whether ABlock is this block or lies inside it: a block must never be added into itself.
  bool Contains(const TBlockBase* ABlock) const;

  std::vector<std::unique_ptr<TBlockBase>> FBlocks;
  std::unique_ptr<TBlockBase> FTopHitArea;
  bool FIsChildOfIfElse = false;
};

}  // namespace blocks
