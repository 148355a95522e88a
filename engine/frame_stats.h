#pragma once
// How long each phase of a frame takes in real time: the recorder behind --frame-stats and the
// on-screen frame graph.
//
//   engine::FrameStats stats;
//   runtime.setFrameStats(&stats);          // Runtime::frame times its phases from now on
//   ...
//   stats.report(std::cout);                // p50, p99 and max per phase
#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace engine {

/// The steps of Runtime::frame (frame.cpp), the backend's present, and the pacing wait between
/// frames.
enum class FramePhase {
  Input,
  Physics,
  Update,
  Deferred,
  Routines,
  Visibility,
  Render,   ///< drawing, without the present
  Present,  ///< handing the frame to the display (waits for its refresh under vsync)
  EndOfFrame,
  Wait,  ///< the pacer's sleep before the frame
  Count
};

/// Its name in reports ("render").
const char* phaseName(FramePhase phase);

inline constexpr std::size_t kFramePhases = static_cast<std::size_t>(FramePhase::Count);

/// Durations by phase, summed within a frame and kept per frame as a histogram of about 2 %
/// resolution (so a run of any length costs the same memory and never allocates), with the
/// exact maximum. Frames also keep their whole length, for the count of slow ones and the graph.
/// Main thread only.
class FrameStats {
 public:
  FrameStats();

  /// Adds `seconds` to `phase` in the frame under way.
  void add(FramePhase phase, double seconds);
  /// Closes the frame under way: its phases and its length (the sum of all but the wait: the
  /// frame's own work) go into the figures.
  void endFrame();

  /// Frames closed so far.
  std::uint64_t frames() const { return frames_; }
  /// The phase's median, 99th percentile and maximum over all frames, in seconds.
  double percentile(FramePhase phase, double fraction) const;
  double max(FramePhase phase) const { return max_[index(phase)]; }
  /// The same for the frames' length.
  double framePercentile(double fraction) const;
  double frameMax() const { return frameMax_; }
  /// Frames that began after the first second of run time (start-up left out) and were longer
  /// than a frame at 60 Hz (16.7 ms) and at 120 Hz (8.3 ms).
  struct SlowFrames {
    std::uint64_t over60Hz = 0, over120Hz = 0;
  };
  SlowFrames slowFrames() const { return slow_; }
  /// Of the frames after the first second over 8.3 ms, how many had each phase as their longest.
  std::uint64_t over120HzLongest(FramePhase phase) const { return longestOver120Hz_[index(phase)]; }
  /// A frame after the first second over 16.7 ms: its number (the first is 0), when it began in
  /// run time (seconds) and its phases' seconds. The first kSlowKept of them are kept, so a run
  /// that misses its budget says where and in what.
  struct SlowFrame {
    std::uint64_t frame = 0;
    double at = 0;
    std::array<float, kFramePhases> phases{};
  };
  static constexpr std::size_t kSlowKept = 100;
  std::vector<SlowFrame> slowFrameList() const;
  /// The last frames' whole lengths in seconds, oldest first, at most kRecent of them.
  static constexpr std::size_t kRecent = 240;
  std::vector<float> recent() const;

  /// One line per phase with its p50, p99 and max in milliseconds, the frames' own line, how
  /// many frames after the first second were over 16.7 ms and over 8.3 ms, the latter by their
  /// longest phase, and the kept frames over 16.7 ms one per line.
  void report(std::ostream& out) const;

 private:
  static constexpr int kBuckets = 1024;
  using Histogram = std::array<std::uint32_t, kBuckets>;
  static std::size_t index(FramePhase phase) { return static_cast<std::size_t>(phase); }
  static int bucketOf(double seconds);
  static double bucketSeconds(int bucket);
  static double percentileOf(const Histogram& histogram, std::uint64_t count, double fraction);

  static constexpr std::size_t kPhases = kFramePhases;
  std::array<double, kPhases> current_{};
  std::array<Histogram, kPhases> phases_{};
  std::array<double, kPhases> max_{};
  Histogram frameLengths_{};
  double frameMax_ = 0;
  double elapsed_ = 0;  // run time at the end of the last frame, in seconds
  std::uint64_t frames_ = 0;
  SlowFrames slow_;
  std::array<std::uint64_t, kPhases> longestOver120Hz_{};
  std::array<SlowFrame, kSlowKept> slowKept_{};
  std::array<float, kRecent> recent_{};
};

}  // namespace engine

namespace engine {

/// Times the phases of one frame one after the other: each end() charges the time since the
/// previous one (or since construction) to a phase; closeFrame() ends the frame in the stats.
/// With no stats it reads no clock.
class PhaseTimer {
 public:
  explicit PhaseTimer(FrameStats* stats);
  void end(FramePhase phase);
  void closeFrame();

 private:
  FrameStats* stats_;
  std::int64_t last_ = 0;  // steady clock, nanoseconds
};

}  // namespace engine
