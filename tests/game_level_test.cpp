// The level director: the wave spawner's values by level and its draws, the enemy group's count,
// the boss phase by level, the wait for an empty sea, and the victory sequence with its time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game/Submarines.h"
#include "game/WarEndSwitch.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// A spawner with `templates` plain submarine templates and enough spawn areas, an enemy group,
// and boss templates named "Boss0", "Boss1", ...
class Director : public testing_support::GameTest {
 protected:
  // Wires the spawner and the group by hand and leaves the spawner inactive, so a test can set the
  // level or the store before the first activation.
  void build(int templates, int bossTemplates = 4) {
    engine::Scene& scene = world.scene();
    groupObject = &scene.createObject("Enemys");
    group = &groupObject->addComponent<game::EnemysParent>();
    spawnerObject = &scene.createObject("Spawner");
    // Switched off before the component is added, so that nothing starts while its references are
    // still empty.
    spawnerObject->setActive(false);
    spawner = &spawnerObject->addComponent<game::InstantiateEnemys>();
    spawner->EnemysParentT = groupObject->ref();
    spawner->levelText = &scene.createObject("Level").addComponent<engine::TextLabel>();
    for (int i = 0; i < templates; ++i)
      spawner->SubmarineTs.push_back(scene.createObject("Sub" + std::to_string(i), true).ref());
    // Three templates share one spawn area, and one area more than templates / 3 is made: 12
    // templates get areas 0 to 4.
    for (int i = 0; i <= templates / 3; ++i) {
      engine::GameObject& area = scene.createObject("Area" + std::to_string(i));
      area.setParent(spawnerObject, false);
      // Even areas lie on the left and odd ones on the right, so templates 0 to 2 come in at x =
      // -11.
      area.setLocalPosition({i % 2 ? 11.0f : -11.0f, -4, 0});
    }
    group->insEnemysG = spawnerObject->ref();
    group->gameOverUIG = scene.createObject("GameOver").ref();
    group->gameOverUIG->setActive(false);
    group->insBossPos = scene.createObject("BossArea").ref();
    // An x that no spawn area uses, which lets the boss test recognise where a boss came from.
    group->insBossPos->setPosition({12, -4, 0});
    for (int i = 0; i < bossTemplates; ++i)
      group->SubmarineBossTs.push_back(scene.createObject("Boss" + std::to_string(i), true).ref());
  }
  // The spawner works out its values on activation, so the level is set first. Switching off
  // before on makes sure that an already running spawner gets a new activation too.
  void startWave(int level) {
    spawner->Level = level;
    spawnerObject->setActive(false);
    spawnerObject->setActive(true);
  }

  TestWorld world;
  engine::GameObject* groupObject = nullptr;
  game::EnemysParent* group = nullptr;
  engine::GameObject* spawnerObject = nullptr;
  game::InstantiateEnemys* spawner = nullptr;
};

struct WorkedCase {
  int level;
  // Half the level in whole numbers, as far as the templates reach: level 13 gives 6.
  int maxInx;
  // The table fits 4 - 0.14 × maxInx, which may go below zero: 45 gives -2.3.
  float maxAdv;
  // Stays at 4 up to level 12 and is maxInx - 3 from level 13 on, which explains the dip to 3 at
  // level 13.
  int minAdvInx;
  // The table fits 8 - 0.26 × level with a floor of 1.5, reached at level 25.
  float maxRange;
  // The table fits 10 + 1.3 × level with the fraction cut off: level 8 gives 20.4, so 20. At level
  // 90 exact arithmetic would give 127, but in single precision 1.3 × 90 lands just below 117 and
  // the result is 126.
  int targetKill;
  friend void PrintTo(const WorkedCase& c, std::ostream* os) { *os << "level " << c.level; }
};

class WorkedValues : public Director, public ::testing::WithParamInterface<WorkedCase> {};

TEST_P(WorkedValues, FollowTheLevelInSinglePrecision) {
  const WorkedCase c = GetParam();
  // More templates than the 45 that level 90 asks for, so the cap stays out of this table.
  build(60);
  startWave(c.level);
  EXPECT_EQ(spawner->maxInx, c.maxInx);
  EXPECT_NEAR(spawner->maxAdv, c.maxAdv, 1e-5f);
  EXPECT_EQ(spawner->minAdvInx, c.minAdvInx);
  EXPECT_NEAR(spawner->maxRange, c.maxRange, 1e-5f);
  EXPECT_EQ(group->TargetKill, c.targetKill);
  EXPECT_EQ(spawner->levelText->text, "Lv" + std::to_string(c.level));
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedValues,
                         ::testing::Values(WorkedCase{1, 0, 4.0f, 4, 7.74f, 11},
                                           WorkedCase{2, 1, 3.86f, 4, 7.48f, 12},
                                           WorkedCase{3, 1, 3.86f, 4, 7.22f, 13},
                                           WorkedCase{8, 4, 3.44f, 4, 5.92f, 20},
                                           WorkedCase{10, 5, 3.30f, 4, 5.40f, 23},
                                           WorkedCase{12, 6, 3.16f, 4, 4.88f, 25},
                                           WorkedCase{13, 6, 3.16f, 3, 4.62f, 26},
                                           WorkedCase{14, 7, 3.02f, 4, 4.36f, 28},
                                           WorkedCase{20, 10, 2.60f, 7, 2.80f, 36},
                                           WorkedCase{25, 12, 2.32f, 9, 1.5f, 42},
                                           WorkedCase{90, 45, -2.3f, 42, 1.5f, 126}));

TEST_F(Director, TemplatesInPlayAreCappedByTheTemplateArray) {
  build(12);
  startWave(90);
  // Half of 90 would be 45. The cap is the number of templates itself, not the last index.
  EXPECT_EQ(spawner->maxInx, 12);
}

TEST_F(Director, LevelsOneAndTwoSpawnTemplateOneInAQuarterOfTheSpawns) {
  build(12);
  for (int level : {1, 2}) {
    startWave(level);
    int ones = 0;
    for (int i = 0; i < 4000; ++i) {
      const int a = spawner->drawTemplateIndex();
      ASSERT_TRUE(a == 0 || a == 1) << "level " << level;
      ones += a;
    }
    // A quarter of 4000 draws is 1000. The standard deviation is about 27, so 110 allows roughly
    // four of them and a chance failure is rare.
    EXPECT_NEAR(ones, 1000, 110) << "level " << level;
  }
}

TEST_F(Director, TheFirstSubmarineComesAtOnceWithPlayRunningAndHalfASecondLaterWithout) {
  build(12);
  startWave(1);
  // The first copy appears within the activation itself, before a frame has run. The second
  // follows within the next 30 frames, or 0.5 s.
  EXPECT_EQ(groupObject->childCount(), 1);
  world.frames(30);
  EXPECT_EQ(groupObject->childCount(), 2);
  engine::GameObject* first = groupObject->child(0);
  EXPECT_EQ(first->name(), "Sub0") << "the copy keeps its template's name";
  EXPECT_EQ(first->position().x, -11);
  // The height is drawn within half a unit of the area's y of -4, while x is taken over exactly.
  EXPECT_GE(first->position().y, -4.5f);
  EXPECT_LE(first->position().y, -3.5f);

  // Runs backwards because each detached child leaves the list, and a forward loop would skip
  // every other one. With the group emptied, the counts below start from zero.
  for (int i = groupObject->childCount() - 1; i >= 0; --i)
    groupObject->child(i)->setParent(nullptr);
  // Play must stop before the activation, or the first submarine would appear at once.
  CanvaScr::isRuning = false;
  startWave(1);
  EXPECT_EQ(groupObject->childCount(), 0);
  world.frames(60 * 20);
  EXPECT_EQ(groupObject->childCount(), 0) << "nothing spawns while play stands";
  CanvaScr::isRuning = true;
  world.frames(60 * 8);
  EXPECT_GE(groupObject->childCount(), 1);
  // A spawner that made up for the 20 s of standstill would bring a burst and exceed this bound.
  EXPECT_LE(groupObject->childCount(), 4) << "no catching up on the missed spawns";
}

TEST_F(Director, TheLevelIsReadFromTheStoreAtTheFirstActivationOnly) {
  build(12);
  world.prefs.setInt("_Level", 5);
  spawnerObject->setActive(true);
  EXPECT_EQ(spawner->Level, 5);
  EXPECT_EQ(spawner->levelText->text, "Lv5");
  // The store changes after the first activation to show that a later one keeps the level already
  // held instead of reading 9.
  world.prefs.setInt("_Level", 9);
  spawnerObject->setActive(false);
  spawnerObject->setActive(true);
  EXPECT_EQ(spawner->Level, 5);
  // Level 5 gives 10 + 6.5, cut to 16. A level of 9 would have given 21.
  EXPECT_EQ(group->TargetKill, 16);
}

TEST_F(Director, TheBossPhaseBeginsWithTheSinkingThatPassesTheTarget) {
  build(12);
  startWave(1);
  // The target at level 1 is 11 and must be exceeded, not just met. The argument is added to
  // mannedCount, while deathCount grows by one per call.
  for (int i = 1; i <= 11; ++i) group->OnEnemysDeath(i);
  EXPECT_TRUE(spawnerObject->activeSelf()) << "the eleventh sinking at level 1 does not";
  group->OnEnemysDeath(12);
  EXPECT_FALSE(spawnerObject->activeSelf()) << "the twelfth does";
  group->OnEnemysDeath(50);
  EXPECT_EQ(group->deathCount, 12);
  // The sum of 1 to 12 is 78. The late call with 50 would have made it 128.
  EXPECT_EQ(group->mannedCount, 78) << "nothing counts once the boss phase has begun";
  // Reactivating the group clears both counters for the next wave.
  groupObject->setActive(false);
  groupObject->setActive(true);
  EXPECT_EQ(group->deathCount, 0);
  EXPECT_EQ(group->mannedCount, 0);
}

struct BossCase {
  int level;
  int bossTemplates;
  // The expected names in order of arrival.
  std::vector<std::string> bosses;
  friend void PrintTo(const BossCase& c, std::ostream* os) {
    *os << "level " << c.level << ", " << c.bossTemplates << " types";
  }
};

class BossPhase : public Director, public ::testing::WithParamInterface<BossCase> {};

TEST_P(BossPhase, BringsOneBossBelowLevel22AndASecondOneLater) {
  const BossCase c = GetParam();
  build(12, c.bossTemplates);
  spawner->Level = c.level;
  // With a target of 0 a single sinking starts the boss phase. The spawner stays inactive
  // throughout, so the group's children are bosses only.
  group->TargetKill = 0;
  group->OnEnemysDeath(1);
  std::vector<std::string> names;
  std::vector<double> times;
  // The last boss is due by 5 + 7 = 12 s, so 20 s also shows that no further one follows.
  for (int frame = 0; frame < 60 * 20; ++frame) {
    world.frames(1);
    // Starts at the number already recorded, so only newcomers are added, each with the time of
    // the frame in which it appeared. This relies on earlier bosses staying in the group.
    for (int i = static_cast<int>(names.size()); i < groupObject->childCount(); ++i) {
      names.push_back(groupObject->child(i)->name());
      times.push_back(world.runtime.clock().timeExact());
    }
  }
  EXPECT_EQ(names, c.bosses);
  ASSERT_FALSE(times.empty());
  EXPECT_NEAR(times[0], 5, 1.0 / 60);
  EXPECT_EQ(groupObject->child(0)->position().x, 12);
  if (times.size() == 2) {
    EXPECT_GE(times[1] - times[0], 3 - 1e-6);
    // The second boss comes 3 to 7 s after the first. Arrivals are seen only once per frame, hence
    // the extra frame at the upper end.
    EXPECT_LE(times[1] - times[0], 7 + 1.0 / 60);
  }
}

// The cases sit at the edges: a second boss from level 22, Boss1 from 35 and Boss2 from 40. With
// fewer types the choice is held to what exists: level 35 brings Boss1 out of four types, but
// Boss0 again when there is only one.
INSTANTIATE_TEST_SUITE_P(
    ByLevel, BossPhase,
    ::testing::Values(BossCase{1, 4, {"Boss0"}}, BossCase{21, 4, {"Boss0"}},
                      BossCase{22, 4, {"Boss0", "Boss0"}}, BossCase{34, 4, {"Boss0", "Boss0"}},
                      BossCase{35, 4, {"Boss0", "Boss1"}}, BossCase{39, 4, {"Boss0", "Boss1"}},
                      BossCase{40, 4, {"Boss0", "Boss2"}}, BossCase{44, 4, {"Boss0", "Boss2"}},
                      BossCase{50, 4, {"Boss0", "Boss3"}}, BossCase{45, 3, {"Boss0", "Boss2"}},
                      BossCase{35, 1, {"Boss0", "Boss0"}}));

// --- On the game scene --------------------------------------------------------------------------

class LevelOnScene : public testing_support::GameTest {
 protected:
  // Called by each test rather than from SetUp, so that a test can fill the store before the scene
  // loads.
  void start() {
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    groupObject = world.scene().findByPath("Enemys");
    group = groupObject->getComponent<game::EnemysParent>();
  }
  void play(double seconds) {
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.frames(1);
  }
  /// Passes the kill target and lets the boss come; returns the boss.
  game::Submarines& reachTheBoss() {
    // One call more than the target, because the boss phase begins only when the target is passed.
    for (int i = 0; i <= group->TargetKill; ++i) group->OnEnemysDeath(2);
    // The boss comes after 5 s, and the extra 0.1 s covers the frame in which it appears.
    play(5.1);
    // Wave submarines may still be in the group, so the boss is picked out by the start of its
    // name.
    for (engine::GameObject* sub : groupObject->children())
      if (sub->name().starts_with("SubmarineBoss")) return *sub->getComponent<game::Submarines>();
    // Records the failure without leaving the function, which still has to return a reference.
    ADD_FAILURE() << "no boss";
    return *groupObject->child(0)->getComponent<game::Submarines>();
  }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
  engine::GameObject* groupObject = nullptr;
  game::EnemysParent* group = nullptr;
};

TEST_F(LevelOnScene, EveryTemplateSailsAwayFromTheEdgeOfItsSpawnArea) {
  start();
  auto* spawner = hud->insEnemys.get();
  ASSERT_GE(spawner->SubmarineTs.size(), 4u);
  for (std::size_t i = 0; i < spawner->SubmarineTs.size(); ++i) {
    // The same rule of three templates per area as in the spawner: templates 0 to 2 use child 0, 3
    // to 5 use child 1.
    engine::GameObject* area = spawner->object().child(static_cast<int>(i / 3));
    ASSERT_NE(area, nullptr) << "template " << i << " has no spawn area";
    const float speed = spawner->SubmarineTs[i]->getComponent<game::Submarines>()->speed;
    // A negative product means opposite signs: an area on the left needs a positive speed and one
    // on the right a negative speed. A speed of zero fails too.
    EXPECT_LT(area->position().x * speed, 0) << "template " << i;
  }
}

TEST_F(LevelOnScene, TheAdvancedDrawOfLevelsThreeToSevenStaysWithinTheTemplates) {
  start();
  auto* spawner = hud->insEnemys.get();
  for (int level = 3; level <= 7; ++level) {
    spawner->Level = level;
    // The draw depends on values worked out at activation, so each level needs a fresh one.
    spawner->object().setActive(false);
    spawner->object().setActive(true);
    std::set<int> seen;
    // A set is enough, as the test asks which indices occur and not how often. With 4000 draws
    // each of the three should turn up.
    for (int i = 0; i < 4000; ++i) seen.insert(spawner->drawTemplateIndex());
    // The inner draw's bounds come the wrong way round here; it still lands between them.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2})) << "level " << level;
    // The largest index drawn must still lead to an existing spawn area: 2 / 3 is area 0.
    EXPECT_LT(*seen.rbegin() / 3, spawner->object().childCount());
  }
}

TEST_F(LevelOnScene, VictoryWaitsForAWaveSubmarineStillAtSea) {
  start();
  play(1);
  ASSERT_GE(groupObject->childCount(), 1) << "a wave submarine is cruising";
  game::Submarines& boss = reachTheBoss();
  // A hit of 1,048,576 sinks the boss at once, which leaves the wave submarine as the only thing
  // holding back the victory.
  boss.hurt(1 << 20);
  play(5);
  EXPECT_FALSE(hud->VictoryUIG->activeSelf());
  for (engine::GameObject* sub : groupObject->children()) world.scene().destroy(sub->ref());
  world.frames(1);
  ASSERT_EQ(groupObject->childCount(), 0);
  // Stops two frames short of 2 s. The next play runs four frames, so the two checks lie on either
  // side of the moment of victory.
  play(2 - 1.0 / 30);
  EXPECT_FALSE(hud->VictoryUIG->activeSelf());
  play(1.0 / 15);
  EXPECT_TRUE(hud->VictoryUIG->activeSelf()) << "2 s after the sea is empty";
  EXPECT_FALSE(groupObject->activeSelf());
}

TEST_F(LevelOnScene, NoVictoryWhenTheDefeatShowsDuringTheLastWait) {
  start();
  game::Submarines& boss = reachTheBoss();
  // Everything but the boss is removed, so that its sinking alone empties the sea and starts the
  // last wait.
  for (engine::GameObject* sub : groupObject->children())
    if (sub != &boss.object()) world.scene().destroy(sub->ref());
  boss.hurt(1 << 20);
  play(5.5);  // the boss is gone and the group waits its last 2 s
  ASSERT_EQ(groupObject->childCount(), 0);
  // Without the war end that the defeat panel brings, so that only the group's own test is seen.
  hud->gameOverUIG->getComponent<game::WarEndSwitch>()->setEnabled(false);
  hud->gameOverUIG->setActive(true);
  // Longer than the 2 s wait, so a victory that ignored the defeat panel would have shown by now.
  play(3);
  EXPECT_FALSE(hud->VictoryUIG->activeSelf());
  EXPECT_TRUE(groupObject->activeSelf()) << "the group ended its wait without a victory";
}

TEST_F(LevelOnScene, TheVictorySequenceShowsTheResultAndStoresMeritAndLevel) {
  // Written before start(), so that the scene finds merit and level in the store when it loads.
  world.prefs.setInt("_Merit", 100);
  world.prefs.setInt("_Level", 4);
  start();
  play(2);
  // The helm is held to the left so that the later check can show the victory releasing it.
  hud->batScr->OnArrDisLeft(true);
  hud->OpenAndCloseHomeUI(true);
  // These 30 s in the overlay must not count as play time.
  play(30);
  hud->OpenAndCloseHomeUI(false);
  // While play runs, Timing holds the start time. Setting it back by 155.7 s and taking off the 30
  // s visit leaves the 125.7 s expected below.
  hud->Timing = world.runtime.clock().time() - 155.7f;  // 125.7 s of play besides the visit

  hud->OnVictory(37);
  EXPECT_FALSE(CanvaScr::isRuning);
  EXPECT_FALSE(hud->backgroundMusic->isPlaying());
  EXPECT_TRUE(hud->VictoryUIG->activeSelf());
  EXPECT_EQ(hud->killEnemysText->text, "37");
  EXPECT_EQ(hud->timeCostText->text, "2'5");
  // After the victory the same field holds the elapsed time instead of a start time.
  EXPECT_NEAR(hud->Timing, 125.7f, 1e-3f);
  EXPECT_EQ(hud->HomeStayTime, 0);
  // The 37 is added to the stored 100, in the field and in the store.
  EXPECT_EQ(hud->Merit, 137);
  EXPECT_EQ(world.prefs.getInt("_Merit"), 137);
  EXPECT_FALSE(hud->batScr->isDisLeft);
  // 29 frames end just short of 0.5 s and the thirtieth reaches it, so the level must change in
  // exactly that frame.
  world.frames(29);
  EXPECT_EQ(world.prefs.getInt("_Level"), 4);
  world.frames(1);
  EXPECT_EQ(world.prefs.getInt("_Level"), 5) << "0.5 s after the victory began";
  EXPECT_EQ(hud->insEnemys->Level, 5);
}

struct TimeCase {
  float seconds;
  const char* text;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.seconds << " s"; }
};

class TimeFormat : public ::testing::TestWithParam<TimeCase> {};

// timeText is static and needs only the seconds, so these cases run without a scene.
TEST_P(TimeFormat, IsWholeMinutesAnApostropheAndWholeSeconds) {
  EXPECT_EQ(CanvaScr::timeText(GetParam().seconds), GetParam().text);
}

// Fractions are cut, not rounded: 59.9 s stays at 0'59. Seconds get no leading zero, so 61 s is
// 1'1.
INSTANTIATE_TEST_SUITE_P(Cases, TimeFormat,
                         ::testing::Values(TimeCase{125.7f, "2'5"}, TimeCase{59.9f, "0'59"},
                                           TimeCase{600, "10'0"}, TimeCase{0, "0'0"},
                                           TimeCase{61, "1'1"}, TimeCase{3599.9f, "59'59"}));

}  // namespace
