// The image editor window: its page from the program folder, its save dialog answering only the
// "svg" tag (and the editor's only "editor"), and the drawing stored when it closes.
#include "orvexcode/windows/FmSVG.h"

#include <filesystem>

#include "WindowsTestSupport.h"
#include "foundation/NamedShareMemory.h"
#include "orvexcode/core/Core.h"
#include "orvexcode/windows/FmEditor.h"

namespace {

using foundation::TNamedShareMemory;
using windows::TFileDialogRequest;

using FmSVGTest = windowstest::TWindowsTest;

// Both windows are on the bus together, and one "SaveFile" message names only one of them by its
// tag.
TEST_F(FmSVGTest, SaveFileOpensOnlyTheDialogOfTheWindowItNames) {
  windows::TfmSVG svg;
  windows::TfmEditor editor;
  std::vector<std::string> asked;
  std::optional<std::string> answer;
  svg.OnFileDialog = [&](QWidget*, const TFileDialogRequest& ARequest) {
    asked.push_back("svg " + ARequest.Filter + " ." + ARequest.DefaultExt);
    return answer;
  };
  editor.OnFileDialog = [&](QWidget*, const TFileDialogRequest&) {
    asked.push_back("editor");
    return std::optional<std::string>();
  };
  // The slot text is written to the chosen file unchanged, as the later comparison shows.
  TNamedShareMemory::Write("svg.text", "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>별</text></svg>");

  answer = FFolder / "star.svg";
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"SaveFile","Tag":"svg"})j");
  ASSERT_TRUE(webtest::WaitFor([&] { return std::filesystem::exists(*answer); }));
  EXPECT_EQ(webtest::ReadFile(*answer), "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>별</text></svg>");
  // Only the svg window asked, with its SVG filter and the "svg" default extension.
  EXPECT_EQ(asked, std::vector<std::string>({"svg SVG|*.svg|All|*.* .svg"}));

  asked.clear();
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"SaveFile","Tag":"editor"})j");
  ASSERT_TRUE(webtest::WaitFor([&] { return !asked.empty(); }));
  // After the editor has answered, a 200 ms pause would let a wrong dialog from the svg window
  // show up in asked.
  webtest::WaitFor([] { return false; }, 200);
  EXPECT_EQ(asked, std::vector<std::string>({"editor"}));
}

TEST_F(FmSVGTest, ShowsTheProgramFolderPageAndStoresTheDrawingOnClose) {
  WriteProgramFile("ImageEditor/index.html",
                   "<html><body><script>function save_text() { App.SetString('svg.text', '<svg>closed</svg>'); }"
                   "</script></body></html>");
  // Emptied first, so the text found after closing can only come from the page's save_text.
  TNamedShareMemory::Write("svg.text", "");
  windows::TfmSVG svg;
  core::TCore::Obj().View().AsyncBroadcast(R"j({"Code":"ShowImageEditor"})j");
  ASSERT_TRUE(WaitForPage(svg, "/ImageEditor/index.html"));
  EXPECT_TRUE(svg.isVisible());
  // The title set for the image editor window.
  EXPECT_EQ(svg.TitleLabel().text(), "Image Editor");
  svg.close();
  EXPECT_TRUE(webtest::WaitFor([] { return TNamedShareMemory::Read("svg.text") == "<svg>closed</svg>"; }));
}

}  // namespace
