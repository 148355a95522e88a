// The nuclear bomb on the game scene, with no wave at sea: the bomb control and the launch, the
// fall and its blast depth, the homing on a boss, and who the blast reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game/NuclearBomb.h"
#include "game/Submarines.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// Plays the bomb on a loaded game scene that SetUp has emptied: the spawner is off and the
// submarines are gone, so the targets at sea are those a test places with launch. A test fires
// through the hud, steps the world by frames and reads the outcome from the scene: root objects by
// name, hull points and the store. The running flag is static and outlives a world, so startGame
// raises it before it loads. The bomb leaves the scene soon after its blast, so bomb() must be
// asked afresh once that can have happened.
class Bomb : public testing_support::GameTest {
 protected:
  void SetUp() override { startGame(); }
  /// Loads the game scene from the store, with no wave.
  void startGame() {
    CanvaScr::isRuning = true;
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    // The spawner goes first, so that it cannot refill the sea after the submarines are destroyed.
    hud->insEnemys->object().setActive(false);
    for (engine::GameObject* sub : hud->EnemysParentT->children())
      world.scene().destroy(sub->ref());
    world.frames(1);
  }
  // Puts a submarine under the same parent that startGame empties and pins it there: speed 0 keeps
  // the distances a test relies on, and the hull points replace the template's. The template must
  // exist and carry a Submarines component, since both lookups are dereferenced at once.
  game::Submarines& launch(const char* templateName, engine::Vec3 at, int hp) {
    auto& sub = *world.scene()
                     .instantiate(*world.scene().findTemplate(templateName), at, {},
                                  hud->EnemysParentT.get())
                     .getComponent<game::Submarines>();
    sub.speed = 0;
    sub.HP = hp;
    return sub;
  }
  void play(double seconds) {
    // The 1e-9 absorbs rounding in the summed frame times: play(0.2) takes 12 frames of 1/60 s,
    // not a 13th because the sum ended a hair short.
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.frames(1);
  }
  // Null means that no bomb left the ship or that it is already gone. The search covers root
  // objects only.
  game::NuclearBomb* bomb() {
    for (engine::GameObject* root : world.scene().roots())
      if (auto* found = root->getComponent<game::NuclearBomb>()) return found;
    return nullptr;
  }
  std::vector<engine::GameObject*> roots(const std::string& name) {
    std::vector<engine::GameObject*> found;
    for (engine::GameObject* root : world.scene().roots())
      if (root->name() == name) found.push_back(root);
    return found;
  }
  game::Battleship& ship() { return *hud->batScr.get(); }
  /// Runs until the blast shows; returns the bomb's place then.
  engine::Vec3 untilTheBlast(double seconds = 5) {
    engine::Vec3 at;
    // With the default 5 s this gives up after 300 frames and returns the last place all the same,
    // so callers check for the blast themselves.
    for (int frame = 0; frame < 60 * seconds && roots("NukeBlast").empty(); ++frame) {
      // Read before the frame runs, so the place returned is the one just before the blast showed.
      at = bomb()->object().position();
      world.frames(1);
    }
    return at;
  }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

struct ControlCase {
  const char* name;
  int stock;
  bool sunk;
  const char* label;
  int stored;  // -1: nothing stored
  bool leaves;
  friend void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }
};

class Control : public Bomb, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(Control, SpendsAndStoresABombBeforeTheShipDecidesWhetherOneLeaves) {
  const ControlCase c = GetParam();
  // SetUp has already loaded the scene from an empty store; the stock counts only after a second
  // load.
  world.prefs.setInt("_NuclearBombAmount", c.stock);
  startGame();
  // Emptied after the load, so a key found below can only have been written by the bomb control.
  world.prefs = engine::Preferences();
  if (c.sunk) ship().hurt(5000);
  // The control does nothing while the flag is down, so the sunk row says something about the ship
  // only if play still runs.
  ASSERT_TRUE(CanvaScr::isRuning) << "the defeat leaves play running";
  hud->FireNuclearBomb();
  EXPECT_EQ(hud->NuclearBombAmountText->text, c.label);
  EXPECT_EQ(world.prefs.hasKey("_NuclearBombAmount"), c.stored >= 0);
  if (c.stored >= 0) {
    EXPECT_EQ(world.prefs.getInt("_NuclearBombAmount"), c.stored);
  }
  ASSERT_EQ(bomb() != nullptr, c.leaves);
  if (c.leaves) {
    EXPECT_EQ(bomb()->object().position(), ship().FirePosT->position());
    EXPECT_FALSE(bomb()->AdvBossT) << "no boss at sea";
  }
}

// The last row shows the order: the stock drops from 3 to 2 and is stored, yet no bomb appears
// because the ship is sunk.
INSTANTIATE_TEST_SUITE_P(Cases, Control,
                         ::testing::Values(ControlCase{"Empty", 0, false, "x0", -1, false},
                                           ControlCase{"Three", 3, false, "x2", 2, true},
                                           ControlCase{"AfterADefeat", 3, true, "x2", 2, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Bomb, WithoutABossItFallsAndGoesOffAtTheFirstTestBelowTheBlastDepth) {
  // Three hulls reach into the circle of radius 10 (the third by its bow only), a fourth lies
  // wholly outside it, and a fifth is sinking already.
  game::Submarines* near[] = {&launch("Submarine3", {-6, -3, 0}, 1100),
                              &launch("Submarine0", {5, -5, 0}, 1100),
                              &launch("Submarine0", {10.5f, -1.4f, 0}, 1100)};
  // Same template and depth as the third hull, but 1 further out, so the edge of the circle must
  // fall between the two.
  game::Submarines& far = launch("Submarine0", {11.5f, -1.4f, 0}, 1100);
  game::Submarines& sinking = launch("Submarine0", {-3, -5, 0}, -5);
  auto* group = hud->EnemysParentT->getComponent<game::EnemysParent>();
  world.frames(1);
  hud->FireNuclearBomb();
  // The bomb's depth after each frame; it starts in the next one, and tests every 0.2 s.
  std::vector<float> depth;
  while (roots("NukeBlast").empty() && depth.size() < 300) {
    world.frames(1);
    depth.push_back(bomb()->object().position().y);
  }
  ASSERT_EQ(roots("NukeBlast").size(), 1u);
  // Index 0 is the frame in which the bomb starts, so its tests fall on indices 12, 24, 36 and so
  // on.
  const std::size_t blast = depth.size() - 1;
  EXPECT_EQ(blast % 12, 0u) << "at a test, 12 frames of 1/60 s apart";
  EXPECT_LT(depth[blast], -0.61f);
  // The index is unsigned: below 12, the subtraction in the next check would wrap round.
  ASSERT_GE(blast, 12u);
  EXPECT_GE(depth[blast - 12], -0.61f) << "the previous test found it higher";
  EXPECT_LT(depth[blast - 1], -0.61f) << "below the depth before the test came";
  EXPECT_NEAR(roots("NukeBlast")[0]->position().y, depth[blast], 1e-5f);
  EXPECT_FALSE(bomb()->object().getComponent<engine::SpriteRenderer>()->enabled());
  for (game::Submarines* sub : near) EXPECT_EQ(sub->HP, 1100);
  play(0.2);
  for (game::Submarines* sub : near) EXPECT_EQ(sub->HP, 1100) << "not before 0.25 s";
  // 12 and then 4 more frames make 16, about 0.267 s after the blast, just past the 15 frames that
  // 0.25 s takes.
  play(0.06);
  // The blast takes 1000 hull points; starting at 1100 lets the hulls survive, so the exact amount
  // shows.
  for (game::Submarines* sub : near) EXPECT_EQ(sub->HP, 100);
  EXPECT_EQ(far.HP, 1100);
  EXPECT_EQ(sinking.HP, -5);
  EXPECT_EQ(group->deathCount, 0);
  EXPECT_EQ(ship().HP, 1000) << "the battleship within 10 is spared";
  const std::vector<engine::GameObject*> underwater = roots("UnderwaterExplosion");
  EXPECT_EQ(underwater.size(), 4u) << "at each submarine caught, the sinking one too";
  world.frames(1);
  EXPECT_EQ(bomb(), nullptr) << "the bomb goes with its blast";
}

TEST_F(Bomb, WithABossAtSeaItHomesOnTheBossAndGoesOffOnArrival) {
  game::Submarines& boss = launch("SubmarineBoss0", {6, -4, 0}, 1500);
  // This frame lets the ship pick up the boss as its AdvBossT, which the bomb takes over at
  // launch.
  world.frames(1);
  ASSERT_EQ(ship().AdvBossT, boss.object().ref());
  hud->FireNuclearBomb();
  ASSERT_EQ(bomb()->AdvBossT, boss.object().ref());
  play(0.45);
  EXPECT_FLOAT_EQ(bomb()->object().position().x, ship().FirePosT->position().x)
      << "half a second under its own physics";
  const engine::Vec3 at = untilTheBlast();
  ASSERT_EQ(roots("NukeBlast").size(), 1u);
  const engine::Vec3 blast = roots("NukeBlast")[0]->position();
  const engine::Vec3 target = boss.object().position();
  EXPECT_LT(std::hypot(blast.x - target.x, blast.y - target.y), 1);
  // One frame earlier the bomb was still more than 1 away, so it went off on first coming within 1
  // of the boss.
  EXPECT_GT(std::hypot(at.x - target.x, at.y - target.y), 1) << "it went off at its arrival";
  EXPECT_EQ(bomb()->object().position().z, 0);
  play(0.27);
  EXPECT_EQ(boss.HP, 500);
}

TEST_F(Bomb, ABossGoneWhileItHomesLeavesItToGoOffWhereItIs) {
  game::Submarines& boss = launch("SubmarineBoss0", {7, -5, 0}, 1500);
  world.frames(1);
  hud->FireNuclearBomb();
  // Past the half second of free fall, so the bomb is already homing when the boss disappears.
  play(0.6);
  world.scene().destroy(boss.object().ref());
  const engine::Vec3 at = untilTheBlast(0.2);
  ASSERT_EQ(roots("NukeBlast").size(), 1u);
  // At most 0.3 from its place a frame before: the blast neither waits nor jumps to the lost
  // target.
  EXPECT_LT(std::hypot(roots("NukeBlast")[0]->position().x - at.x,
                       roots("NukeBlast")[0]->position().y - at.y),
            0.3f);
  EXPECT_GT(std::hypot(at.x - 7, at.y + 5), 3) << "far from where the boss was";
}

TEST_F(Bomb, AFallingBombHoldsItsGravityWhilePlayStandsAndIgnoresABossThatComesLater) {
  hud->FireNuclearBomb();
  game::NuclearBomb& falling = *bomb();
  world.frames(1);  // it starts: its tests come 12, 24, 36 frames on
  launch("SubmarineBoss0", {6, -4, 0}, 1500);
  world.frames(6);
  // The flag drops 6 frames after the start, midway between tests; the gravity reacts at frame 12.
  // Raised again there, it takes effect at frame 24, so 11 frames later the gravity is still 0.
  CanvaScr::isRuning = false;
  world.frames(6);
  EXPECT_FLOAT_EQ(falling.rig->gravityScale, 0) << "switched off at the next test";
  CanvaScr::isRuning = true;
  world.frames(11);
  EXPECT_FLOAT_EQ(falling.rig->gravityScale, 0);
  world.frames(1);
  EXPECT_FLOAT_EQ(falling.rig->gravityScale, 1) << "on again at the first test after";
  EXPECT_TRUE(roots("NukeBlast").empty()) << "still above the blast depth";
  untilTheBlast();
  EXPECT_FALSE(falling.AdvBossT);
  EXPECT_LT(roots("NukeBlast")[0]->position().y, -0.61f) << "it fell, it did not home";
}

}  // namespace
