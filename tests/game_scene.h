#pragma once
// The game's own scenes and data, for tests that play on the real game scene.
#include "engine/runtime.h"

namespace testing_support {

/// Runtime options with the game's asset folders and scene list (scene 1 is the game).
inline engine::RuntimeOptions gameOptions() {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
  options.scenes = {"scenes/loading.json", "scenes/game.json"};
  return options;
}

}  // namespace testing_support
