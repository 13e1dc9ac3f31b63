#pragma once

// A window-less owner for the block tree: it records what is drawn, queues the moves the drag
// protocol posts until Flush, and has a canvas of a given size.

#include <deque>
#include <string>
#include <vector>

#include "orvexcode/blocks/BlockOwner.h"
#include "orvexcode/blocks/BlockScreen.h"

namespace blocks::testing {

class TRecordingPainter : public TBlockPainter {
 public:
  void Rectangle(const TRect& ARect, TColor APen, TColor ABrush) override {
    Calls.push_back("rect " + Describe(ARect) + " " + Hex(APen) + " " + Hex(ABrush));
    if (ABrush == clRed) RedFills.push_back(ARect);
  }
  void Line(int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, TColor APen) override {
    Calls.push_back("line " + std::to_string(AX1) + "," + std::to_string(AY1) + "-" + std::to_string(AX2) + "," +
                    std::to_string(AY2) + " " + Hex(APen));
  }
  void Icon(int32_t AIndex, int32_t AX, int32_t AY) override {
    Calls.push_back("icon " + std::to_string(AIndex) + " " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void Text(int32_t AX, int32_t AY, const std::string& AText, TColor AColor) override {
    Calls.push_back("text " + std::to_string(AX) + "," + std::to_string(AY) + " " + AText + " " + Hex(AColor));
    // The text's rows: from its top down TextHeight rows; its width is not known here.
    TextBoxes.push_back({AX, AY, AX, AY + TextHeight(AText)});
  }
  int32_t TextHeight(const std::string&) override { return 13; }

  static std::string Describe(const TRect& ARect) {
    return std::to_string(ARect.Left) + "," + std::to_string(ARect.Top) + "," + std::to_string(ARect.Right) + "," +
           std::to_string(ARect.Bottom);
  }
  static std::string Hex(TColor AColor) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", AColor);
    return text;
  }

  std::vector<std::string> Calls;
  std::vector<TRect> RedFills;
  std::vector<TRect> TextBoxes;
};

class TTestOwner : public TBlockOwner {
 public:
  TTestOwner(int32_t AWidth = 1920, int32_t AHeight = 1080) : FWidth(AWidth), FHeight(AHeight) {}

  TBlockPainter& Painter() override { return FPainter; }
  int32_t CanvasWidth() const override { return FWidth; }
  int32_t CanvasHeight() const override { return FHeight; }
  void Invalidate() override { ++Invalidations; }
  void ResizeCanvas(int32_t AWidth, int32_t AHeight) override {
    FWidth = AWidth;
    FHeight = AHeight;
  }
  void PostAddBlock(const TMessageAddBlock& ARequest) override { Posted.push_back(ARequest); }

  // Runs the queued moves in posting order.
  void Flush() {
    while (!Posted.empty()) {
      const TMessageAddBlock request = Posted.front();
      Posted.pop_front();
      HandleAddBlock(request);
    }
  }
  // A whole drag as the panel sees it, with the queue drained before every pointer event.
  void Drag(int32_t AFromX, int32_t AFromY, int32_t AToX, int32_t AToY) {
    Flush();
    PressAt(AFromX, AFromY);
    Flush();
    MoveTo(AToX, AToY);
    Flush();
    ReleaseAt(AToX, AToY);
    Flush();
  }

  TRecordingPainter FPainter;
  std::deque<TMessageAddBlock> Posted;
  int Invalidations = 0;

 private:
  int32_t FWidth;
  int32_t FHeight;
};

}  // namespace blocks::testing
