// The battleship's helm and guns on a ship built from a small template: the volley cadence and
// the burst reset, helm precedence and the edge flags, the volley layout, the level reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/sprite.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InvisiblEvent.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using testing_support::TestWorld;

// Copies a ship from a template assembled in code, then drives it by calling its helm and firing
// methods directly and stepping frames. The asset root is there for the animation clip the
// template names. The tests share two helpers: one builds the ship with a chosen number of fire
// positions and charge templates, the other collects the dropped charges, by which a volley is
// recognised. Timing hangs on the simulated clock, so a test runs at least one frame before its
// first request: at time 0 the clock would not yet be past nextFire.
engine::RuntimeOptions withAssets() {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS};
  return options;
}

// A ship copied from a template with `positions` fire positions (x = -1, 0, 1, ...) and
// `templates` charge templates, which are plain objects named "Charge0", "Charge1", ...
class ShipTest : public testing_support::GameTest {
 protected:
  // Returns the component of the spawned copy, not of the template. FirePosT is set in every case,
  // while zero positions leave FirePosTs empty, which is the case where the ship falls back to
  // FirePosT.
  game::Battleship& build(int positions, int templates) {
    engine::Scene& scene = world.scene();
    engine::GameObject& original = scene.createObject("Ship", true);
    original.addComponent<engine::SpriteRenderer>();  // what the clip's colour track tints
    original.addComponent<engine::AnimationPlayer>().clip = "anim/battleship.json";
    auto& gun = original.addComponent<game::Battleship>();
    auto child = [&](const std::string& name, engine::Vec3 at) {
      engine::GameObject& node = scene.createObject(name, true);
      node.setParent(&original, false);
      node.setLocalPosition(at);
      return node.ref();
    };
    gun.FirePosT = child("FirePos", {0, -0.4f, 0});
    for (int i = 0; i < positions; ++i)
      gun.FirePosTs.push_back(
          child("Gun" + std::to_string(i), {static_cast<float>(i - 1), -0.4f, 0}));
    for (int i = 0; i < templates; ++i)
      gun.OilDrumPreTs.push_back(scene.createObject("Charge" + std::to_string(i), true).ref());
    // One marker per side, told apart by isRight. Their names let a test look them up on the copy.
    for (const char* side : {"EdgeLeft", "EdgeRight"}) {
      engine::GameObject& marker = scene.createObject(side, true);
      marker.setParent(&original, false);
      marker.addComponent<game::InvisiblEvent>().isRight = std::string(side) == "EdgeRight";
    }
    return *scene.instantiate(original, {0, 0.3f, 0}, {}).getComponent<game::Battleship>();
  }

  /// The charges at the top level, in spawn order.
  std::vector<engine::GameObject*> charges() {
    // Copies keep the name of their template, so the prefix finds each charge and the full name
    // tells which template was drawn. The templates themselves are not among the roots, so the
    // list is empty before the first volley.
    std::vector<engine::GameObject*> found;
    for (engine::GameObject* root : world.scene().roots())
      if (root->name().starts_with("Charge")) found.push_back(root);
    return found;
  }

  TestWorld world{withAssets()};
};

struct CadenceCase {
  const char* name;
  std::vector<double> requests;  // seconds after the first request
  std::vector<double> volleys;   // when volleys leave
  float nextCount;               // after the last volley
  friend void PrintTo(const CadenceCase& c, std::ostream* os) { *os << c.name; }
};

class VolleyCadence : public ShipTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(VolleyCadence, RequestsDuringTheIntervalNeitherFireNorPostponeTheBurstReset) {
  const CadenceCase c = GetParam();
  game::Battleship& ship = build(0, 1);
  world.frames(6);  // the clock must be past nextFire's 0
  const double t0 = world.runtime.clock().timeExact();
  std::vector<double> volleys;
  std::size_t next = 0;
  while (next < c.requests.size()) {
    const double t = world.runtime.clock().timeExact() - t0;
    // Half a frame of tolerance serves each request on the frame nearest to it. A request at 0.24
    // s goes out on frame 14, at 0.233 s, and not on frame 15, at 0.25 s.
    if (t + 1.0 / 120 >= c.requests[next]) {
      // A refused request is told from a volley only by the charge count, so it is taken right
      // before and after the call.
      const std::size_t before = charges().size();
      ship.Fireing();
      if (charges().size() > before) volleys.push_back(t);
      ++next;
    }
    world.frames(1);
  }
  ASSERT_EQ(volleys.size(), c.volleys.size());
  for (std::size_t i = 0; i < volleys.size(); ++i)
    EXPECT_NEAR(volleys[i], c.volleys[i], 1.0 / 120) << "volley " << i;
  EXPECT_FLOAT_EQ(ship.nextCount, c.nextCount);
  // The long interval after a third volley must not stick: in the last case the fourth volley has
  // already brought the short one back.
  EXPECT_FLOAT_EQ(ship.FireIntervalTmp, ship.FireIntervalA);
}

// nextCount is one more than the volleys of the current burst. Two volleys one second apart give
// 3, but after a gap of two seconds the count has gone back to 1 and the new volley makes it 2. In
// the last case 0.72 and 1.5 fall into the long interval and are refused; the volley at 1.8 comes
// 1.32 s after the third, still within the burst, hence 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolleyCadence,
    ::testing::Values(CadenceCase{"SameBurst", {0, 0.1, 0.2, 1.0}, {0, 1.0}, 3},
                      CadenceCase{"NewBurstAfterTheReset", {0, 2.0}, {0, 2.0}, 2},
                      CadenceCase{"ThirdVolleyWaitsLong",
                                  {0, 0.24, 0.48, 0.72, 1.5, 1.8},
                                  {0, 0.24, 0.48, 1.8},
                                  5}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Asks on every frame for eight seconds, so each gap shows the interval itself and not the timing
// of the requests.
TEST_F(ShipTest, SteadyFireLeavesShortShortLongGapsAndNeverEndsItsBurst) {
  game::Battleship& ship = build(0, 1);
  world.frames(1);
  std::vector<double> volleys;
  for (int frame = 0; frame < 60 * 8; ++frame) {
    const std::size_t before = charges().size();
    ship.Fireing();
    if (charges().size() > before) volleys.push_back(world.runtime.clock().timeExact());
    world.frames(1);
  }
  ASSERT_GE(volleys.size(), 10u);
  for (std::size_t i = 1; i < volleys.size(); ++i) {
    // Gaps 1 and 2 are short and gap 3 is long, then the pattern repeats.
    const double interval = i % 3 == 0 ? ship.FireIntervalB : ship.FireIntervalA;
    // Each volley leaves on the first frame after its interval has passed.
    EXPECT_GT(volleys[i] - volleys[i - 1], interval) << "gap " << i;
    EXPECT_LE(volleys[i] - volleys[i - 1], interval + 1.0 / 60 + 1e-6) << "gap " << i;
  }
  // The count runs on through the long gaps: ten volleys would leave it at 11. Any reset on the
  // way would make it smaller.
  EXPECT_FLOAT_EQ(ship.nextCount, static_cast<float>(volleys.size() + 1));
}

TEST_F(ShipTest, ARequestExactlyAtNextFireIsRefusedAndOneJustAfterFires) {
  game::Battleship& ship = build(0, 1);
  world.frames(1);
  // Puts the limit at the current time, so the first request meets equality and is refused; one
  // frame later the clock is past it.
  ship.nextFire = world.runtime.clock().time();
  ship.Fireing();
  EXPECT_TRUE(charges().empty());
  world.frames(1);
  ship.Fireing();
  EXPECT_EQ(charges().size(), 1u);
}

// The 200 frames would be over three seconds at normal speed, far more than the reset needs, yet
// the count stays at 2. Back at scale 1, 90 frames or 1.5 s are enough to end the burst.
TEST_F(ShipTest, AtTimeScaleZeroNothingSailsNothingFiresAndTheResetWaits) {
  game::Battleship& ship = build(0, 1);
  world.frames(1);
  ship.Fireing();
  ship.OnArrDisRight(true);
  world.runtime.clock().setTimeScale(0);
  const engine::Vec3 at = ship.object().position();
  world.frames(200);
  ship.Fireing();
  EXPECT_EQ(ship.object().position(), at);
  EXPECT_EQ(charges().size(), 1u);
  EXPECT_FLOAT_EQ(ship.nextCount, 2) << "the burst reset waits with the clock";
  world.runtime.clock().setTimeScale(1);
  world.frames(90);
  EXPECT_FLOAT_EQ(ship.nextCount, 1);
}

// The first six values are set on the ship before it runs; the last three are what 30 frames must
// produce.
struct HelmCase {
  const char* name;
  bool right, left;
  bool rightInView, leftInView;
  bool hitPause;
  int hp;
  int direction;  // -1, 0 or +1 world x
  bool rightAfter, leftAfter;
  friend void PrintTo(const HelmCase& c, std::ostream* os) { *os << c.name; }
};

class Helm : public ShipTest, public ::testing::WithParamInterface<HelmCase> {};

TEST_P(Helm, RightTakesPrecedenceAndABlockedEdgeOpensTheOtherOne) {
  const HelmCase c = GetParam();
  game::Battleship& ship = build(0, 1);
  ship.OnArrDisRight(c.right);
  ship.OnArrDisLeft(c.left);
  ship.isRightInvisible = c.rightInView;
  ship.isLeftInvisible = c.leftInView;
  ship.isHitPause = c.hitPause;
  ship.HP = c.hp;
  const float x0 = ship.object().position().x;
  world.frames(30);
  // 30 frames are half a second, hence half of moveSpeed, signed by the expected direction.
  EXPECT_NEAR(ship.object().position().x - x0,
              static_cast<float>(c.direction) * ship.moveSpeed * 0.5f, 1e-4f);
  EXPECT_EQ(ship.isRightInvisible, c.rightAfter);
  EXPECT_EQ(ship.isLeftInvisible, c.leftAfter);
}

// Steering into a blocked edge moves nothing but sets the flag of the opposite side, so a ship
// with both sides blocked can still get away. Right wins even when it is blocked: with both keys
// held the ship stays put instead of going left. A hit pause or zero hit points stop the flag
// change too, so both flags stay false there.
INSTANTIATE_TEST_SUITE_P(
    Cases, Helm,
    ::testing::Values(
        HelmCase{"BothHeldRightOpen", true, true, true, true, false, 1000, 1, true, true},
        HelmCase{"BothHeldRightBlocked", true, true, false, false, false, 1000, 0, false, true},
        HelmCase{"RightHeldBothBlocked", true, false, false, false, false, 1000, 0, false, true},
        HelmCase{"LeftHeldBothBlocked", false, true, false, false, false, 1000, 0, true, false},
        HelmCase{"LeftHeld", false, true, true, true, false, 1000, -1, true, true},
        HelmCase{"HitPause", true, false, false, false, true, 1000, 0, false, false},
        HelmCase{"Sunk", true, false, false, false, false, 0, 0, false, false},
        HelmCase{"NothingHeld", false, false, true, true, false, 1000, 0, true, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Calls the visibility callbacks by hand, so no camera is involved. A flag turns false when its
// marker leaves the view and true when it returns, and each step also checks that the other side
// kept its value.
TEST_F(ShipTest, EdgeMarkersOpenAndCloseTheirOwnSide) {
  game::Battleship& ship = build(0, 1);
  engine::GameObject& ownObject = ship.object();
  auto* right = ownObject.findChild("EdgeRight")->getComponent<game::InvisiblEvent>();
  auto* left = ownObject.findChild("EdgeLeft")->getComponent<game::InvisiblEvent>();
  right->onBecameInvisible();
  EXPECT_FALSE(ship.isRightInvisible);
  EXPECT_TRUE(ship.isLeftInvisible);
  left->onBecameInvisible();
  EXPECT_FALSE(ship.isLeftInvisible);
  right->onBecameVisible();
  EXPECT_TRUE(ship.isRightInvisible);
  EXPECT_FALSE(ship.isLeftInvisible);
}

TEST_F(ShipTest, WithoutFirePositionsEachVolleyIsOneChargeOfTheFirstTemplateAtFirePosT) {
  game::Battleship& ship = build(0, 2);
  // Without fire positions both counts stay 0, even though two charge templates are set.
  EXPECT_EQ(ship.FirePosL, 0);
  EXPECT_EQ(ship.OilDrumPreL, 0);
  for (int volley = 0; volley < 6; ++volley) {
    // 1.5 s outlasts both firing intervals, so each of the six requests gives a volley.
    world.frames(90);
    ship.Fireing();
  }
  const std::vector<engine::GameObject*> spawned = charges();
  ASSERT_EQ(spawned.size(), 6u);
  for (engine::GameObject* charge : spawned) {
    EXPECT_EQ(charge->name(), "Charge0");
    // Still holds many frames after the drop, because the charge templates are plain objects with
    // nothing to move them and the ship is not steered.
    EXPECT_EQ(charge->position(), ship.FirePosT->position());
  }
}

TEST_F(ShipTest, EveryFirePositionDropsAChargeOfATemplateDrawnForItAlone) {
  game::Battleship& ship = build(3, 2);
  EXPECT_EQ(ship.FirePosL, 3);
  EXPECT_EQ(ship.OilDrumPreL, 2);
  constexpr int kVolleys = 20;
  for (int volley = 0; volley < kVolleys; ++volley) {
    world.frames(90);
    ship.Fireing();
  }
  const std::vector<engine::GameObject*> spawned = charges();
  ASSERT_EQ(spawned.size(), 3u * kVolleys);
  int mixed = 0, second = 0;
  for (std::size_t v = 0; v < kVolleys; ++v) {
    for (std::size_t i = 0; i < 3; ++i) {
      // Spawn order runs through the positions volley by volley: charge 7 is volley 2, position 1.
      engine::GameObject* charge = spawned[3 * v + i];
      EXPECT_EQ(charge->position(), ship.FirePosTs[i]->position());
      EXPECT_EQ(charge->eulerAngles(), (engine::Vec3{0, 0, 0}));
      second += charge->name() == "Charge1";
    }
    // Counts volleys in which the second or third charge differs from the first. One template
    // drawn for the whole volley would leave this at 0.
    mixed += spawned[3 * v]->name() != spawned[3 * v + 1]->name() ||
             spawned[3 * v]->name() != spawned[3 * v + 2]->name();
  }
  // An even draw gives about 30 of the 60 charges; the wide bounds allow for chance but rule out a
  // template that is hardly ever picked.
  EXPECT_GT(second, 10);
  EXPECT_LT(second, 50);
  EXPECT_GT(mixed, 0) << "a volley may mix the templates";
}

TEST_F(ShipTest, StartLevelRaisesASunkShipWithAFullBar) {
  game::Battleship& ship = build(0, 1);
  engine::GameObject& hud = world.scene().createObject("Hud");
  hud.setActive(false);  // only its bar is needed, not a running controller
  auto& controller = hud.addComponent<game::CanvaScr>();
  controller.HPBarImageT = world.scene().createObject("Bar").ref();
  // An empty bar, no hit points, both sides blocked and the left key held: each is a leftover that
  // StartLevel has to clear, and each is checked after the call.
  controller.HPBarImageT->setLocalScale({0, 1, 1});
  ship.canScr = &controller;
  ship.HP = 0;
  ship.isRightInvisible = ship.isLeftInvisible = false;
  ship.isDisLeft = true;
  ship.StartLevel();
  EXPECT_EQ(ship.HP, ship.IniHP);
  EXPECT_EQ(controller.HPBarImageT->localScale(), (engine::Vec3{1, 1, 1}));
  EXPECT_EQ(ship.object().getComponent<engine::AnimationPlayer>()->currentState(), "New State");
  EXPECT_TRUE(ship.isRightInvisible && ship.isLeftInvisible);
  EXPECT_FALSE(ship.isDisLeft);
  // Moves the clock past nextFire, then shows that the restored ship really sails and fires,
  // beyond having the right field values.
  world.frames(1);
  ship.OnArrDisRight(true);
  ship.Fireing();
  const float x0 = ship.object().position().x;
  world.frames(1);
  EXPECT_GT(ship.object().position().x, x0);
  EXPECT_EQ(charges().size(), 1u);
}

}  // namespace
