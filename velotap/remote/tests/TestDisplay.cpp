#include <gtest/gtest.h>

#include "TestDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>

#include <Xvfb.h>

namespace velotap {

namespace {

class TXvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    FXvfb = std::make_unique<TXvfb>(kTestScreenWidth, kTestScreenHeight);
    ASSERT_FALSE(FXvfb->Name().empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", FXvfb->Name().c_str(), 1);
    // An X server resets itself whenever its last client leaves, and refuses connections while it
    // does; a desktop always has clients, so the tests keep one too.
    FKeeper = XOpenDisplay(FXvfb->Name().c_str());
    ASSERT_NE(FKeeper, nullptr);
  }
  void TearDown() override {
    if (FKeeper) XCloseDisplay(FKeeper);
    FXvfb.reset();
  }
  std::unique_ptr<TXvfb> FXvfb;
  Display* FKeeper = nullptr;
};

TXvfbEnvironment* const Environment =
    static_cast<TXvfbEnvironment*>(::testing::AddGlobalTestEnvironment(new TXvfbEnvironment));

}  // namespace

const std::string& TestDisplay() { return Environment->FXvfb->Name(); }

}  // namespace velotap
