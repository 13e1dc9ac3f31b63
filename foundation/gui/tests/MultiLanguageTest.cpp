/*
 * Tests translation of frames and forms from a per-language ini file named <language>.ini in the
 * program folder. The fixture writes Testlang.ini with a [Strings] section and a section named
 * after each class, whose keys are <object name>.<property>. TearDown deletes the file and clears
 * the current-language source, so no test sees another's setting. Translation is started either by
 * a SetCountry message that names the language or by ViewIsReady, which asks the source set with
 * SetCurrentLanguageSource.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "QtTestApp.h"
#include "TraceCapture.h"
#include "foundation/Folders.h"
#include "foundation/ObserverList.h"
#include "foundation/TextFiles.h"
#include "foundation/gui/MultiLanguage.h"

namespace foundation {
namespace {

class TfrSample : public TMultiLanguageFrame {
 public:
  TfrSample() {
    // These built captions are what a failed lookup must leave in place.
    input = new QLabel("입력", this);
    input->setObjectName("lbInput");
    go = new QPushButton("가기", this);
    go->setObjectName("btGo");
  }
  QLabel* input;
  QPushButton* go;
};

class TfmSample : public TMultiLanguageForm {
 public:
  TfmSample() {
    setObjectName("fmSample");
    setWindowTitle("샘플");
  }
};

struct TLanguageFixture : ::testing::Test {
  void SetUp() override {
    QtTestApp();
    file = AppFolder() + "Testlang.ini";
    // LBINPUT shows that object names compare without case; lbMissing names no child and Bogus no
    // known property, and the other keys still apply. Caption maps to text, Hint to toolTip and
    // StyleSheet to styleSheet.
    SaveTextToUTF8(file,
                   "[Strings]\r\nLogout=Logged out.\r\n"
                   "[TfrSample]\r\nLBINPUT.Caption=Input\r\nbtGo.Hint=Go on\r\nbtGo.Caption=Go\r\n"
                   "lbMissing.Caption=nobody\r\nlbInput.Bogus=nothing\r\nlbInput.StyleSheet=color: red\r\n"
                   "[TfmSample]\r\nfmSample.Caption=Sample\r\n");
  }
  void TearDown() override {
    std::filesystem::remove(file);
    // Clears any source a test set, so the global does not reach later tests.
    SetCurrentLanguageSource(nullptr);
  }
  std::string file;
};

TEST_F(TLanguageFixture, SetCountryTranslatesOwnedComponentsByNameAndProperty) {
  TfrSample frame;
  TObserverList bus;
  bus.Add(&frame);
  // Captures trace lines, so the single log line written per language change can be counted.
  TTraceCapture capture;
  bus.BroadCast(TJsonData(R"({"Code":"SetCountry","Language":"Testlang"})"));
  EXPECT_EQ(frame.input->text(), "Input");
  EXPECT_EQ(frame.go->text(), "Go");
  EXPECT_EQ(frame.go->toolTip(), "Go on");
  EXPECT_EQ(frame.input->styleSheet(), "color: red");
  EXPECT_EQ(capture.Matching("TMultiLanguageFrame.set_language - Testlang").size(), 1u);
  // The frame leaves the observer list before either goes out of scope.
  bus.Remove(&frame);
}

TEST_F(TLanguageFixture, ViewIsReadyUsesTheCurrentLanguageAndFormsSetTheirTitle) {
  // ViewIsReady carries no language, so the form and the frame ask this source.
  SetCurrentLanguageSource([] { return std::string("Testlang"); });
  TfmSample form;
  TfrSample frame;
  TObserverList bus;
  bus.Add(&form);
  bus.Add(&frame);
  bus.BroadCast(TJsonData(R"({"Code":"ViewIsReady"})"));
  // A form translates its own window title from <objectName>.Caption in its class section.
  EXPECT_EQ(form.windowTitle(), "Sample");
  EXPECT_EQ(frame.input->text(), "Input");
  bus.Remove(&form);
  bus.Remove(&frame);
}

TEST_F(TLanguageFixture, NoFileForTheLanguageAndNoEnglishFileChangesNothing) {
  TfrSample frame;
  // With no Nolang file and, per the test name, no English file to fall back on, the caption keeps
  // its built text.
  frame.set_language("Nolang");
  EXPECT_EQ(frame.input->text(), "입력");
}

}  // namespace
}  // namespace foundation
