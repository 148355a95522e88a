#pragma once
// The game clock: scaled game time, frame time, time scale, and time since the scene loaded.
#include <cstdint>

namespace engine {

/// Due times are compared with this slack (seconds): a wait of 0.1f is 0.10000000149 seconds as a
/// double, and a frame whose clock reads 0.1 must still count as having reached it.
inline constexpr double kTimeSlack = 1e-6;

/// Which time a delay counts: game time (scaled, stands still in a pause) or real time (menus and
/// panels, which must close while the game stands still).
enum class TimeBase : std::uint8_t { Game, Real };

/// Game time in seconds. Read once per frame by the frame loop; components read it freely.
/// Game code sees 32-bit floats; the clock keeps doubles so that long sessions stay exact.
class GameClock {
 public:
  /// Game-clock seconds since the runtime started (scaled; stands still at time scale 0).
  float time() const { return static_cast<float>(time_); }
  double timeExact() const { return time_; }
  /// Scaled duration of the previous frame, in seconds (0 at time scale 0).
  float deltaTime() const { return static_cast<float>(delta_); }
  /// Real seconds since the runtime started, unaffected by the time scale.
  double unscaledTime() const { return unscaledTime_; }
  /// Real duration of the previous frame, in seconds, unaffected by the time scale.
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDelta_); }
  /// Now on the given time base, in seconds.
  double now(TimeBase base) const { return base == TimeBase::Real ? unscaledTime_ : time_; }
  /// Game-clock seconds since the current scene was loaded.
  float timeSinceSceneLoad() const { return static_cast<float>(time_ - sceneLoadTime_); }
  /// The factor by which game time runs; 0 stops it.
  float timeScale() const { return timeScale_; }
  void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  /// The number of the current frame, counted from 1.
  std::uint64_t frame() const { return frame_; }

  /// Longest real time one frame may account for, in seconds (a stall does not teleport things).
  double maxFrameSeconds = 1.0 / 3.0;

  /// Frame loop only: works out this frame's scaled frame time from the real time it took.
  /// Returns it; the clock itself moves on in advance().
  double beginFrame(double realSeconds);
  /// Frame loop only: moves the clock on by the frame time worked out in beginFrame().
  void advance();
  /// Scene loader only: the current scene starts now.
  void markSceneLoaded() { sceneLoadTime_ = time_; }

 private:
  double time_ = 0;
  double delta_ = 0;
  double pendingDelta_ = 0;
  double pendingUnscaled_ = 0;
  double unscaledTime_ = 0;
  double unscaledDelta_ = 0;
  double sceneLoadTime_ = 0;
  float timeScale_ = 1;
  std::uint64_t frame_ = 0;
};

}  // namespace engine
