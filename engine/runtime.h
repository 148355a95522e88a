#pragma once
// The runtime: one running game, with its scene, clock, routines, deferred calls, physics,
// visibility, preferences, random source and platform. The frame order lives in frame.cpp.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation_clip.h"
#include "engine/assets.h"
#include "engine/clock.h"
#include "engine/deferred.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/visibility.h"

namespace engine {

class FrameStats;
class Platform;
class Preferences;

/// Settings of a runtime.
struct RuntimeOptions {
  /// Length of one physics step in seconds of game time.
  double fixedStepSeconds = 0.02;
  std::uint64_t seed = 1;
  std::vector<std::filesystem::path> assetRoots;
  /// Scene files by index ("scenes/loading.json", "scenes/game.json").
  std::vector<std::string> scenes;
};

/// Everything one running game needs. The platform and preferences outlive it.
class Runtime {
 public:
  Runtime(RuntimeOptions options, Platform& platform, Preferences& prefs);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Scene& scene() { return scene_; }
  GameClock& clock() { return clock_; }
  RoutineScheduler& routines() { return routines_; }
  DeferredCalls& deferred() { return deferred_; }
  Physics& physics() { return *physics_; }
  Visibility& visibility() { return visibility_; }
  Random& random() { return random_; }
  Preferences& prefs() { return prefs_; }
  Platform& platform() { return platform_; }
  const Assets& assets() const { return assets_; }
  AnimationLibrary& animations() { return animations_; }
  const RuntimeOptions& options() const { return options_; }

  /// Runs one frame that took `realSeconds` of real time, in the engine's frame order.
  void frame(double realSeconds);

  /// Loads scene `index` at the end of the current frame: every object of the old scene ends.
  void requestSceneLoad(int index) { pendingScene_ = index; }
  /// Loads scene `index` now (start-up, tests). Returns the error for bad data.
  std::optional<struct LoadError> loadScene(int index);
  /// The index of the scene now running, or -1.
  int sceneIndex() const { return sceneIndex_; }

  /// Asks the application to end after this frame.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  /// Set when a scene load failed during play; the application reports it and exits non-zero.
  const std::optional<std::string>& fatalError() const { return fatalError_; }

  /// Times every frame's phases into `stats` from now on (nullptr: no longer). Not owned; it
  /// outlives the runtime or is detached first.
  void setFrameStats(FrameStats* stats) { frameStats_ = stats; }
  FrameStats* frameStats() const { return frameStats_; }

  /// Whether the player's last input was a key or a controller (true) rather than a touch or a
  /// click: panels show their focus ring only then, so that touch players never see it.
  bool keysInUse() const { return keysInUse_; }
  void setKeysInUse(bool inUse) { keysInUse_ = inUse; }

  /// Called in the input step of every frame, after the platform's own input (scripts, bots).
  void addInputHandler(std::function<void(Runtime&)> handler) {
    inputHandlers_.push_back(std::move(handler));
  }

 private:
  void applyPendingSceneLoad();

  RuntimeOptions options_;
  Platform& platform_;
  Preferences& prefs_;
  Assets assets_;
  LogLineStream animationDiagnostics_;  // before the library that reports on it
  AnimationLibrary animations_;
  GameClock clock_;
  Random random_;
  RoutineScheduler routines_;
  DeferredCalls deferred_;
  Scene scene_;
  std::unique_ptr<Physics> physics_;
  Visibility visibility_;
  std::vector<std::function<void(Runtime&)>> inputHandlers_;
  double physicsAccumulator_ = 0;
  std::optional<int> pendingScene_;
  int sceneIndex_ = -1;
  bool quitRequested_ = false;
  bool keysInUse_ = false;
  std::optional<std::string> fatalError_;
  FrameStats* frameStats_ = nullptr;
};

}  // namespace engine
