// The disconnect notice: what it says, what its buttons do, and that the board's return closes it.
#include "orvexcode/windows/FmMessage.h"

#include <QTest>
#include <filesystem>

#include "WindowsTestSupport.h"
#include "foundation/LanguageStrings.h"
#include "orvexcode/core/Core.h"

namespace {

using FmMessageTest = windowstest::TWindowsTest;

// Keeps the "OrvexCodeConnect" requests the notice sends.
class TConnectRecorder : public foundation::TBusObserver {
 public:
  // Registered with the view's bus for the recorder's whole life, and removed in the destructor so
  // the bus keeps no pointer to it.
  TConnectRecorder() { core::TCore::Obj().View().Add(this); }
  ~TConnectRecorder() override { core::TCore::Obj().View().Remove(this); }
  void rp_OrvexCodeConnect(foundation::TJsonData&) { ++Requests; }
  // Maps the bus name "rp_OrvexCodeConnect" to the member that counts it. The table is built once
  // and shared by every recorder.
  static const foundation::THandlerTable& HandlerTable() {
    static const auto table = foundation::THandlerTable::Of<TConnectRecorder>(
        nullptr, {{"rp_OrvexCodeConnect", &TConnectRecorder::rp_OrvexCodeConnect}});
    return table;
  }
  const foundation::THandlerTable& Handlers() const override { return HandlerTable(); }
  int Requests = 0;
};

TEST_F(FmMessageTest, TheNoticeSaysWhatToDoAndStaysUntilTheBoardIsBack) {
  // The English strings are copied from the source tree into the program folder and loaded, so the
  // notice shows their text. Both are undone at the end.
  std::filesystem::copy_file(std::string(ORVEX_SOURCE_DIR) + "/content/English.ini", foundation::AppFolder() + "English.ini",
                             std::filesystem::copy_options::overwrite_existing);
  foundation::LoadLanguageStrings("English");
  QWidget main;
  main.setGeometry(0, 0, 700, 500);
  windows::TfmMessage message(&main);
  // The notice reacts to the port-closed handler asynchronously, so the test waits for it to
  // appear.
  core::TCore::Obj().View().sp_PortClosed();
  ASSERT_TRUE(webtest::WaitFor([&] { return message.isVisible(); }));
  const std::string text = message.lbMsg().text().toStdString();
  EXPECT_EQ(text, foundation::LangText("Disconnected", "")) << "the text of the student's language";
  EXPECT_NE(text.find("OrvexBoard"), std::string::npos) << "the board's name as the pages write it";
  EXPECT_NE(text.find("USB"), std::string::npos) << "what to check";
  // Centred on its parent's frame.
  EXPECT_EQ(message.frameGeometry().center(), main.frameGeometry().center());

  // Two seconds later it is still there; the board coming back closes it.
  webtest::WaitFor([] { return false; }, 2500);
  EXPECT_TRUE(message.isVisible());
  core::TCore::Obj().View().sp_PortOpened();
  EXPECT_TRUE(webtest::WaitFor([&] { return !message.isVisible(); }));
  // The notice's timer is stopped as well as hidden, so it cannot act again later.
  EXPECT_FALSE(message.Timer().isActive());
  foundation::LoadLanguageStrings("");
  std::filesystem::remove(foundation::AppFolder() + "English.ini");
}

TEST_F(FmMessageTest, ItsButtonsConnectTheBoardOrCloseTheNotice) {
  TConnectRecorder connects;
  windows::TfmMessage message;
  core::TCore::Obj().View().sp_PortClosed();
  ASSERT_TRUE(webtest::WaitFor([&] { return message.isVisible(); }));
  QTest::mouseClick(&message.btConnect(), Qt::LeftButton);
  // The click hides the notice at once. The connect request reaches the recorder through the bus
  // afterwards, hence the wait.
  EXPECT_FALSE(message.isVisible());
  EXPECT_TRUE(webtest::WaitFor([&] { return connects.Requests == 1; }));

  core::TCore::Obj().View().sp_PortClosed();
  ASSERT_TRUE(webtest::WaitFor([&] { return message.isVisible(); }));
  QTest::mouseClick(&message.btOK(), Qt::LeftButton);
  EXPECT_FALSE(message.isVisible());
  // A 200 ms pause gives a late request time to arrive before the count is checked.
  webtest::WaitFor([] { return false; }, 200);
  EXPECT_EQ(connects.Requests, 1) << "OK connects nothing";
}

}  // namespace
