#include "engine/frame_stats.h"

#include <gtest/gtest.h>

namespace {
using engine::FramePhase;
using engine::FrameStats;

// Frames of `renderMs` drawing, after `waitMs` of pacing.
void addFrames(FrameStats& stats, int count, double renderMs, double waitMs = 0) {
  for (int i = 0; i < count; ++i) {
    stats.add(FramePhase::Wait, waitMs / 1e3);
    stats.add(FramePhase::Render, renderMs / 1e3);
    stats.endFrame();
  }
}

TEST(FrameStats, PercentilesComeWithinTheHistogramsResolutionAndTheMaximumIsExact) {
  FrameStats stats;
  addFrames(stats, 980, 2.0);
  addFrames(stats, 19, 9.0);
  addFrames(stats, 1, 30.0);
  EXPECT_EQ(stats.frames(), 1000u);
  EXPECT_NEAR(stats.percentile(FramePhase::Render, 0.5), 2e-3, 2e-3 * 0.021);
  EXPECT_NEAR(stats.percentile(FramePhase::Render, 0.99), 9e-3, 9e-3 * 0.021);
  EXPECT_DOUBLE_EQ(stats.max(FramePhase::Render), 30e-3);
  EXPECT_EQ(stats.percentile(FramePhase::Physics, 0.99), 0);
  // Never lower than the truth: a frame reported under budget was under it.
  EXPECT_GE(stats.percentile(FramePhase::Render, 0.99), 9e-3);
}

TEST(FrameStats, SlowFramesCountTheWorkNotTheWaitAndLeaveTheFirstSecondOut) {
  FrameStats stats;
  addFrames(stats, 10, 40.0, 60.0);  // start-up: the first second, slow but not counted
  addFrames(stats, 100, 5.0, 11.7);  // paced to 60 Hz: whole frames of 16.7 ms, 5 ms of work
  addFrames(stats, 3, 12.0, 4.7);
  addFrames(stats, 2, 20.0);
  EXPECT_EQ(stats.slowFrames().over60Hz, 2u);
  EXPECT_EQ(stats.slowFrames().over120Hz, 5u);
  EXPECT_DOUBLE_EQ(stats.frameMax(), 40e-3);
  const std::vector<float> recent = stats.recent();
  ASSERT_EQ(recent.size(), 115u);
  EXPECT_FLOAT_EQ(recent.back(), 20e-3f);
}

TEST(FrameStats, RecentFramesKeepOnlyTheLastOnes) {
  FrameStats stats;
  addFrames(stats, static_cast<int>(FrameStats::kRecent), 1.0);
  addFrames(stats, 5, 3.0);
  const std::vector<float> recent = stats.recent();
  ASSERT_EQ(recent.size(), FrameStats::kRecent);
  EXPECT_FLOAT_EQ(recent[FrameStats::kRecent - 6], 1e-3f);
  EXPECT_FLOAT_EQ(recent[FrameStats::kRecent - 5], 3e-3f);
}

}  // namespace
