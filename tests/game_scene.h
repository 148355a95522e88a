#pragma once
// The game's own scenes and data, for tests that play on the real game scene.
#include <gtest/gtest.h>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"
#include "game/CanvaScr.h"
#include "test_world.h"

namespace testing_support {

/// Runtime options with the game's asset folders and scene list (scene 1 is the game).
inline engine::RuntimeOptions gameOptions() {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
  options.scenes = {"scenes/loading.json", "scenes/game.json"};
  return options;
}

/// Loads the game scene into `world` and runs its first frame (the scene start); `hud` is then
/// the game controller. Call as ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud)). Unless the
/// test stored otherwise, the first-run guide counts as finished, so that it does not hold play
/// two seconds in (the guide's own tests load the scene themselves).
inline void startGameScene(TestWorld& world, game::CanvaScr*& hud) {
  if (!world.prefs.hasKey(game::keys::GuidesDone)) world.prefs.setInt(game::keys::GuidesDone, 1);
  auto error = world.runtime.loadScene(1);
  ASSERT_FALSE(error) << error->describe();
  world.frames(1);
  hud = world.scene().findByPath("Hud")->getComponent<game::CanvaScr>();
}

}  // namespace testing_support
