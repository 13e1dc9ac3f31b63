// The disconnect notice: shown for two seconds from the first "PortClosed", whatever follows.
#include "orvexcode/windows/FmMessage.h"

#include <QElapsedTimer>

#include "WindowsTestSupport.h"
#include "foundation/LanguageStrings.h"
#include "orvexcode/core/Core.h"

namespace {

using FmMessageTest = windowstest::TWindowsTest;

TEST_F(FmMessageTest, PortClosedShowsTheNoticeForTwoSecondsFromTheFirstNotice) {
  QWidget main;
  main.setGeometry(0, 0, 1024, 768);
  windows::TfmMessage message(&main);
  QElapsedTimer clock;
  clock.start();
  core::TCore::Obj().View().sp_PortClosed();
  ASSERT_TRUE(webtest::WaitFor([&] { return message.isVisible(); }));
  EXPECT_EQ(message.lbMsg().text().toStdString(), foundation::LangText("Disconnected", "오벡스보드 접속이 끊어졌습니다."));
  EXPECT_EQ(message.frameGeometry().center(), main.frameGeometry().center());

  // A second notice a second later neither restarts the timer nor shows a second window.
  webtest::WaitFor([] { return false; }, 1000);
  core::TCore::Obj().View().sp_PortClosed();
  ASSERT_TRUE(webtest::WaitFor([&] { return !message.isVisible(); }, 4000));
  EXPECT_GE(clock.elapsed(), 1900);
  EXPECT_LT(clock.elapsed(), 2900);
  EXPECT_FALSE(message.Timer().isActive());
}

}  // namespace
