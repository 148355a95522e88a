// Losing, end to end on the game scene: torpedoes sink the battleship, the defeat's slow motion
// and the war end follow, and the retry replays the same level; after long play the retry loads
// the scene afresh with the progress kept; and the autopilot can lose.
#include <gtest/gtest.h>

#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Autopilot.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InstantiateEnemys.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// Plays whole defeats on the loaded game scene and checks what the retry restores. Each test
// writes its progress to the store first, because the scene reads it while starting, then brings
// the ship down by torpedoes, by a direct hurt or by the autopilot's own play. From there the
// defeat runs by itself: slow motion, the war end, then the retry button, after which StartLevel
// or the autopilot begins the level again. The helpers go through hud, which must be looked up
// anew when a retry replaces the scene.
class Defeat : public testing_support::GameTest {
 protected:
  void startGame() { ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud)); }
  void play(double seconds) {
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.frames(1);
  }
  game::Battleship& ship() { return *hud->batScr.get(); }
  // Counts what carries the "Finish" tag, the mark by which the war end finds things to clear.
  int finishLeft() { return static_cast<int>(world.scene().findAllWithTag("Finish").size()); }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

TEST_F(Defeat, TorpedoesSinkTheShipThenSlowMotionWarEndAndTheSameLevelAgain) {
  world.prefs.setInt("_Level", 3);
  startGame();
  play(3);
  ASSERT_GT(hud->EnemysParentT->childCount(), 0) << "the wave is at sea";
  // Lowered so that two torpedoes are enough; they start straight below the ship at different
  // depths and so arrive one after the other.
  ship().HP = 150;
  const engine::GameObject& torpedo = *world.scene().findTemplate("Torpedo1");
  for (float y : {-1.5f, -3.0f})
    world.scene().instantiate(torpedo, {ship().object().position().x, y, 0}, {});
  while (!hud->gameOverUIG->activeSelf() && world.runtime.clock().timeExact() < 20) world.frames(1);
  ASSERT_TRUE(hud->gameOverUIG->activeSelf()) << "the second torpedo sank it";
  EXPECT_EQ(ship().HP, 0);
  EXPECT_FALSE(hud->insEnemys->object().activeSelf()) << "the wave ends";

  // Each change of the time scale from the fatal hit on, until the retry shows.
  struct Change {
    double at;
    float scale;
  };
  std::vector<Change> changes;
  // Taken in the frame that shows the defeat panel, the zero point for the times below.
  const double t0 = world.runtime.clock().timeExact();
  float scale = world.runtime.clock().timeScale();
  engine::GameObject& retry = *world.scene().findByPath("Hud/GameOver/Retry");
  for (int i = 0; i < 600 && !retry.activeSelf(); ++i) {
    world.frames(1);
    if (world.runtime.clock().timeScale() == scale) continue;
    scale = world.runtime.clock().timeScale();
    changes.push_back({world.runtime.clock().timeExact() - t0, scale});
  }
  // The times are game seconds, which stretch as the scale drops: the 0.3 s from 1.2 to 1.5 run at
  // 0.2 and so take 1.5 s of frames, about 90. The tolerance is one frame, since a change can only
  // be seen at a frame's end.
  const Change expected[] = {{0.2, 0.8f}, {0.7, 0.7f}, {1.0, 0.4f}, {1.2, 0.2f}, {1.5, 1}};
  ASSERT_EQ(changes.size(), std::size(expected));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_NEAR(changes[i].at, expected[i].at, 1.0 / 60 + 1e-6) << "change " << i;
    EXPECT_FLOAT_EQ(changes[i].scale, expected[i].scale) << "change " << i;
  }
  // Destroyed objects are gone only after another frame.
  world.frames(1);
  EXPECT_EQ(hud->EnemysParentT->childCount(), 0) << "the war end cleared the sea";
  EXPECT_EQ(finishLeft(), 0) << "weapons, effects and texts went with it";
  EXPECT_EQ(ship().object().getComponent<engine::Rigidbody2D>(), nullptr);
  EXPECT_FALSE(CanvaScr::isRuning);

  hud->StartLevel();
  // The flag rises a quarter second after StartLevel, so 0.3 s is just enough.
  play(0.3);
  EXPECT_TRUE(CanvaScr::isRuning);
  EXPECT_EQ(hud->insEnemys->Level, 3);
  EXPECT_EQ(world.prefs.getInt("_Level"), 3) << "a defeat stores no new level";
  EXPECT_EQ(ship().HP, ship().IniHP);
  EXPECT_EQ(hud->HPBarImageT->localScale().x, 1);
  EXPECT_EQ(ship().object().position(), world.scene().findByPath("BattleshipPos")->position());
}

TEST_F(Defeat, ARetryAfterLongPlayLoadsTheSceneAfreshWithTheProgressKept) {
  world.prefs.setInt("_Level", 5);
  world.prefs.setInt("_Merit", 40);
  world.prefs.setInt("_NuclearBombAmount", 2);
  world.prefs.setInt("_BattleshipTs_Inx", 1);
  startGame();
  // Far more than the hull holds, so the ship sinks at once without waiting for a wave.
  ship().hurt(5000);
  while (world.runtime.clock().timeSinceSceneLoad() <= 600) world.frames(1);
  ASSERT_TRUE(world.scene().findByPath("Hud/GameOver/Retry")->activeSelf());
  // The reference empties when its object is destroyed, which tells a fresh scene from a level
  // restarted in the old one.
  engine::Ref<CanvaScr> before(hud);
  hud->StartLevel();
  world.frames(2);
  ASSERT_FALSE(before) << "a new scene";
  // The old pointer died with its scene; ship() and the checks below need the new controller.
  hud = world.scene().findByPath("Hud")->getComponent<CanvaScr>();
  EXPECT_EQ(hud->insEnemys->Level, 5);
  EXPECT_EQ(hud->Merit, 40);
  EXPECT_EQ(hud->NuclearBombAmountText->text, "x2");
  EXPECT_EQ(hud->batCloneT->name(), "Battleship1");
  EXPECT_EQ(ship().HP, ship().IniHP);
  EXPECT_TRUE(CanvaScr::isRuning);
}

// One way to lose: the level to start at and whether the autopilot dodges weapons. PrintTo makes a
// failure show the name instead of the raw bytes.
struct LossCase {
  const char* name;
  int level;
  bool steersClear;
  friend void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }
};

class AutopilotLoss : public Defeat, public ::testing::WithParamInterface<LossCase> {};

TEST_P(AutopilotLoss, TheAutopilotCanLoseAndThenRetriesTheSameLevel) {
  const LossCase c = GetParam();
  world.prefs.setInt("_Level", c.level);
  game::Autopilot pilot(world.runtime.options().seed);
  // Set before the autopilot is handed to the runtime, and both before the scene starts, so it
  // steers from the first frame.
  pilot.steersClear = c.steersClear;
  world.runtime.addInputHandler(pilot);
  startGame();
  engine::GameObject& defeat = *world.scene().findByPath("Hud/GameOver");
  engine::GameObject& victory = *world.scene().findByPath("Hud/Victory");
  // Either panel ends the wait, as does 400 s of game time; the message after it tells a win from
  // no outcome.
  while (!defeat.activeSelf() && !victory.activeSelf() && world.runtime.clock().timeExact() < 400)
    world.frames(1);
  ASSERT_TRUE(defeat.activeSelf()) << (victory.activeSelf() ? "it won" : "no outcome");
  std::cout << c.name << ": sunk after " << world.runtime.clock().time() << " s\n";
  play(2);  // the war end, then the autopilot presses the retry
  EXPECT_FALSE(defeat.activeSelf());
  EXPECT_TRUE(CanvaScr::isRuning);
  // A retry must not advance: a victory would have raised the level by one.
  EXPECT_EQ(hud->insEnemys->Level, c.level);
  EXPECT_EQ(ship().HP, ship().IniHP);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutopilotLoss,
                         ::testing::Values(LossCase{"LevelThirtyAtItsBest", 30, true},
                                           LossCase{"LevelTwentyBlindToWeapons", 20, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
