// Submarines, their sight and hull, and the depth charge, on objects built from small templates:
// cruising by frame rate, damage and sinking, volleys, the pickup drop, contacts of a charge.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/CollRay.h"
#include "game/EnemysParent.h"
#include "game/OilDrum.h"
#include "game/SubmarineInvisible.h"
#include "game/Submarines.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using testing_support::TestWorld;

// Only the source assets are needed, for the animation clip that the submarine template names.
engine::RuntimeOptions withAssets() {
  engine::RuntimeOptions options;
  options.assetRoots = {IRONWAKE_SOURCE_ASSETS};
  return options;
}

// Builds a small world by hand: a group with the kill counter, a parent for crew texts, and
// templates for the text, the pickups and the torpedo. Templates do not show up among the scene's
// roots, so a root named "Torpedo" is a launched one.
class SubmarineTest : public testing_support::GameTest {
 protected:
  void SetUp() override {
    engine::Scene& scene = world.scene();
    texts = &scene.createObject("Texts");
    // The depth of -1 differs from the submarines' 0, which lets a test see that a crew text takes
    // its depth from this parent.
    texts->setPosition({0, 0, -1});
    group = &scene.createObject("Enemys");
    enemies = &group->addComponent<game::EnemysParent>();
    // 1 << 30 is far above the 8000 sinkings of the largest test here.
    enemies->TargetKill = 1 << 30;  // no boss phase here
    enemies->CanvasSceneRecT = texts->ref();

    crewText = &scene.createObject("CrewText", true);
    // A colour unlike the red of large crews, so that an unchanged label can be told from a
    // recoloured one.
    child(*crewText, "Text").addComponent<engine::TextLabel>().color = {0.2f, 0.4f, 0.6f, 1};
    for (int i = 0; i < 4; ++i)
      pickups.push_back(scene.createObject("Pickup" + std::to_string(i), true).ref());
    torpedo = &scene.createObject("Torpedo", true);
  }

  // Children are created as templates too, since they become part of an original that is copied
  // later.
  engine::GameObject& child(engine::GameObject& parent, const std::string& name) {
    engine::GameObject& node = world.scene().createObject(name, true);
    node.setParent(&parent, false);
    return node;
  }

  /// A submarine under the group at (0, -3) with `firePoints` fire points turned 30 degrees.
  game::Submarines& make(int firePoints = 1, int manned = 2, int hp = 100, float speed = 2) {
    // Builds a new template on each call. A test that needs many equal submarines calls
    // submarineTemplate once and passes the result to launch.
    return launch(submarineTemplate(firePoints, manned, hp, speed));
  }
  game::Submarines& launch(const engine::GameObject& original) {
    return *world.scene()
                .instantiate(original, {0, -3, 0}, {}, group)
                .getComponent<game::Submarines>();
  }
  // Gives the submarine the parts its code works with: a locked body, an animation player, a hull
  // that reports leaving the view, a sight and the fire points.
  engine::GameObject& submarineTemplate(int firePoints, int manned, int hp, float speed) {
    engine::GameObject& original = world.scene().createObject("Submarine", true);
    original.setTag("Respawn");
    // Fully locked at first, so the sinking tests can tell whether going down released the locks.
    original.addComponent<engine::Rigidbody2D>().constraints = engine::constraints::FreezeAll;
    original.addComponent<engine::AnimationPlayer>().clip = "anim/submarine.json";
    auto& sub = original.addComponent<game::Submarines>();
    sub.HP = hp;
    sub.Manned = manned;
    sub.speed = speed;
    sub.torpedoPreT = torpedo->ref();
    sub.MannedTextRecT = crewText->ref();
    sub.buffTs = pickups;
    engine::GameObject& hull = child(original, "Hull");
    hull.addComponent<engine::SpriteRenderer>();
    hull.addComponent<game::SubmarineInvisible>();
    child(original, "Sight").addComponent<game::CollRay>();
    for (int i = 0; i < firePoints; ++i) {
      engine::GameObject& point = child(original, "FirePoint" + std::to_string(i));
      // Fire points sit 0.5 apart: three of them are at x 0, 0.5 and 1. The common 30 degree turn
      // shows in the angle of a launched torpedo.
      point.setLocalPosition({static_cast<float>(i) * 0.5f, 0.3f, 0});
      point.setLocalEulerAngles({0, 0, 30});
      sub.firePoss.push_back(point.ref());
    }
    return original;
  }

  int countRoots(const std::string& name) {
    int n = 0;
    for (engine::GameObject* root : world.scene().roots()) n += root->name() == name;
    return n;
  }

  // Owns the objects that the pointers below refer to, and is built anew for each test.
  TestWorld world{withAssets()};
  engine::GameObject* texts = nullptr;
  engine::GameObject* group = nullptr;
  game::EnemysParent* enemies = nullptr;
  engine::GameObject* crewText = nullptr;
  engine::GameObject* torpedo = nullptr;
  std::vector<engine::ObjectRef> pickups;
};

// The share is the distance covered in one second divided by the speed field.
struct CruiseCase {
  double fps;
  bool running;
  float shareOfSpeedPerSecond;
  friend void PrintTo(const CruiseCase& c, std::ostream* os) {
    *os << c.fps << " fps" << (c.running ? "" : ", play standing");
  }
};

class Cruise : public SubmarineTest, public ::testing::WithParamInterface<CruiseCase> {};

// A step moves the submarine by speed times one frame time, but not every frame has a step. At 60
// fps every second frame steps: 30 steps of 2/60 make 1 unit per second, half the speed of 2. At
// 30 fps each frame steps and gives the full 2 units. At 120 fps every third one does, 40 steps of
// 2/120, or about 0.67.
TEST_P(Cruise, EachStepIsOneFramesTravelSoTheSpeedDependsOnTheFrameRate) {
  const CruiseCase c = GetParam();
  game::Submarines& sub = make(1, 2, 100, -2);
  game::CanvaScr::isRuning = c.running;
  // As many frames as the rate has per second, so one second passes in every case.
  world.frames(static_cast<int>(c.fps), c.fps);
  EXPECT_NEAR(sub.object().position().x, -2 * c.shareOfSpeedPerSecond, 1e-3f);
  EXPECT_EQ(sub.object().position().y, -3);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Cruise,
                         ::testing::Values(CruiseCase{60, true, 0.5f}, CruiseCase{30, true, 1.0f},
                                           CruiseCase{120, true, 1.0f / 3},
                                           CruiseCase{60, false, 0}));

// One hit and what it must cause. `red` is the colour of the crew text, and `locksReleased` tells
// whether the body may fall afterwards.
struct SinkCase {
  const char* name;
  int hp, damage, manned;
  bool sinks;
  bool red;
  bool locksReleased;
  friend void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }
};

class Sinking : public SubmarineTest, public ::testing::WithParamInterface<SinkCase> {};

// Follows one submarine from the hit to its removal. A hit that leaves hull points must only lower
// them and play the hit state, so that case returns early.
TEST_P(Sinking, IsReportedOnceWithItsCrewAndRemovedLater) {
  const SinkCase c = GetParam();
  game::Submarines& sub = make(1, c.manned, c.hp);
  // Lets the components start before the hit. The submarine cruises meanwhile, so its position is
  // read afterwards.
  world.frames(3);
  engine::ObjectRef ref = sub.object().ref();
  const engine::Vec3 at = sub.object().position();
  sub.hurt(c.damage);
  auto* player = sub.object().getComponent<engine::AnimationPlayer>();
  EXPECT_EQ(player->currentState(), c.sinks ? "SubDestroy" : "SubHit");
  EXPECT_EQ(enemies->deathCount, c.sinks ? 1 : 0);
  EXPECT_EQ(enemies->mannedCount, c.sinks ? c.manned : 0);
  // The mask looks at the lock bits alone, and a result of 0 means that all of them were released.
  EXPECT_EQ(sub.object().getComponent<engine::Rigidbody2D>()->constraints &
                engine::constraints::FreezeAll,
            c.locksReleased ? 0 : engine::constraints::FreezeAll);
  if (!c.sinks) {
    EXPECT_EQ(sub.HP, c.hp - c.damage);
    EXPECT_EQ(texts->childCount(), 0);
    return;
  }
  ASSERT_EQ(texts->childCount(), 1);
  engine::GameObject* text = texts->child(0);
  // The text appears where the submarine was hit, with the depth of its parent.
  EXPECT_EQ(text->position(), (engine::Vec3{at.x, at.y, -1}));
  auto* label = text->child(0)->getComponent<engine::TextLabel>();
  EXPECT_EQ(label->text, "+" + std::to_string(c.manned));
  // Eleven crew turn the text red, while ten still keep the template's colour.
  EXPECT_EQ(label->color,
            c.red ? (engine::Color{1, 0.145f, 0, 1}) : (engine::Color{0.2f, 0.4f, 0.6f, 1}));

  const int hpAfter = sub.HP;
  // Strikes the wreck again while it is still in the scene. Neither the hull points nor the kill
  // count may move.
  sub.hurt(c.damage);
  EXPECT_EQ(sub.HP, hpAfter) << "a sinking submarine takes no more damage";
  EXPECT_EQ(enemies->deathCount, 1) << "and is reported once";
  engine::ObjectRef textRef = text->ref();
  world.frames(60);
  EXPECT_FALSE(textRef) << "the crew text goes after 1 s";
  // At 1 s the text is gone but the wreck is not. The 30 frames that follow bring the time to 1.5
  // s.
  EXPECT_TRUE(ref);
  world.frames(30);
  EXPECT_FALSE(ref) << "the submarine goes 1.5 s after it began to sink";
}

// The cases sit on the limits: damage equal to the hull points already sinks, and a crew of ten is
// the largest that leaves the text colour and the locks alone.
INSTANTIATE_TEST_SUITE_P(Cases, Sinking,
                         ::testing::Values(SinkCase{"Damaged", 100, 60, 2, false, false, false},
                                           SinkCase{"ExactlyZero", 100, 100, 2, true, false, false},
                                           SinkCase{"CrewOfTen", 100, 500, 10, true, false, false},
                                           SinkCase{"CrewOfEleven", 100, 500, 11, true, true,
                                                    true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Lists when fire is ordered and when torpedoes must appear. A call without a launch was refused.
struct FireCase {
  const char* name;
  int firePoints;
  std::vector<double> calls;     // seconds after the first call
  std::vector<double> launches;  // seconds after the first call
  friend void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }
};

class Volleys : public SubmarineTest, public ::testing::WithParamInterface<FireCase> {};

// Orders fire at the listed times over two seconds and notes when new torpedoes turn up. That span
// covers the last order at 1.0 s and the last salvo launch at 0.4 s, and would also reveal a
// refused order that was carried out late.
TEST_P(Volleys, AreAtLeastASecondApartAndASalvoSpacesItsLaunches) {
  const FireCase c = GetParam();
  game::Submarines& sub = make(c.firePoints);
  // The submarine gets 0.1 s to start, and time counts from there.
  world.frames(6);
  const double t0 = world.runtime.clock().timeExact();
  std::vector<double> launches;
  std::size_t next = 0;
  for (int frame = 0; frame < 120; ++frame) {
    const double t = world.runtime.clock().timeExact() - t0;
    // Half a frame of slack makes the call on the frame nearest its time, even when the summed
    // clock falls just short of it.
    if (next < c.calls.size() && t + 1.0 / 120 >= c.calls[next]) {
      sub.Fireing();
      ++next;
    }
    // Each torpedo beyond those already noted gets the current time. The count runs after the
    // order and before the next frame, so an immediate launch is noted in the frame of its call.
    for (int n = countRoots("Torpedo"); n > static_cast<int>(launches.size()); --n)
      launches.push_back(t);
    world.frames(1);
  }
  ASSERT_EQ(launches.size(), c.launches.size());
  for (std::size_t i = 0; i < launches.size(); ++i)
    EXPECT_NEAR(launches[i], c.launches[i], 1.0 / 60) << "launch " << i;
  for (engine::GameObject* root : world.scene().roots())
    if (root->name() == "Torpedo") {
      // The plain torpedo template has no component that could move or turn it, so it still has
      // the angle it was launched with.
      EXPECT_FLOAT_EQ(root->eulerAngles().z, 30) << "launched along its fire point";
    }
}

// Three fire points launch 0.2 s apart. A second order after 0.5 s is dropped for good, one after
// a full second is obeyed, and without fire points an order does nothing.
INSTANTIATE_TEST_SUITE_P(Cases, Volleys,
                         ::testing::Values(FireCase{"OneFirePoint", 1, {0}, {0}},
                                           FireCase{"ThreeFirePoints", 3, {0}, {0, 0.2, 0.4}},
                                           FireCase{"HalfASecondApart", 1, {0, 0.5}, {0}},
                                           FireCase{"ASecondApart", 1, {0, 1.0}, {0, 1.0}},
                                           FireCase{"NoFirePoints", 0, {0}, {}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The flag is cleared before the first frame, so the submarine must still be at exactly 0 after
// half a second.
TEST_F(SubmarineTest, WhilePlayStandsItHoldsStillButStillFiresAndTakesDamage) {
  game::Submarines& sub = make();
  game::CanvaScr::isRuning = false;
  world.frames(30);
  sub.Fireing();
  sub.hurt(40);
  EXPECT_EQ(sub.object().position().x, 0);
  // No frame has run since the order, so a single fire point launches within the call itself.
  EXPECT_EQ(countRoots("Torpedo"), 1);
  EXPECT_EQ(sub.HP, 60);
}

// Sinks 8000 submarines from one shared template and counts the pickups left among the roots. No
// frame runs in between, so the drop has to happen inside hurt, and no submarine is removed along
// the way.
TEST_F(SubmarineTest, OneSinkingInEightDropsAPickupEvenlyAmongTheFirstFour) {
  constexpr int kSinkings = 8000;
  const engine::GameObject& original = submarineTemplate(0, 2, 100, 2);
  for (int i = 0; i < kSinkings; ++i) launch(original).hurt(1000);
  std::map<std::string, int> drops;
  int total = 0;
  for (engine::GameObject* root : world.scene().roots())
    if (root->name().starts_with("Pickup")) {
      ++drops[root->name()];
      ++total;
    }
  // Binomial spreads, at about four standard deviations.
  EXPECT_NEAR(total, kSinkings / 8, 120);
  ASSERT_EQ(drops.size(), 4u);
  // A quarter of about 1000 drops is 250 with a deviation near 14, hence 60.
  for (const auto& [name, n] : drops) EXPECT_NEAR(n, total / 4, 60) << name;
}

// Calls the contact handler by hand, so no physics step is needed. The collider belongs to an
// ordinary object, as the sight fires whatever it meets.
TEST_F(SubmarineTest, TheSightFiresAndIsRemovedAfterItsFirstContactUnlessToldToStay) {
  engine::BoxCollider2D& something =
      world.scene().createObject("Something").addComponent<engine::BoxCollider2D>();
  for (const bool isDes : {true, false}) {
    game::Submarines& sub = make();
    engine::GameObject* sight = sub.object().findChild("Sight");
    auto* ray = sight->getComponent<game::CollRay>();
    ray->isDes = isDes;
    // The torpedo of the first round is still in the scene during the second, so only the increase
    // counts.
    const int before = countRoots("Torpedo");
    ray->onTriggerEnter(something);
    // Removal takes effect with the frame, so the sight is looked up only after it.
    world.frames(1);
    EXPECT_EQ(countRoots("Torpedo"), before + 1);
    EXPECT_EQ(sub.object().findChild("Sight") != nullptr, !isDes);
  }
}

// The event arrives at the hull, a child, but the whole submarine has to go, without being counted
// as sunk.
TEST_F(SubmarineTest, ASubmarineThatLeavesTheViewIsRemovedUncounted) {
  game::Submarines& sub = make();
  engine::ObjectRef ref = sub.object().ref();
  sub.object().findChild("Hull")->getComponent<game::SubmarineInvisible>()->onBecameInvisible();
  world.frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(enemies->deathCount, 0);
}

// The ship is found by its "Player" tag. A plain submarine comes first, to show that only one
// marked isAdvBoss fills the ship's target.
TEST_F(SubmarineTest, ABossRegistersAsTheBattleshipsNuclearTarget) {
  engine::GameObject& shipObject = world.scene().createObject("Ship");
  shipObject.setTag("Player");
  auto& ship = shipObject.addComponent<game::Battleship>();
  game::Submarines& plain = make();
  world.frames(1);
  EXPECT_FALSE(ship.AdvBossT);
  engine::GameObject& original = world.scene().createObject("Boss", true);
  original.addComponent<game::Submarines>().isAdvBoss = true;
  // The mark was set on the template and reaches the ship through this copy, which is why the
  // target must be the copy.
  engine::GameObject& boss = world.scene().instantiate(original, {5, -4, 0}, {}, group);
  world.frames(1);
  EXPECT_EQ(ship.AdvBossT.get(), &boss);
  EXPECT_NE(ship.AdvBossT.get(), &plain.object());
}

// A boss that arrives when there is no ship (a charge still falling sank the last submarine
// after the ship went down) has no one to register with, and sails all the same.
TEST_F(SubmarineTest, ABossWithoutABattleshipSailsOn) {
  engine::GameObject& original = world.scene().createObject("Boss", true);
  auto& template_ = original.addComponent<game::Submarines>();
  template_.isAdvBoss = true;
  template_.speed = 2;
  engine::GameObject& boss = world.scene().instantiate(original, {5, -4, 0}, {}, group);
  world.frames(30);
  // A positive speed sails to the right, so any gain over the starting x of 5 shows that the
  // missing ship did not stop it.
  EXPECT_GT(boss.position().x, 5);
}

// --- Depth charge -------------------------------------------------------------------------------

class ChargeTest : public SubmarineTest {
 protected:
  // Builds the charge template on first use and copies it on each call, so several charges in a
  // test share one original.
  game::OilDrum& drop(engine::Vec3 at = {0, -2, 0}) {
    if (!chargeTemplate) {
      chargeTemplate = &world.scene().createObject("Charge", true);
      // 0.5 differs from both values the charge sets later, 1 while play runs and 0 while it
      // stands, so the template's own scale can be recognised.
      chargeTemplate->addComponent<engine::Rigidbody2D>().gravityScale = 0.5f;
      chargeTemplate->addComponent<game::OilDrum>().explPreT =
          world.scene().createObject("Explosion", true).ref();
    }
    return *world.scene().instantiate(*chargeTemplate, at, {}).getComponent<game::OilDrum>();
  }
  engine::GameObject* chargeTemplate = nullptr;
};

// One contact of a charge. `hpAfter` is the submarine's hull in every case, including those where
// something else was touched.
struct ContactCase {
  const char* name;
  const char* other;  // "submarine", "sinking", "seabed" or "other"
  int explosions;
  int hpAfter;
  friend void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }
};

class ChargeContact : public ChargeTest, public ::testing::WithParamInterface<ContactCase> {};

// All three possible partners exist in every case, and only the touched one differs, so damage to
// the wrong object would show.
TEST_P(ChargeContact, GoesOffAtItsFirstContactAndDamagesOnlyASubmarine) {
  const ContactCase c = GetParam();
  game::Submarines& sub = make(0, 2, 300);
  // An empty hull is enough to count as sinking. The charge still explodes on it but must not take
  // the value below 0.
  if (std::string(c.other) == "sinking") sub.HP = 0;
  engine::GameObject& seabed = world.scene().createObject("Seabed");
  // Layer 11 is what makes this object the seabed for the charge; the name plays no part.
  seabed.setLayer(11);
  engine::GameObject& buoy = world.scene().createObject("Buoy");
  const std::string other = c.other;
  engine::GameObject& touched = other == "seabed" ? seabed : other == "other" ? buoy : sub.object();
  // Away from the origin, so the explosion's position proves that it was taken from the charge.
  game::OilDrum& charge = drop({1, -2.5f, 0});
  engine::ObjectRef ref = charge.object().ref();
  // The contact is handed over directly, so where the bodies really are does not matter.
  charge.onCollisionEnter(engine::Collision2D{touched.ref(), {}});
  EXPECT_EQ(countRoots("Explosion"), c.explosions);
  for (engine::GameObject* root : world.scene().roots())
    if (root->name() == "Explosion") {
      EXPECT_EQ(root->position(), (engine::Vec3{1, -2.5f, 0}));
    }
  EXPECT_EQ(sub.HP, c.hpAfter);
  world.frames(1);
  EXPECT_FALSE(ref) << "a charge goes at the end of the frame of its contact";
  // Three more seconds outlast the explosion's life.
  world.frames(180);
  EXPECT_EQ(countRoots("Explosion"), 0) << "explosions go after 3 s";
}

// Touching anything else gives no explosion and no damage, yet the charge is removed all the same,
// since that check applies to each case.
INSTANTIATE_TEST_SUITE_P(Cases, ChargeContact,
                         ::testing::Values(ContactCase{"Submarine", "submarine", 1, 200},
                                           ContactCase{"SinkingSubmarine", "sinking", 1, 0},
                                           ContactCase{"Seabed", "seabed", 1, 300},
                                           ContactCase{"AnythingElse", "other", 0, 300}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Both contacts come before a frame can remove the charge, so each must explode and take 100
// points from its own submarine.
TEST_F(ChargeTest, ContactsBeforeItsRemovalAreEachHandled) {
  game::Submarines& first = make(0, 2, 300);
  game::Submarines& second = make(0, 2, 300);
  game::OilDrum& charge = drop();
  charge.onCollisionEnter(engine::Collision2D{first.object().ref(), {}});
  charge.onCollisionEnter(engine::Collision2D{second.object().ref(), {}});
  EXPECT_EQ(countRoots("Explosion"), 2);
  EXPECT_EQ(first.HP, 200);
  EXPECT_EQ(second.HP, 200);
}

// The angle climbs at 50 degrees per second of the rocking clock and turns back at 90. After 90
// frames there were 30 steps, or 0.5 s, giving 25 degrees; 324 frames give 1.8 s and 90; 396 give
// 2.2 s, where 110 folds back to 70; 648 give 3.6 s and 0.
TEST_F(ChargeTest, RocksBetweenZeroAndNinetyDegreesAndFeelsGravityOnlyWhilePlayRuns) {
  game::OilDrum& charge = drop();
  auto* body = charge.object().getComponent<engine::Rigidbody2D>();
  world.frames(2);
  EXPECT_FLOAT_EQ(body->gravityScale, 0.5f) << "the template's own until the first step, 0.04 s in";
  // At 60 frames a step comes every third frame and adds one frame time to the rocking clock.
  const struct {
    int frames;
    float degrees;
  } angles[] = {{90, 25}, {324, 90}, {396, 70}, {648, 0}};
  // Two frames have already run, and the table counts from the drop, so each round plays only the
  // difference.
  int played = 2;
  for (const auto& a : angles) {
    world.frames(a.frames - played);
    played = a.frames;
    EXPECT_NEAR(charge.object().eulerAngles().z, a.degrees, 0.01f)
        << "after " << a.frames << " frames";
  }
  EXPECT_EQ(body->gravityScale, 1);
  game::CanvaScr::isRuning = false;
  // Three frames hold one step at this rate, and the gravity scale changes only in a step.
  world.frames(3);
  EXPECT_EQ(body->gravityScale, 0);
  game::CanvaScr::isRuning = true;
  world.frames(3);
  EXPECT_EQ(body->gravityScale, 1);
}

}  // namespace
