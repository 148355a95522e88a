// The whole game in process: from an empty store, the autopilot plays level 1 at 60 frames per
// second with seed 1 until the victory panel shows; then the result and the store are checked.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Autopilot.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::TestWorld;

class EndToEnd : public testing_support::GameTest {};

TEST_F(EndToEnd, TheAutopilotWinsLevelOneFromAnEmptyStore) {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
  options.scenes = {"scenes/loading.json", "scenes/game.json"};
  options.seed = 1;
  TestWorld world(options);
  world.runtime.addInputHandler(game::Autopilot(options.seed));
  auto error = world.runtime.loadScene(1);
  ASSERT_FALSE(error) << error->describe();

  engine::GameObject* victory = world.scene().findByPath("Hud/Victory");
  auto* hud = world.scene().findByPath("Hud")->getComponent<CanvaScr>();
  auto* group = world.scene().findByPath("Enemys")->getComponent<game::EnemysParent>();
  constexpr double kGiveUpSeconds = 600;
  while (!victory->activeSelf() && world.runtime.clock().timeExact() < kGiveUpSeconds)
    world.frames(1);
  ASSERT_TRUE(victory->activeSelf()) << "no victory in " << kGiveUpSeconds << " s; sunk "
                                     << group->deathCount << " of " << group->TargetKill + 1;

  const int crew = group->mannedCount;
  const float levelTime = hud->Timing;
  std::cout << "level 1 won in " << levelTime << " s (" << CanvaScr::timeText(levelTime) << "), "
            << group->deathCount << " submarines counted, crew " << crew << "\n";
  EXPECT_EQ(group->deathCount, group->TargetKill + 1);
  EXPECT_EQ(hud->killEnemysText->text, std::to_string(crew));
  EXPECT_EQ(hud->timeCostText->text, CanvaScr::timeText(levelTime));
  EXPECT_GT(levelTime, 12) << "the boss phase alone takes 12 s";
  world.frames(30);
  EXPECT_EQ(world.prefs.getInt("_Level"), 2);
  EXPECT_EQ(world.prefs.getInt("_Merit"), crew);
}

// The first five levels on the first ship, one after the other the way a new player meets them:
// each is won, and each lasts about a minute (50 s: the autopilot sinks the first boss in 58 s)
// to four minutes of game time.
TEST_F(EndToEnd, TheAutopilotWinsTheFirstFiveLevelsInARowEachInOneToFourMinutes) {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
  options.scenes = {"scenes/loading.json", "scenes/game.json"};
  options.seed = 1;
  TestWorld world(options);
  world.runtime.addInputHandler(game::Autopilot(options.seed));
  auto error = world.runtime.loadScene(1);
  ASSERT_FALSE(error) << error->describe();

  engine::GameObject* victory = world.scene().findByPath("Hud/Victory");
  engine::GameObject* defeat = world.scene().findByPath("Hud/GameOver");
  auto* hud = world.scene().findByPath("Hud")->getComponent<CanvaScr>();
  for (int level = 1; level <= 5; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    ASSERT_EQ(hud->insEnemys->Level, level);
    const double giveUp = world.runtime.clock().timeExact() + 600;
    while (!victory->activeSelf() && !defeat->activeSelf() &&
           world.runtime.clock().timeExact() < giveUp)
      world.frames(1);
    ASSERT_FALSE(defeat->activeSelf()) << "sunk";
    ASSERT_TRUE(victory->activeSelf()) << "no outcome";
    const float levelTime = hud->Timing;
    std::cout << "level " << level << " won in " << CanvaScr::timeText(levelTime) << "\n";
    EXPECT_GE(levelTime, 50) << "over in under a minute";
    EXPECT_LE(levelTime, 240) << "drags past four minutes";
    const double nextBy = world.runtime.clock().timeExact() + 30;
    while ((victory->activeSelf() || hud->insEnemys->Level == level) &&
           world.runtime.clock().timeExact() < nextBy)
      world.frames(1);
  }
}

}  // namespace

// Two bosses of 5,500 hull points follow the wave from level 22 on, in a sea that fires several
// torpedoes a second. From a store that reached the level with a good stock of bombs, the
// autopilot wins them by steering a clear course, bombing crowds and sending the bosses as many
// bombs at once as their hulls need.
TEST_F(EndToEnd, TheAutopilotWinsTheTwoBossLevelsFromAStockedStore) {
  for (const int level : {23, 25}) {
    SCOPED_TRACE("level " + std::to_string(level));
    engine::RuntimeOptions options;
    options.assetRoots = {IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
    options.scenes = {"scenes/loading.json", "scenes/game.json"};
    options.seed = 1;
    TestWorld world(options);
    world.prefs.setInt("_Level", level);
    world.prefs.setInt("_NuclearBombAmount", 60);
    world.prefs.setInt("_guidesDone", 1);
    world.runtime.addInputHandler(game::Autopilot(options.seed));
    auto error = world.runtime.loadScene(1);
    ASSERT_FALSE(error) << error->describe();
    engine::GameObject* victory = world.scene().findByPath("Hud/Victory");
    engine::GameObject* defeat = world.scene().findByPath("Hud/GameOver");
    while (!victory->activeSelf() && !defeat->activeSelf() &&
           world.runtime.clock().timeExact() < 600)
      world.frames(1);
    EXPECT_TRUE(victory->activeSelf()) << (defeat->activeSelf() ? "sunk" : "no outcome");
  }
}
