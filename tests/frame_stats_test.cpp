/*
 * Feeds invented frame times to the statistics and checks the figures that come out: percentiles,
 * maxima, counts and lists of slow frames, the written report and the window of recent frames.
 * Each frame is built by adding seconds to its phases and then closing it with endFrame. Waiting
 * moves the time line on but doesn't count as work, which decides whether a frame is slow. Frames
 * are numbered from 0.
 */
#include "engine/frame_stats.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {
using engine::FramePhase;
using engine::FrameStats;

// Frames of `renderMs` drawing, after `waitMs` of pacing.
void addFrames(FrameStats& stats, int count, double renderMs, double waitMs = 0) {
  for (int i = 0; i < count; ++i) {
    // The arguments are in milliseconds, the statistics in seconds.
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
  // Of 1000 frames in order of length, the 500th is among the 980 of 2 ms, and the 990th among the
  // 19 of 9 ms that follow. The tolerance of 2.1 % leaves room for the histogram's steps.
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
  // The limits are 1000/60 = 16.7 ms and 1000/120 = 8.3 ms of work. Only the two frames of 20 ms
  // pass the first; the three of 12 ms pass the second as well, making five.
  EXPECT_EQ(stats.slowFrames().over60Hz, 2u);
  EXPECT_EQ(stats.slowFrames().over120Hz, 5u);
  // The maximum does include the start-up frames, but without their wait: 40 ms, not 100.
  EXPECT_DOUBLE_EQ(stats.frameMax(), 40e-3);
  const std::vector<float> recent = stats.recent();
  ASSERT_EQ(recent.size(), 115u);
  EXPECT_FLOAT_EQ(recent.back(), 20e-3f);
}

TEST(FrameStats, SlowFramesAreListedWithTheirPhasesAndCountedByTheirLongestPhase) {
  FrameStats stats;
  addFrames(stats, 10, 50.0, 60.0);  // the first second and a bit: not listed
  // Ten frames of 110 ms bring the time to 1.1 s. This one, number 10, is over 8.3 ms but under
  // 16.7, so it is counted but not listed.
  stats.add(FramePhase::Physics, 9e-3);
  stats.endFrame();
  stats.add(FramePhase::Physics, 6e-3);
  stats.add(FramePhase::Render, 14e-3);
  stats.add(FramePhase::Wait, 50e-3);  // waiting is not the frame's work
  stats.endFrame();
  const auto slow = stats.slowFrameList();
  ASSERT_EQ(slow.size(), 1u);
  EXPECT_EQ(slow[0].frame, 11u);
  // The time is that of the frame's start: 1.1 s plus the 9 ms of the frame before.
  EXPECT_NEAR(slow[0].at, 1.109, 1e-9);
  EXPECT_FLOAT_EQ(slow[0].phases[static_cast<std::size_t>(FramePhase::Render)], 14e-3f);
  EXPECT_EQ(stats.over120HzLongest(FramePhase::Physics), 1u);
  // The second frame goes to rendering alone, as 14 ms is more than its 6 ms of physics.
  EXPECT_EQ(stats.over120HzLongest(FramePhase::Render), 1u);
  std::ostringstream report;
  stats.report(report);
  EXPECT_NE(report.str().find("over 8.3 ms by their longest phase: physics 1 render 1\n"),
            std::string::npos)
      << report.str();
  EXPECT_NE(report.str().find("slow frame 11 at 1.11 s: 20.0 ms, physics 6.0, render 14.0\n"),
            std::string::npos)
      << report.str();
}

TEST(FrameStats, OnlyTheFirstSlowFramesAreKept) {
  FrameStats stats;
  // A single frame of 1000 ms fills the uncounted first second. The slow ones then start at number
  // 1, so the last one kept has the number kSlowKept.
  addFrames(stats, 1, 1000.0);
  addFrames(stats, static_cast<int>(FrameStats::kSlowKept) + 5, 20.0);
  EXPECT_EQ(stats.slowFrameList().size(), FrameStats::kSlowKept);
  EXPECT_EQ(stats.slowFrameList().back().frame, FrameStats::kSlowKept);
  std::ostringstream report;
  stats.report(report);
  EXPECT_NE(report.str().find("(5 more slow frames not listed)"), std::string::npos);
}

TEST(FrameStats, RecentFramesKeepOnlyTheLastOnes) {
  FrameStats stats;
  addFrames(stats, static_cast<int>(FrameStats::kRecent), 1.0);
  addFrames(stats, 5, 3.0);
  const std::vector<float> recent = stats.recent();
  ASSERT_EQ(recent.size(), FrameStats::kRecent);
  // The five newer frames push out the five oldest. The list runs from old to new, so the change
  // from 1 ms to 3 ms lies just before the last five entries.
  EXPECT_FLOAT_EQ(recent[FrameStats::kRecent - 6], 1e-3f);
  EXPECT_FLOAT_EQ(recent[FrameStats::kRecent - 5], 3e-3f);
}

}  // namespace
