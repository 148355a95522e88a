// The game scene's bodies, layers and view working together: what touches what, what the camera
// sees, and how wrecks sink.
#include <gtest/gtest.h>

#include <string>

#include "engine/object.h"
#include "engine/scene_data.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game/OilDrum.h"
#include "game/Submarines.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// Plays on the real game scene with the enemy waves switched off, so the submarines at sea are
// those a test launches.
class Sea : public testing_support::GameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    group = world.scene().findByPath("Enemys");
    // No wave: only what a test puts to sea.
    hud->insEnemys->object().setActive(false);
    for (engine::GameObject* sub : group->children()) world.scene().destroy(sub->ref());
    // Lets the removals take effect before the test body starts.
    world.frames(1);
  }
  game::Submarines& launch(const char* templateName, engine::Vec3 at) {
    const engine::GameObject* original = world.scene().findTemplate(templateName);
    // The copy goes under the "Enemys" group, whose EnemysParent keeps the count of sunken
    // submarines.
    return *world.scene().instantiate(*original, at, {}, group).getComponent<game::Submarines>();
  }
  int countRoots(const std::string& name) {
    int n = 0;
    // The comparison adds 1 or 0. Only top-level objects are counted, not children such as
    // launched submarines.
    for (engine::GameObject* root : world.scene().roots()) n += root->name() == name;
    return n;
  }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
  engine::GameObject* group = nullptr;
};

TEST_F(Sea, TheShipStopsNearEitherEdgeOfTheViewAndCanTurnBack) {
  game::Battleship& ship = *hud->batScr.get();
  hud->OnArrDisRight(true);
  // Six seconds are enough to reach the edge, so the position read next is where the ship was
  // stopped.
  world.frames(60 * 6);
  const float right = ship.object().position().x;
  EXPECT_GT(right, 6.5f);
  EXPECT_LT(right, 8.0f);
  // The flag of a side reads false while the ship stands at that edge, and true again once it has
  // left it, as the last check shows for the right side.
  EXPECT_FALSE(ship.isRightInvisible);
  hud->OnArrDisRight(false);
  hud->OnArrDisLeft(true);
  world.frames(60 * 10);
  // The left stop has to mirror the right one, which is why the measured position is compared and
  // no fixed number.
  EXPECT_NEAR(ship.object().position().x, -right, 0.1f);
  EXPECT_FALSE(ship.isLeftInvisible);
  EXPECT_TRUE(ship.isRightInvisible);
}

TEST_F(Sea, ASubmarineUnderTheShipSeesItFiresOnceAndLosesItsSight) {
  game::Submarines& sub = launch("Submarine0", {0, -3, 0});
  // Without speed the submarine stays under the ship while its sight makes contact.
  sub.speed = 0;
  world.frames(3);
  EXPECT_GT(sub.nextFire, 0);
  EXPECT_EQ(sub.object().findChild("Sight"), nullptr);
}

TEST_F(Sea, ChargesSinkOntoASubmarineBelowOrTheSeabedAndGoOff) {
  game::Submarines& below = launch("Submarine0", {0.7f, -3, 0});
  below.speed = 0;
  // Enough hull to survive the volley, so the damage can be read off: 1000 less one charge of 100
  // is 900.
  below.HP = 1000;
  hud->Fireing();
  EXPECT_EQ(countRoots("OilDrum0"), 2);
  // Time for both charges to land, yet short enough that their explosions are still there to
  // count.
  world.frames(60 * 3);
  EXPECT_EQ(countRoots("OilDrum0"), 0) << "every charge met something";
  EXPECT_EQ(below.HP, 900) << "one charge of the volley fell on it";
  EXPECT_EQ(countRoots("Explosion"), 2) << "the other one went off on the seabed";
}

TEST_F(Sea, ABossWreckSinksWhileASmallWreckKeepsItsDepth) {
  game::Submarines& boss = launch("SubmarineBoss0", {4, -4, 0});
  game::Submarines& small = launch("Submarine0", {-4, -3, 0});
  boss.speed = small.speed = 0;
  world.frames(60);
  EXPECT_FLOAT_EQ(boss.object().position().y, -4) << "held by its locks against gravity";
  // 1 << 20 is 1048576 points of damage, meant to sink either hull with one hit.
  boss.hurt(1 << 20);
  small.hurt(1 << 20);
  world.frames(60);
  EXPECT_LT(boss.object().position().y, -5);
  EXPECT_FLOAT_EQ(small.object().position().y, -3);
}

TEST_F(Sea, ASubmarineThatSailsOutOfTheViewIsRemovedUncounted) {
  // Starts beyond the left edge. Being outside the view before it has ever been seen must not
  // remove it, so the first check comes after 8 s and the removal is expected only later.
  game::Submarines& sub = launch("Submarine0", {-11, -5, 0});
  engine::ObjectRef ref = sub.object().ref();
  world.frames(60 * 8);
  EXPECT_TRUE(ref) << "it came into view and is crossing";
  world.frames(60 * 20);
  EXPECT_FALSE(ref);
  EXPECT_EQ(group->getComponent<game::EnemysParent>()->deathCount, 0);
}

}  // namespace
