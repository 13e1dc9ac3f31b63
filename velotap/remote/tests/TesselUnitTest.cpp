/*
 * Tests of TTesselUnit driven through its frame callback, where each frame the worker hands out is
 * copied into TFrames and a test waits until the newest kept frame has ftFrameEnd as its third
 * byte. The tests expect no frames from Execute before any Prepare, and one whole batch of the
 * test screen's size after Prepare(0). They expect a traced message, with work going on, after a
 * Prepare naming a monitor the server lacks, and no more frames once TerminateAndWait has
 * returned.
 */
#include <gtest/gtest.h>

#include <thread>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <TraceCapture.h>
#include <tessel/TesselDecoder.h>
#include <wire/ScreenFrame.h>
#include <velotap/remote/TesselUnit.h>

#include "RemoteTestSupport.h"
#include "TestDisplay.h"

namespace velotap {
namespace {

// Keeps the frames the worker hands out, whole.
struct TFrames {
  std::mutex Mutex;  // guards List
  std::condition_variable Changed;
  std::vector<std::string> List;

  // The packet's bytes are copied into a std::string, so the list keeps them after the callback
  // returns; notify_all wakes any WaitBatchEnd caller to check again.
  void Add(wire::TPacket AFrame) {
    std::scoped_lock lock(Mutex);
    List.emplace_back(reinterpret_cast<const char*>(AFrame.Bytes()), AFrame.Size());
    Changed.notify_all();
  }
  // Waits for the end of a batch.
  bool WaitBatchEnd(std::chrono::milliseconds ATimeout = std::chrono::seconds(10)) {
    std::unique_lock lock(Mutex);
    // The predicate runs under the lock on every wake and looks only at the newest frame's third
    // byte; the result is false when the timeout passes first.
    return Changed.wait_for(lock, ATimeout, [&] {
      return !List.empty() && uint8_t(List.back()[2]) == wire::ftFrameEnd;
    });
  }
  size_t Count() {
    std::scoped_lock lock(Mutex);
    return List.size();
  }
};

TEST(TesselUnitTest, ExecuteBeforePrepareSendsNothingThenABatchCoversTheMonitor) {
  TFrames frames;
  TTesselUnit unit([&](TTesselUnit&, wire::TPacket AFrame) { frames.Add(AFrame); });
  unit.Execute();
  // A short wait is enough, as this wait is expected to time out.
  EXPECT_FALSE(frames.WaitBatchEnd(std::chrono::milliseconds(300)));
  EXPECT_EQ(frames.Count(), 0u);

  unit.Prepare(0);
  unit.Execute();
  ASSERT_TRUE(frames.WaitBatchEnd());
  tessel::TTesselDecoder decoder;
  // Every frame of the batch, in arrival order, must be accepted by the decoder, which then
  // reports the picture's size and one finished batch.
  for (const std::string& frame : frames.List)
    ASSERT_TRUE(decoder.Feed(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()));
  EXPECT_EQ(decoder.Width(), kTestScreenWidth);
  EXPECT_EQ(decoder.Height(), kTestScreenHeight);
  EXPECT_EQ(decoder.BatchesDone(), 1);
}

TEST(TesselUnitTest, AFailedPrepareIsTracedAndTheWorkerGoesOn) {
  foundation::TTraceCapture trace;
  TFrames frames;
  TTesselUnit unit([&](TTesselUnit&, wire::TPacket AFrame) { frames.Add(AFrame); });
  unit.Prepare(7);  // the test's X server has one monitor
  unit.Prepare(0);
  unit.Execute();
  ASSERT_TRUE(frames.WaitBatchEnd());
  // Exactly one trace line names monitor 7, so the failed Prepare is reported once and the
  // Prepare(0) after it still yields a batch.
  EXPECT_EQ(trace.Matching("TTesselUnit.do_execute - there is no monitor 7").size(), 1u);
}

TEST(TesselUnitTest, NoRequestRunsOnceTheWorkerIsStopped) {
  TFrames frames;
  TTesselUnit unit([&](TTesselUnit&, wire::TPacket AFrame) { frames.Add(AFrame); });
  unit.Prepare(0);
  unit.Execute();
  ASSERT_TRUE(frames.WaitBatchEnd());
  unit.TerminateAndWait();
  const size_t sent = frames.Count();
  unit.Execute();
  // The count is taken after TerminateAndWait and compared again after a pause, so an Execute on a
  // stopped unit must send no frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(frames.Count(), sent);
}

}  // namespace
}  // namespace velotap
