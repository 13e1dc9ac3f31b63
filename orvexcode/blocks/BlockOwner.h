#pragma once

// What the blocks use of the panel that owns them: its canvas, its drag state, its height and its
// repaint request, together with the press/move/release protocol that turns pointer actions into
// moves of blocks. The Qt panel derives from it; tests and the benchmark can drive it without a
// window. Moves requested during the protocol are handed to PostAddBlock, which must queue them and
// run HandleAddBlock later, in posting order, before the next pointer event.
// Threading: the user-interface thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "orvexcode/blocks/BlockPainter.h"
#include "orvexcode/blocks/MessageAddBlock.h"

namespace foundation {
class TJsonData;
}

namespace blocks {

class TBlockBase;
class TBlockScreen;

class TBlockOwner {
 public:
  TBlockOwner();
  virtual ~TBlockOwner();
  TBlockOwner(const TBlockOwner&) = delete;
  TBlockOwner& operator=(const TBlockOwner&) = delete;

  virtual TBlockPainter& Painter() = 0;
  virtual int32_t CanvasWidth() const = 0;
  virtual int32_t CanvasHeight() const = 0;
  virtual void Invalidate() = 0;
  virtual void ResizeCanvas(int32_t AWidth, int32_t AHeight) = 0;
  virtual void PostAddBlock(const TMessageAddBlock& ARequest) = 0;

  TBlockScreen& BlockScreen() { return *FBlockScreen; }
  TBlockBase* Selected() const { return FSelected; }
  TBlockBase* Target() const { return FTarget; }
  int32_t DragOffsetX() const { return FCurrentX - FStartX; }
  int32_t DragOffsetY() const { return FCurrentY - FStartY; }
  // The vertical offset of a caption in a 32-pixel row.
  int32_t TitleTop();
  // The whole program: the code of the first setup block on the screen.
  std::string Code() const;
  // One block from one object of a block file; null for a type without a block kind.
  std::unique_ptr<TBlockBase> CreateBlock(const foundation::TJsonData& AJsonData);

  // The drag protocol, in panel pixels; any button starts a drag.
  void PressAt(int32_t AX, int32_t AY, int AButton = 1, int AShift = 0);
  void MoveTo(int32_t AX, int32_t AY, int AShift = 0);
  void ReleaseAt(int32_t AX, int32_t AY, int AButton = 1, int AShift = 0);
  // Carries out a queued move; a request made before the blocks were cleared is dropped.
  void HandleAddBlock(const TMessageAddBlock& ARequest);
  // Called by the screen when it destroys its blocks: the drag state forgets them.
  void BlocksCleared();

 protected:
  TBlockBase* FSelected = nullptr;
  TBlockBase* FTarget = nullptr;
  std::unique_ptr<TBlockScreen> FBlockScreen;
  int32_t FStartX = 0;
  int32_t FStartY = 0;
  int32_t FCurrentX = 0;
  int32_t FCurrentY = 0;
  uint64_t FGeneration = 0;
};

}  // namespace blocks
