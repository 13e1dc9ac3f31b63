#pragma once

// The block coding window: a borderless skinned window around the block coding frame, shown
// modally when a lesson page asks for block coding ("BlockCoding" with the block file's "ID") and
// closed by its close button, by "Terminate", or by "Refresh" once the frame has been hidden.
// Its placement is kept between sessions; it is at least 1024 x 768 when shown.
// Threading: the user-interface thread only.

#include <QLabel>
#include <QWidget>

#include "foundation/BusObserver.h"
#include "foundation/gui/BitmapButton.h"
#include "foundation/gui/BitmapWindow.h"
#include "foundation/gui/SkinnedCaption.h"
#include "orvexcode/blocks/FrBlockCoding.h"

namespace blocks {

class TfmBlockCoding : public QWidget, public foundation::TBusObserver {
 public:
  explicit TfmBlockCoding(QWidget* AParent = nullptr);
  ~TfmBlockCoding() override;

  void rp_BlockCoding(foundation::TJsonData& AJsonData);
  void rp_Refresh(foundation::TJsonData& AJsonData);
  void rp_Terminate(foundation::TJsonData& AJsonData);
  void btCloseClick();
  void btMinimizeClick();
  void btFullScreenClick();

  TfrBlockCoding& Frame() { return *FFrame; }
  QLabel& TitleLabel() { return *FCaption.Title; }
  foundation::TBitmapWindow& BitmapWindow() { return *FCaption.BitmapWindow; }

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

 protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  foundation::TSkinnedCaption FCaption;
  TfrBlockCoding* FFrame;  // owned by plClient
};

}  // namespace blocks
