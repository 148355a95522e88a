// The autopilot on the game scene with no wave at sea: it steers clear of a torpedo rising under
// the hull, sails under a pickup to collect it, and bombs a boss once it is in view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/object.h"
#include "engine/scene_data.h"
#include "game/Autopilot.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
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

// Lets the autopilot play the real game scene through the runtime's input handlers, with nothing
// at sea but what a test puts there. SetUp starts the scene, switches the enemy spawner off and
// only then destroys the submarines already present, so no new ones replace them. Each test then
// places one object near the ship, runs a fixed span of frames and judges the pilot by the ship's
// hit points, its position or the bomb stock.
class Pilot : public testing_support::GameTest {
 protected:
  void SetUp() override {
    world.runtime.addInputHandler(game::Autopilot(1));
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    hud->insEnemys->object().setActive(false);
    for (engine::GameObject* sub : hud->EnemysParentT->children())
      world.scene().destroy(sub->ref());
    world.frames(1);
  }
  // Spawns a copy of a named template at the given position. With no parent it goes to the top
  // level; the boss is put under EnemysParentT, the node that SetUp emptied.
  engine::GameObject& copy(const char* templateName, engine::Vec3 at,
                           engine::GameObject* parent = nullptr) {
    return world.scene().instantiate(*world.scene().findTemplate(templateName), at, {}, parent);
  }
  game::Battleship& ship() { return *hud->batScr.get(); }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

struct DodgeCase {
  const char* name;
  const char* weapon;
  // Positive downwards: 3.5 places the weapon at y = -3.5.
  float below;  // how far under the ship it starts
  friend void PrintTo(const DodgeCase& c, std::ostream* os) { *os << c.name; }
};

class Dodge : public Pilot, public ::testing::WithParamInterface<DodgeCase> {};

// Unchanged hit points alone would also fit a weapon that missed a ship at rest, so the ship must
// have moved more than one unit as well.
TEST_P(Dodge, SailsClearOfAWeaponRisingUnderTheHull) {
  const float x = ship().object().position().x;
  copy(GetParam().weapon, {x + 0.3f, -GetParam().below, 0});
  world.frames(60 * 8);
  EXPECT_EQ(ship().HP, ship().IniHP);
  EXPECT_GT(std::fabs(ship().object().position().x - x), 1) << "it moved aside";
}

INSTANTIATE_TEST_SUITE_P(Cases, Dodge,
                         ::testing::Values(DodgeCase{"Torpedo", "Torpedo1", 3.5f},
                                           DodgeCase{"Mine", "Mine", 4}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The pickup starts four units to the right, so the stock can rise only if the ship sails there
// within the 12 seconds.
TEST_F(Pilot, SailsUnderAPickupToCollectIt) {
  copy("Buff2", {ship().object().position().x + 4, -4, 0});
  const int stock = hud->NuclearBombAmount;
  world.frames(60 * 12);
  EXPECT_EQ(hud->NuclearBombAmount, stock + 1);
}

TEST_F(Pilot, BombsABossOnceItIsInView) {
  auto& boss = *copy("SubmarineBoss0", {12.5f, -4.5f, 0}, hud->EnemysParentT.get())
                    .getComponent<game::Submarines>();
  const int startHP = boss.HP;
  // At x = 12.5 the boss is out of view and the stock has to stay at its initial 3. Moved to x = 7
  // it must draw one bomb within two frames. Half a second later the stock is still 2, and three
  // more seconds give the blast time to reach the boss.
  world.frames(2);
  EXPECT_EQ(hud->NuclearBombAmount, 3) << "not while it is out of view";
  boss.object().setPosition({7, -4.5f, 0});
  world.frames(2);
  EXPECT_EQ(hud->NuclearBombAmount, 2);
  world.frames(30);
  EXPECT_EQ(hud->NuclearBombAmount, 2) << "one bomb at a time";
  world.frames(60 * 3);
  EXPECT_LE(boss.HP, startHP - 1000) << "the blast hit it";
}

}  // namespace
