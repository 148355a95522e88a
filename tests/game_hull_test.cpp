// The battleship's survival on the game scene, with no wave at sea: damage with its hit text, the
// hit pause and the destruction, the four pickup kinds and the two timed buffs, and the pickups
// themselves rising to the ship.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InstantiateEnemys.h"
#include "game/buffs.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// Every test begins on the loaded game scene with the spawner switched off and its submarines
// gone, so the ship is hurt or helped only by what the test itself does. The derived fixtures add
// parameters or helpers and rely on the same start.
class Hull : public testing_support::GameTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    // The spawner is switched off before the group is cleared, so that no fresh submarine can join
    // while the old ones are being removed.
    hud->insEnemys->object().setActive(false);
    for (engine::GameObject* sub : hud->EnemysParentT->children())
      world.scene().destroy(sub->ref());
    // One frame passes between the destroy requests and the test body, so the tests start from a
    // settled scene.
    world.frames(1);
  }
  /// Runs frames at `fps` until `seconds` of game time have passed.
  void play(double seconds, double fps = 60) {
    // The 1e-9 margin absorbs rounding in the summed frame times, which could otherwise add one
    // frame too many. Only whole frames run: 0.2 s at 60 fps is 12 frames, and a span that is no
    // multiple of the frame length runs over by less than one frame.
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.runtime.frame(1.0 / fps);
  }
  game::Battleship& ship() { return *hud->batScr.get(); }
  // This is a running total for the ship's audio source, so tests take it before the action and
  // compare the difference.
  int pickupSounds() { return ship().object().getComponent<engine::AudioSource>()->playCount(); }
  /// The hit texts on the world-space text layer.
  std::vector<std::string> hitTexts() {
    // The layer may hold other objects, hence the filter by name. The label sits on the text
    // object's first child, and the strings are copied so that they can be compared after the
    // objects are gone.
    std::vector<std::string> found;
    for (engine::GameObject* text : hud->CanvasSceneT->children())
      if (text->name() == "HitBatText")
        found.push_back(text->child(0)->getComponent<engine::TextLabel>()->text);
    return found;
  }
  engine::GameObject* wreckEffect() { return ship().object().findChild("BatDestroyEffect"); }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

// One hit with the state before it and what must be seen right after it.
struct HurtCase {
  const char* name;
  int hp;
  bool shield;
  int damage;
  int hpAfter;
  const char* state;  // the animation state afterwards
  std::vector<std::string> texts;
  // The horizontal scale of the HP bar, as a fraction of 1000 HP: 700 gives 0.7.
  float bar;
  bool pause;
  bool destroyed;
  // GoogleTest finds this by argument-dependent lookup and shows the case's name instead of a dump
  // of its bytes.
  friend void PrintTo(const HurtCase& c, std::ostream* os) { *os << c.name; }
};

class Damage : public Hull, public ::testing::WithParamInterface<HurtCase> {};

TEST_P(Damage, ShowsTheHitPausesTheHelmOrSinksTheShipOnce) {
  const HurtCase c = GetParam();
  ship().HP = c.hp;
  ship().isBuffShield = c.shield;
  // The ship is already steering right when the hit lands. Without that, an unchanged x later on
  // could not be told from a ship that was merely idle.
  ship().OnArrDisRight(true);
  world.frames(1);
  // Taken after the steering frame and just before the hit, so it serves both as the expected
  // place of the text and as the mark for the pause.
  const float x0 = ship().object().position().x;
  ship().hurt(c.damage);
  EXPECT_EQ(ship().HP, c.hpAfter);
  EXPECT_EQ(ship().object().getComponent<engine::AnimationPlayer>()->currentState(), c.state);
  EXPECT_EQ(hitTexts(), c.texts);
  EXPECT_FLOAT_EQ(hud->HPBarImageT->localScale().x, c.bar);
  EXPECT_EQ(ship().isHitPause, c.pause);
  EXPECT_EQ(hud->gameOverUIG->activeSelf(), c.destroyed);
  for (engine::GameObject* text : hud->CanvasSceneT->children()) {
    if (text->name() != "HitBatText") continue;
    EXPECT_FLOAT_EQ(text->position().x, x0) << "at the ship";
    EXPECT_FLOAT_EQ(text->position().z, hud->CanvasSceneT->position().z) << "at the canvas depth";
  }
  if (c.destroyed) {
    ASSERT_NE(wreckEffect(), nullptr);
    EXPECT_EQ(wreckEffect()->position(), ship().object().position()) << "kept its world place";
    // The ship is at 0 HP now. Another hit must add neither a text, nor a second wreck effect, nor
    // a second sinking body, and the checks below cover these in turn.
    ship().hurt(c.damage);
    EXPECT_EQ(hitTexts(), c.texts) << "a sunk ship shows no second hit";
    world.frames(1);
    // Counted by hand, because a lookup by name hands back a single child and would hide a
    // duplicate.
    int wrecks = 0;
    for (engine::GameObject* child : ship().object().children())
      wrecks += child->name() == "BatDestroyEffect";
    EXPECT_EQ(wrecks, 1);
    play(0.3);
    // The components are walked one by one for the same reason: fetching a single component could
    // not reveal a second body.
    int bodies = 0;
    for (const auto& component : ship().object().components())
      bodies += dynamic_cast<engine::Rigidbody2D*>(component.get()) != nullptr;
    EXPECT_EQ(bodies, 1) << "one defeat, one sinking body";
    const float y = wreckEffect()->position().y;
    play(0.5);
    EXPECT_LT(wreckEffect()->position().y, y) << "the effect sinks with the hull";
    return;
  }
  // The helm stands for 0.05 s after a hit: three frames at 60 frames per second.
  world.frames(2);
  // Two of the three pause frames have run, so a ship that was hit still stands.
  EXPECT_EQ(ship().isHitPause, c.pause);
  // This works both ways: with a pause x must be exactly unchanged, and in the shielded case the
  // ship must already have moved.
  EXPECT_EQ(ship().object().position().x == x0, c.pause);
  // Four frames have passed since the hit, one beyond the pause, so the helm answers again in
  // either case.
  world.frames(2);
  EXPECT_FALSE(ship().isHitPause);
  EXPECT_GT(ship().object().position().x, x0);
  play(1);
  EXPECT_TRUE(hitTexts().empty()) << "hit texts go after 1 s";
}

// Damage stops at zero HP, yet the text shows the full blow: 200 - 300 gives 0 HP and "-300". A
// shield suppresses text, animation and pause alike, while a hit of 0 without a shield still plays
// the animation, shows "-0" and pauses.
INSTANTIATE_TEST_SUITE_P(
    Cases, Damage,
    ::testing::Values(HurtCase{"Hit", 1000, false, 300, 700, "BatHit", {"-300"}, 0.7f, true, false},
                      HurtCase{"Fatal", 200, false, 300, 0, "BatDestroy", {"-300"}, 0, false, true},
                      HurtCase{"Shielded", 1000, true, 300, 1000, "New State", {}, 1, false, false},
                      HurtCase{"Nothing", 1000, false, 0, 1000, "BatHit", {"-0"}, 1, true, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct RepairCase {
  const char* name;
  int hp;
  int hpAfter;
  bool sounds;
  friend void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.name; }
};

class Repair : public Hull, public ::testing::WithParamInterface<RepairCase> {};

// Kind 3 adds 270 HP with a ceiling of 1000: 900 + 270 = 1170 becomes 1000, and 500 becomes 770.
// At 0 HP the pickup neither revives the ship nor sounds.
TEST_P(Repair, Gives270UpToFullAndNothingToASunkShip) {
  const RepairCase c = GetParam();
  ship().HP = c.hp;
  const int sounds = pickupSounds();
  ship().AddBuffs(3);
  EXPECT_EQ(ship().HP, c.hpAfter);
  EXPECT_EQ(pickupSounds(), sounds + (c.sounds ? 1 : 0));
  // The bar is compared only when the repair was taken, since the test writes HP directly and the
  // sunk case makes no claim about the bar.
  if (c.sounds) {
    EXPECT_FLOAT_EQ(hud->HPBarImageT->localScale().x, c.hpAfter / 1000.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Repair,
                         ::testing::Values(RepairCase{"UpToFull", 900, 1000, true},
                                           RepairCase{"Full270", 500, 770, true},
                                           RepairCase{"Sunk", 0, 0, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Hull, AKindOutsideOneToFourOnlySounds) {
  // The two values just outside the valid range.
  for (int kind : {0, 5}) {
    SCOPED_TRACE(kind);
    const int sounds = pickupSounds();
    // Below full, so that an unwanted repair would show as 870.
    ship().HP = 600;
    ship().AddBuffs(static_cast<std::uint8_t>(kind));
    EXPECT_EQ(pickupSounds(), sounds + 1);
    EXPECT_EQ(ship().HP, 600);
    EXPECT_EQ(hud->NuclearBombAmount, 3);
    // Both counters are unsigned, so a sum of zero means that each of them is zero.
    EXPECT_EQ(ship().timingAcc + ship().timingShield, 0);
    EXPECT_FLOAT_EQ(ship().moveSpeed, 2.4f);
  }
  CanvaScr::isRuning = false;
  const int sounds = pickupSounds();
  // Kind 2 would normally raise the bomb count from 3 to 4.
  ship().AddBuffs(2);
  EXPECT_EQ(pickupSounds(), sounds) << "nothing while play stands, not even the sound";
  EXPECT_EQ(hud->NuclearBombAmount, 3);
}

// The two timed buffs, each with what shows that it runs.
struct BuffCase {
  const char* name;
  std::uint8_t inx;
  // Pointers to members let one test body read the counter, gauge and visual of either buff.
  std::uint8_t game::Battleship::*ticks;
  engine::Ref<engine::Image> CanvaScr::*gauge;
  engine::ObjectRef game::Battleship::*visual;
  // Tests the buff's actual effect on the ship, apart from its display.
  bool (*running)(const game::Battleship&);
  friend void PrintTo(const BuffCase& c, std::ostream* os) { *os << c.name; }
};

class TimedBuff : public Hull, public ::testing::WithParamInterface<BuffCase> {
 protected:
  std::uint8_t ticks() { return ship().*GetParam().ticks; }
  engine::Image& gauge() { return *(hud->*GetParam().gauge).get(); }
  bool shows() {
    return gauge().object().activeSelf() && (ship().*GetParam().visual)->activeSelf() &&
           GetParam().running(ship());
  }
  // Not simply the opposite of shows(): all three signs must be off, so a buff that ends only
  // halfway fails both checks.
  bool hidden() {
    return !gauge().object().activeSelf() && !(ship().*GetParam().visual)->activeSelf() &&
           !GetParam().running(ship());
  }
};

TEST_P(TimedBuff, ASecondPickupRestartsTheTicksWithoutDoublingAgain) {
  ship().AddBuffs(GetParam().inx);
  EXPECT_TRUE(shows());
  EXPECT_EQ(ticks(), 20);
  EXPECT_FLOAT_EQ(gauge().fillAmount, 1);
  // The counter drops once every 0.5 s, so 20 ticks last 10 s. Six ticks fall within 3.2 s,
  // leaving 14.
  play(3.2);
  EXPECT_EQ(ticks(), 14);
  EXPECT_FLOAT_EQ(gauge().fillAmount, 14 / 20.0f);
  ship().AddBuffs(GetParam().inx);
  EXPECT_EQ(ticks(), 20);
  EXPECT_FLOAT_EQ(gauge().fillAmount, 14 / 20.0f) << "the gauge waits for the next tick";
  EXPECT_FLOAT_EQ(ship().moveSpeed, GetParam().inx == 1 ? 4.8f : 2.4f) << "doubled once";
  // The second pickup refills the counter but keeps the old beat: the next tick comes 3.5 s after
  // the first pickup, only 0.3 s after the second.
  play(0.3);
  EXPECT_EQ(ticks(), 19);
  EXPECT_FLOAT_EQ(gauge().fillAmount, 19 / 20.0f);
  play(9.4);  // 9.7 s after the second pickup
  EXPECT_TRUE(shows());
  // The twentieth tick after the refill falls at 3.5 + 19 × 0.5 = 13 s, which is 9.8 s after the
  // second pickup and not a full 10.
  play(0.1);
  EXPECT_TRUE(hidden());
  EXPECT_EQ(ticks(), 0);
  EXPECT_FLOAT_EQ(ship().moveSpeed, 2.4f);
}

TEST_P(TimedBuff, EndsAtTheFirstTickAfterPlayStops) {
  ship().AddBuffs(GetParam().inx);
  play(3.2);
  CanvaScr::isRuning = false;  // as the victory or the war end clear it
  // The next tick is due at 3.5 s. At 3.4 s the buff still shows although play has stopped, and
  // the following 0.1 s reaches the tick that ends it.
  play(0.2);
  EXPECT_TRUE(shows());
  play(0.1);
  EXPECT_TRUE(hidden());
  EXPECT_EQ(ticks(), 0);
  // Needed before the next pickup, because AddBuffs does nothing while play stands.
  CanvaScr::isRuning = true;
  ship().AddBuffs(GetParam().inx);
  EXPECT_EQ(ticks(), 20) << "the next pickup starts a fresh buff";
  EXPECT_TRUE(shows());
}

TEST_P(TimedBuff, StandsStillWhileTheHomeOverlayIsOpen) {
  ship().AddBuffs(GetParam().inx);
  play(1.2);
  ASSERT_EQ(ticks(), 18);
  hud->OpenAndCloseHomeUI(true);
  play(5);
  EXPECT_EQ(ticks(), 18);
  EXPECT_TRUE(shows()) << "kept although play stands meanwhile";
  hud->OpenAndCloseHomeUI(false);
  play(0.2);  // the overlay goes 0.25 s after the close, just before the next tick
  EXPECT_EQ(ticks(), 18);
  // The 5 s visit is a whole number of half-second beats, so the next tick is due 0.3 s after the
  // close. The two reads, at 0.2 s and 0.35 s, lie on either side of it.
  play(0.15);
  EXPECT_EQ(ticks(), 17);
}

// The exact comparison with 4.8f holds because doubling a float changes only its exponent, so
// twice 2.4f is the same value as 4.8f.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TimedBuff,
    ::testing::Values(BuffCase{"Acceleration", 1, &game::Battleship::timingAcc,
                               &CanvaScr::buffAccIma, &game::Battleship::batBuffAccG,
                               [](const game::Battleship& s) { return s.moveSpeed == 4.8f; }},
                      BuffCase{"Shield", 4, &game::Battleship::timingShield,
                               &CanvaScr::buffShieldIma, &game::Battleship::batBuffShieldG,
                               [](const game::Battleship& s) { return s.isBuffShield; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Pickups copied from the scene's own templates.
class Pickup : public Hull {
 protected:
  // The template must exist in the scene and carry a buffs component, as both results are
  // dereferenced unchecked. The returned reference is good only while the pickup lives, so tests
  // that expect its removal keep an ObjectRef.
  game::buffs& drop(const char* templateName, engine::Vec3 at) {
    return *world.scene()
                .instantiate(*world.scene().findTemplate(templateName), at, {})
                .getComponent<game::buffs>();
  }
};

// The expected speed depends on the frame rate, because each step moves by one frame's travel:
// halving the rate from 60 to 30 doubles 0.5 units per second to 1.
struct RiseCase {
  double fps;
  float unitsPerSecond;
  friend void PrintTo(const RiseCase& c, std::ostream* os) { *os << c.fps << " fps"; }
};

class Rise : public Pickup, public ::testing::WithParamInterface<RiseCase> {};

TEST_P(Rise, StraightUpUntilTheFirstDrawByOneFramesTravelPerStep) {
  game::buffs& pickup = drop("Buff1", {4, -5, 0});
  engine::ObjectRef ref = pickup.object().ref();
  const engine::Vec3 from = pickup.object().position();
  play(0.9, GetParam().fps);  // the first draw comes 1, 2 or 3 s after creation
  EXPECT_FLOAT_EQ(ref->position().x, from.x);
  // At 60 fps the rise is 0.45 units in 0.9 s, at 30 fps 0.9. The tolerance allows for a step more
  // or less at the ends.
  EXPECT_NEAR(ref->position().y - from.y, 0.9f * GetParam().unitsPerSecond, 0.04f);
  EXPECT_TRUE(pickup.isInvoking("moveXChange"));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Rise, ::testing::Values(RiseCase{60, 0.5f}, RiseCase{30, 1}));

TEST_F(Pickup, StandsStillWhilePlayStandsAndKeepsItsDirection) {
  game::buffs& pickup = drop("Buff2", {4, -5, 0});
  // A sideways direction is set so that any movement would show in x as well as in y.
  pickup.moveX = 1;
  CanvaScr::isRuning = false;
  const engine::Vec3 from = pickup.object().position();
  play(7);  // two draws or more fall due
  EXPECT_EQ(pickup.object().position(), from);
  EXPECT_FLOAT_EQ(pickup.moveX, 1);
}

TEST_F(Pickup, DrawsLeftStraightOrRightEveryThreeSeconds) {
  game::buffs& pickup = drop("Buff4", {4, -6, 0});
  std::vector<float> drawn;
  float last = pickup.moveX;
  // At most 3600 frames, or 60 s, with an early end after twelve changes.
  for (int frame = 0; frame < 60 * 60 && drawn.size() < 12; ++frame) {
    world.frames(1);
    // Only a change of value can be seen, so a draw that repeats the last direction goes
    // unrecorded. About 20 draws fall within the minute, and the demand for six changes leaves
    // room for repeats.
    if (pickup.moveX != last) drawn.push_back(last = pickup.moveX);
    pickup.object().setPosition({4, -6, 0});  // kept in the water, away from the ship
  }
  for (float x : drawn) EXPECT_TRUE(x == -1 || x == 0 || x == 1) << x;
  EXPECT_GE(drawn.size(), 6u);
}

struct TouchCase {
  const char* name;
  const char* pickup;
  int shipHp;
  int bombsAfter;
  bool sounds;
  friend void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }
};

class Touch : public Pickup, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(Touch, HandsOverItsKindAndIsGoneWhetherOrNotTheShipTakesIt) {
  const TouchCase c = GetParam();
  ship().HP = c.shipHp;
  const int sounds = pickupSounds();
  // Placed straight below the ship, so that rising brings it into the hull.
  game::buffs& pickup = drop(c.pickup, {ship().object().position().x, -1.5f, 0});
  // The reference can still be asked after the object is destroyed, whereas `pickup` must not be
  // touched once play has run.
  engine::ObjectRef ref = pickup.object().ref();
  play(3);
  EXPECT_FALSE(ref) << "it rose into the hull";
  EXPECT_EQ(hud->NuclearBombAmount, c.bombsAfter);
  EXPECT_EQ(pickupSounds(), sounds + (c.sounds ? 1 : 0));
  // Kind 2 only adds a bomb, so HP stays as set, including 0 for the sunk ship.
  EXPECT_EQ(ship().HP, c.shipHp);
}

INSTANTIATE_TEST_SUITE_P(Cases, Touch,
                         ::testing::Values(TouchCase{"Afloat", "Buff2", 1000, 4, true},
                                           TouchCase{"Sunk", "Buff2", 0, 3, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Pickup, OneThatRisesOutOfTheViewIsRemoved) {
  game::buffs& pickup = drop("Buff3", {6, -1, 0});
  engine::ObjectRef ref = pickup.object().ref();
  play(4);
  // At about 0.5 units per second it has risen some 2 units and is still in view, so it must not
  // have been removed yet.
  ASSERT_TRUE(ref);
  pickup.object().setPosition({6, 2.8f, 0});
  play(2);
  EXPECT_FALSE(ref);
}

}  // namespace
