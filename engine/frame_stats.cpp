/*
 * Records how long each phase of a frame takes and turns the records into percentiles, slow-frame
 * counts and a text report. PhaseTimer reads the clock and passes each interval to `add`, which
 * sums it in `current_`. `endFrame` then files those sums in the histograms, maxima and slow-frame
 * records and clears them for the next frame. The queries and `report` read only closed frames, so
 * time added since the last `endFrame` does not show.
 */
#include "engine/frame_stats.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace engine {

namespace {
// Buckets grow by 2 % from a microsecond: 1,024 of them reach past a minute.
constexpr double kFirstBucketSeconds = 1e-6;
constexpr double kBucketGrowth = 1.02;
constexpr double kSettleSeconds = 1;  // start-up frames left out of the slow-frame counts
constexpr double k60HzSeconds = 1.0 / 60, k120HzSeconds = 1.0 / 120;
}  // namespace

const char* phaseName(FramePhase phase) {
  // There is no default case, so a compiler can warn when a new phase has no name. A new phase
  // must stand before Count, which sizes the arrays.
  switch (phase) {
    case FramePhase::Input:
      return "input";
    case FramePhase::Physics:
      return "physics";
    case FramePhase::Update:
      return "update";
    case FramePhase::Deferred:
      return "deferred";
    case FramePhase::Routines:
      return "routines";
    case FramePhase::Visibility:
      return "visibility";
    case FramePhase::Render:
      return "render";
    case FramePhase::Present:
      return "present";
    case FramePhase::EndOfFrame:
      return "end of frame";
    case FramePhase::Wait:
      return "wait";
    case FramePhase::Count:
      break;
  }
  return "?";
}

FrameStats::FrameStats() = default;

// Bucket 0 takes a microsecond or less, including zero; written this way round, the test also
// sends NaN there. Above that, bucket n ends at 1.02^n microseconds. For 1 ms, ln(1000) / ln(1.02)
// is about 348.8, so it lands in bucket 349, whose upper bound is about 1.0034 ms. Longer times
// than the last bucket covers are counted in it.
int FrameStats::bucketOf(double seconds) {
  if (!(seconds > kFirstBucketSeconds)) return 0;
  const double at = std::log(seconds / kFirstBucketSeconds) / std::log(kBucketGrowth);
  return std::min(kBuckets - 1, static_cast<int>(at) + 1);
}

double FrameStats::bucketSeconds(int bucket) {
  // A bucket's upper bound: a percentile is never reported lower than it was.
  return kFirstBucketSeconds * std::pow(kBucketGrowth, bucket);
}

void FrameStats::add(FramePhase phase, double seconds) {
  current_[index(phase)] += seconds;
}

// The wait gets its own histogram but stays out of the length. A frame with 5 ms of update, 6 ms
// of render and 4 ms of wait has a length of 11 ms: it counts as over 8.3 ms, with render as the
// longest phase, while `elapsed_` moves on by 15 ms.
void FrameStats::endFrame() {
  const double wait = current_[index(FramePhase::Wait)];
  double length = 0;
  std::size_t longest = 0;
  for (std::size_t p = 0; p < kPhases; ++p) {
    const double s = current_[p];
    ++phases_[p][static_cast<std::size_t>(bucketOf(s))];
    max_[p] = std::max(max_[p], s);
    if (static_cast<FramePhase>(p) == FramePhase::Wait) continue;
    length += s;
    // The strict comparison gives a tie to the earlier phase. Starting from index 0 works because
    // that is Input, not the skipped wait.
    if (s > current_[longest]) longest = p;
  }
  ++frameLengths_[static_cast<std::size_t>(bucketOf(length))];
  frameMax_ = std::max(frameMax_, length);
  // `elapsed_` does not yet include this frame, so the test and `kept.at` use the end of the
  // previous one.
  if (elapsed_ >= kSettleSeconds) {
    // `over60Hz` doubles as the next free slot, so this must run before the count goes up. Once
    // the slots are full, frames are still counted but no longer kept.
    if (length > k60HzSeconds && slow_.over60Hz < kSlowKept) {
      SlowFrame& kept = slowKept_[slow_.over60Hz];
      kept.frame = frames_;
      kept.at = elapsed_;
      for (std::size_t p = 0; p < kPhases; ++p) kept.phases[p] = static_cast<float>(current_[p]);
    }
    slow_.over60Hz += length > k60HzSeconds;
    slow_.over120Hz += length > k120HzSeconds;
    longestOver120Hz_[longest] += length > k120HzSeconds;
  }
  current_.fill(0);
  elapsed_ += length + wait;
  // The slot is chosen with the old `frames_`, so this must come before the increment; `recent`
  // relies on frame f being at f % kRecent.
  recent_[frames_ % kRecent] = static_cast<float>(length);
  ++frames_;
}

double FrameStats::percentileOf(const Histogram& histogram, std::uint64_t count, double fraction) {
  if (count == 0) return 0;
  // The rank is rounded up: for 250 frames and 0.99, 247.5 becomes 248, and the bucket holding the
  // 248th shortest is reported. The minimum of 1 below makes fraction 0 find the first bucket in
  // use, not simply bucket 0.
  const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count)));
  std::uint64_t seen = 0;
  for (int b = 0; b < kBuckets; ++b) {
    seen += histogram[static_cast<std::size_t>(b)];
    if (seen >= std::max<std::uint64_t>(wanted, 1)) return b == 0 ? 0 : bucketSeconds(b);
  }
  return bucketSeconds(kBuckets - 1);
}

double FrameStats::percentile(FramePhase phase, double fraction) const {
  // A bucket reports its upper bound, which can lie above the longest time measured. If every
  // frame took 1 ms, the bound of 1.0034 ms is brought back to the exact maximum.
  return std::min(percentileOf(phases_[index(phase)], frames_, fraction), max_[index(phase)]);
}

double FrameStats::framePercentile(double fraction) const {
  return std::min(percentileOf(frameLengths_, frames_, fraction), frameMax_);
}

std::vector<FrameStats::SlowFrame> FrameStats::slowFrameList() const {
  const auto kept = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(slow_.over60Hz, kSlowKept));
  return {slowKept_.begin(), slowKept_.begin() + kept};
}

std::vector<float> FrameStats::recent() const {
  std::vector<float> out;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames_, kRecent));
  out.reserve(n);
  // Starts at the oldest entry still held. After 250 frames, n is 240 and the slots run from 10 to
  // 239, then 0 to 9; before the ring has filled, they start at 0.
  for (std::size_t i = 0; i < n; ++i) out.push_back(recent_[(frames_ - n + i) % kRecent]);
  return out;
}

void FrameStats::report(std::ostream& out) const {
  // Shared by all the formatted pieces; snprintf cuts a longer one short and does not write past
  // the end.
  char line[160];
  out << "frame stats: " << frames_ << " frames, milliseconds    p50      p99      max\n";
  auto row = [&](const char* name, double p50, double p99, double max) {
    std::snprintf(line, sizeof line, "  %-14s %32.3f %8.3f %8.3f\n", name, p50 * 1e3, p99 * 1e3,
                  max * 1e3);
    out << line;
  };
  for (std::size_t p = 0; p < kPhases; ++p) {
    const auto phase = static_cast<FramePhase>(p);
    row(phaseName(phase), percentile(phase, 0.5), percentile(phase, 0.99), max(phase));
  }
  row("whole frame", framePercentile(0.5), framePercentile(0.99), frameMax_);
  out << "  frames after the first second over 16.7 ms: " << slow_.over60Hz
      << ", over 8.3 ms: " << slow_.over120Hz << "\n";
  if (slow_.over120Hz > 0) {
    out << "  over 8.3 ms by their longest phase:";
    for (std::size_t p = 0; p < kPhases; ++p)
      if (longestOver120Hz_[p] > 0)
        out << " " << phaseName(static_cast<FramePhase>(p)) << " " << longestOver120Hz_[p];
    out << "\n";
  }
  // Each frame over 16.7 ms with the phases that took a millisecond or more.
  for (const SlowFrame& slow : slowFrameList()) {
    // The length is summed again from the kept phases, leaving out the wait as `endFrame` does,
    // because SlowFrame does not store it.
    double length = 0;
    for (std::size_t p = 0; p < kPhases; ++p)
      if (static_cast<FramePhase>(p) != FramePhase::Wait) length += slow.phases[p];
    std::snprintf(line, sizeof line, "  slow frame %llu at %.2f s: %.1f ms",
                  static_cast<unsigned long long>(slow.frame), slow.at, length * 1e3);
    out << line;
    for (std::size_t p = 0; p < kPhases; ++p) {
      if (static_cast<FramePhase>(p) == FramePhase::Wait || slow.phases[p] < 1e-3f) continue;
      std::snprintf(line, sizeof line, ", %s %.1f", phaseName(static_cast<FramePhase>(p)),
                    static_cast<double>(slow.phases[p]) * 1e3);
      out << line;
    }
    out << "\n";
  }
  if (slow_.over60Hz > kSlowKept)
    out << "  (" << slow_.over60Hz - kSlowKept << " more slow frames not listed)\n";
}

}  // namespace engine

namespace engine {

namespace {
// The steady clock never goes back when the system time is set, so no interval can come out
// negative.
std::int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

PhaseTimer::PhaseTimer(FrameStats* stats) : stats_(stats) {
  if (stats_) last_ = nowNanoseconds();
}

void PhaseTimer::end(FramePhase phase) {
  if (!stats_) return;
  const std::int64_t now = nowNanoseconds();
  stats_->add(phase, static_cast<double>(now - last_) * 1e-9);
  // The next phase starts at this same reading, so there are no gaps: work done between two calls
  // is charged to the later one.
  last_ = now;
}

void PhaseTimer::closeFrame() {
  if (stats_) stats_->endFrame();
}

}  // namespace engine
