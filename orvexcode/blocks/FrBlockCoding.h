#pragma once

// The block coding frame: a toolbar (run, stop, show code, close) over a scroll box that holds the
// block canvas. Its captions come from the language tables (section "TfrBlockCoding").
// Threading: the user-interface thread only.

#include <QFrame>
#include <QScrollArea>
#include <string>

#include "foundation/gui/BitmapButton.h"
#include "foundation/gui/MultiLanguage.h"
#include "orvexcode/blocks/BlockCoding.h"
#include "orvexcode/blocks/BoardCommands.h"

namespace blocks {

class TfrBlockCoding : public foundation::TMultiLanguageFrame {
 public:
  explicit TfrBlockCoding(QWidget* AParent = nullptr);
  ~TfrBlockCoding() override;

  // Loads the block file AID of the current lesson folder, scrolls the canvas to its top-left
  // corner, then shows the frame. A web address that cannot be fetched raises before the frame
  // is shown.
  void LoadBlocks(const std::string& AID);

  void btRunClick();
  void btStopClick();
  void btShowCodeClick();
  void btCloseClick();

  TBlockCoding& BlockCoding() { return *FBlockCoding; }
  QScrollArea* ScrollBox() const { return FScrollBox; }
  foundation::TBitmapButton* Button(const char* AName) const;

  static const foundation::THandlerTable& HandlerTable();
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }

  TBoardCommands Board;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  foundation::TBitmapButton* AddButton(const char* AName, const QString& ACaption, const QString& AStrip, int AX);

  QFrame* FPanel1 = nullptr;
  QScrollArea* FScrollBox = nullptr;
  foundation::TBitmapButton* FbtRun = nullptr;
  foundation::TBitmapButton* FbtStop = nullptr;
  foundation::TBitmapButton* FbtShowCode = nullptr;
  foundation::TBitmapButton* FbtClose = nullptr;
  TImageList FImageList;
  TBlockCoding* FBlockCoding = nullptr;  // owned by the scroll box
};

}  // namespace blocks
