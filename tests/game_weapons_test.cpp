// Enemy weapons. On small templates: a torpedo's travel, drift and weave by frame rate and with
// play standing, and the timed fire control's volleys in its three modes. On the game scene: what
// a torpedo, a mine and a nuclear torpedo do when they leave the water or touch something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/random.h"
#include "engine/scene_data.h"
#include "engine/sprite.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InstantiateEnemys.h"
#include "game/SubFire2.h"
#include "game/torpedo.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// --- A torpedo on its own --------------------------------------------------------------------

class TorpedoTest : public testing_support::GameTest {
 protected:
  // The ship is a bare tagged object, because these torpedoes need no more of it than its tag and
  // position.
  void SetUp() override {
    player = &world.scene().createObject("Ship");
    player->setTag("Player");
    player->setPosition({0, 0.3f, 0});
  }
  /// A torpedo copied from a template, upright at `at`.
  game::torpedo& launch(engine::Vec3 at, float speed, bool track = false, bool weave = false) {
    // Every call makes its own template, so torpedoes with different settings can share a scene.
    // `weapon` is the original, and the caller gets the copy.
    engine::GameObject& original = world.scene().createObject("Torpedo", true);
    auto& weapon = original.addComponent<game::torpedo>();
    weapon.speed = speed;
    weapon.isTrackEnable = track;
    weapon.isPingPong = weave;
    weapon.explPreT = world.scene().createObject("Explosion", true).ref();
    return *world.scene().instantiate(original, at, {}).getComponent<game::torpedo>();
  }
  void play(double seconds, double fps) {
    // The small deduction keeps rounding in the summed clock from adding a frame at the end.
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.runtime.frame(1.0 / fps);
  }

  TestWorld world;
  engine::GameObject* player = nullptr;
};

// The share is the distance covered in one second divided by the speed field, as steps do not come
// on every frame at 60 fps.
struct TravelCase {
  double fps;
  bool running;
  float shareOfSpeedPerSecond;
  friend void PrintTo(const TravelCase& c, std::ostream* os) {
    *os << c.fps << " fps" << (c.running ? "" : ", play standing");
  }
};

class Travel : public TorpedoTest, public ::testing::WithParamInterface<TravelCase> {};

TEST_P(Travel, EachStepIsOneFramesTravelAlongTheOwnUpAxis) {
  game::torpedo& weapon = launch({0, -5, 0}, 3.8f);
  // Turned on its side, the torpedo moves along x alone. An unchanged y then shows that it follows
  // its own axis and not the world's.
  weapon.object().setEulerAngles({0, 0, 90});  // up points to world -x
  // Gives the torpedo time to start before the flag may stop play.
  play(0.1, GetParam().fps);
  CanvaScr::isRuning = GetParam().running;
  const engine::Vec3 from = weapon.object().position();
  play(2, GetParam().fps);
  const engine::Vec3 to = weapon.object().position();
  EXPECT_NEAR(from.x - to.x, 2 * 3.8f * GetParam().shareOfSpeedPerSecond, 0.1f);
  EXPECT_NEAR(to.y, from.y, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Travel,
                         ::testing::Values(TravelCase{60, true, 0.5f}, TravelCase{30, true, 1},
                                           TravelCase{60, false, 0}));

// Where the torpedo is relative to the ship when it picks a side, and the drift that must follow.
// At equal x it picks the left.
struct DriftCase {
  const char* name;
  float x;  // of the torpedo when the side is chosen, the ship at 0
  bool ship;
  float unitsPerSecond;  // at 60 frames per second
  friend void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }
};

class Drift : public TorpedoTest, public ::testing::WithParamInterface<DriftCase> {};

// The speed is 0, so each change in x comes from the drift. The phases are: no drift up to 0.45 s,
// the choice of side by 0.6 s, then two seconds of measured drift.
TEST_P(Drift, LeadsTowardTheShipsSideChosenOnceHalfASecondAfterLaunch) {
  const DriftCase c = GetParam();
  // The ship is looked up by its tag, so taking the tag away is the same as having no ship.
  if (!c.ship) player->setTag("Untagged");
  game::torpedo& weapon = launch({c.x, -5, 0}, 0, true);
  play(0.45, 60);
  EXPECT_FLOAT_EQ(weapon.object().position().x, c.x) << "no drift before the side is chosen";
  play(0.15, 60);
  // Puts the ship to the left of the torpedo in every case. A torpedo that chose the right must
  // keep going right.
  player->setPosition({c.x - 5, 0.3f, 0});  // too late to change the side
  const float from = weapon.object().position().x;
  play(2, 60);
  // One unit per second makes 2 units over the two seconds.
  EXPECT_NEAR(weapon.object().position().x - from, 2 * c.unitsPerSecond, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Drift,
                         ::testing::Values(DriftCase{"ShipToTheRight", -1, true, 1},
                                           DriftCase{"SameX", 0, true, -1},
                                           DriftCase{"ShipToTheLeft", 1, true, -1},
                                           DriftCase{"NoShip", 0, false, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The parameter is the frame rate.
class Weave : public TorpedoTest, public ::testing::WithParamInterface<double> {};

// Works out each sideways step independently and compares it with the observed one. The position
// is a sum of steps, so the wave has to be checked on the differences between frames.
TEST_P(Weave, EachStepIsTheTriangleWaveOfTheGameClockWhateverTheFrameRate) {
  // Nothing else draws from the random source here, so the weave's phase is its first draw.
  const float phase = engine::Random(world.runtime.options().seed).value() * 10;
  game::torpedo& weapon = launch({0, -5, 0}, 0, false, true);
  float x = weapon.object().position().x;
  int steps = 0;
  float widest = 0;
  for (int frame = 0; frame < static_cast<int>(4 * GetParam()); ++frame) {
    world.runtime.frame(1.0 / GetParam());
    const float moved = weapon.object().position().x - x;
    // Most frames have no step and are skipped. A step that happens to be exactly 0 is skipped as
    // well, which the margin in the final count allows for.
    if (moved == 0) continue;
    x = weapon.object().position().x;
    // Time runs at half speed here, so the four seconds cover 2.0 along a wave with a period of
    // 1.6, enough to meet both extremes.
    const float u = 0.5f * world.runtime.clock().time() + phase;
    // Brings u into one period. For u = 2.4 the remainder is 0.8 and the step 0.4, its peak; for u
    // = 2.0 it is 0.4 and the step is 0; for u = 1.6 it is 0 and the step is -0.4.
    const float r = u - std::floor(u / 1.6f) * 1.6f;
    EXPECT_NEAR(moved, 0.8f - std::fabs(r - 0.8f) - 0.4f, 1e-4f) << "at " << u;
    widest = std::max(widest, std::fabs(moved));
    ++steps;
  }
  EXPECT_GT(widest, 0.3f) << "the step swings out to about 0.4";
  // A step each 0.04 s at the most: every third frame at 60 fps, every second one at 30.
  EXPECT_NEAR(steps, 4 * GetParam() / (GetParam() == 60 ? 3 : 2), 2);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Weave, ::testing::Values(60.0, 30.0));

// Play stands for three seconds, long past the half second after which a side is chosen. Once it
// runs again the drift must head for the ship at 0, which lies to the right of -2.
TEST_F(TorpedoTest, DriftAndWeaveStandStillWhilePlayStands) {
  game::torpedo& drifting = launch({-2, -5, 0}, 3, true);
  game::torpedo& weaving = launch({2, -5, 0}, 3, false, true);
  CanvaScr::isRuning = false;
  play(3, 60);
  EXPECT_EQ(drifting.object().position(), (engine::Vec3{-2, -5, 0}));
  EXPECT_EQ(weaving.object().position(), (engine::Vec3{2, -5, 0}));
  CanvaScr::isRuning = true;
  play(1, 60);
  EXPECT_GT(drifting.object().position().x, -2);
  EXPECT_NE(weaving.object().position().x, 2);
}

TEST_F(TorpedoTest, ABlastWithNoSpriteToHideStillGoesOff) {
  game::torpedo& weapon = launch({0, -5, 0}, 0);
  weapon.isNuclear = true;
  // A child that has nothing to hide, which the blast must pass over without failing.
  world.scene().createObject("Fins", false).setParent(&weapon.object(), false);  // no sprite
  engine::GameObject& water = world.scene().createObject("waterSurface");
  auto& area = water.addComponent<engine::BoxCollider2D>();
  area.isTrigger = true;
  engine::ObjectRef ref = weapon.object().ref();
  // The torpedo has to be started before the event is handed to it.
  world.frames(1);
  // Leaving the water sets off a nuclear torpedo. The call is made by hand, so neither body has to
  // move.
  weapon.onTriggerExit(area);
  world.frames(1);
  int explosions = 0;
  for (engine::GameObject* root : world.scene().roots()) explosions += root->name() == "Explosion";
  EXPECT_EQ(explosions, 1);
  // The torpedo outlives its blast by a quarter of a second, and the frame already run makes sure
  // that time is over.
  play(0.25, 60);
  EXPECT_FALSE(ref);
}

// --- The timed fire control ------------------------------------------------------------------

// A submarine whose fire control node carries `points` fire points 0.5 apart, turned 0, 20, 40
// degrees; shots are copies of a plain template named "Shot". The ship is a plain object tagged
// "Player".
class FireControl : public testing_support::GameTest {
 protected:
  // To the right of and above the submarines, so an aimed shot has an angle clearly different from
  // the fire points' own.
  void SetUp() override {
    player = &world.scene().createObject("Ship");
    player->setTag("Player");
    player->setPosition({3, 0.3f, 0});
  }

  // Everything about a shot is noted in the frame it appears.
  struct Shot {
    double at;
    engine::Vec2 from;
    float degrees;
    engine::Vec2 up;
    engine::Vec2 ship;  // where the ship was at that moment
  };

  // The two flags select the mode: neither gives a fixed volley, `aimNode` a volley that is aimed
  // as a whole, and `salvo` shots aimed one after another. The node sits 0.4 above the submarine,
  // so one placed at y -4 fires from -3.6.
  engine::GameObject& submarine(int points, bool salvo, bool aimNode) {
    engine::Scene& scene = world.scene();
    engine::GameObject& sub = scene.createObject("Sub", true);
    engine::GameObject& node = scene.createObject("Fire2", true);
    node.setParent(&sub, false);
    node.setLocalPosition({0, 0.4f, 0});
    auto& fire = node.addComponent<game::SubFire2>();
    fire.isLookAtPlayer = salvo;
    fire.torpedoPreT = scene.createObject("Shot", true).ref();
    for (int i = 0; i < points; ++i) {
      engine::GameObject& point = scene.createObject("Point" + std::to_string(i), true);
      point.setParent(&node, false);
      point.setLocalPosition({0.5f * static_cast<float>(i), 0, 0});
      point.setLocalEulerAngles({0, 0, 20.0f * static_cast<float>(i)});
      // The first fire point doubles as the aim node, so its own shot is the one that points
      // exactly at the ship.
      if (aimNode && i == 0) fire.LookAtPlayerT = point.ref();
    }
    return sub;
  }
  // Returns the fire control of the copy, not of the template.
  game::SubFire2& place(const engine::GameObject& sub, float x = -4) {
    return *world.scene()
                .instantiate(sub, {x, -4, 0}, {})
                .findChild("Fire2")
                ->getComponent<game::SubFire2>();
  }
  /// Runs `seconds` at 60 frames per second, noting every shot as it appears.
  void watch(double seconds, const std::function<void()>& eachFrame = {}) {
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) {
      // The hook runs before the ship's position is read, so a ship moved by it is recorded where
      // the coming frame finds it.
      if (eachFrame) eachFrame();
      // Read before the frame, since a shot aims at the place the ship has while the frame runs.
      // Without a ship the zero vector stands in.
      const engine::Vec2 ship = player ? player->position().xy() : engine::Vec2{};
      world.frames(1);
      for (engine::GameObject* root : world.scene().roots()) {
        // Shots stay in the scene, so known ones are passed over. The lists are kept between
        // calls, and a second watch adds only what is new.
        if (root->name() != "Shot" ||
            std::find(seen.begin(), seen.end(), root->ref()) != seen.end())
          continue;
        seen.push_back(root->ref());
        shots.push_back({world.runtime.clock().timeExact(), root->position().xy(),
                         root->eulerAngles().z, root->up(), ship});
      }
    }
  }
  /// The times of the volleys from the submarine at `x`.
  std::vector<double> volleysFrom(float x) const {
    // Matches shots by the x of the first fire point. Others of the same submarine lie at least
    // 0.5 away and do not count. A shot within 0.5 s of the last noted one belongs to the same
    // volley.
    std::vector<double> times;
    for (const Shot& s : shots)
      if (std::fabs(s.from.x - x) < 0.05f && (times.empty() || s.at - times.back() > 0.5))
        times.push_back(s.at);
    return times;
  }
  // The shot's up axis has to equal the unit vector to the ship. From (-4, -3.6) to a ship at (3,
  // 0.3) the difference is (7, 3.9) with length 8.01, so up must be about (0.87, 0.49).
  static void expectAimed(const Shot& shot) {
    const engine::Vec2 d = shot.ship - shot.from;
    EXPECT_NEAR(shot.up.x, d.x / d.length(), 1e-4f);
    EXPECT_NEAR(shot.up.y, d.y / d.length(), 1e-4f);
  }

  TestWorld world;
  engine::GameObject* player = nullptr;
  std::vector<engine::ObjectRef> seen;
  std::vector<Shot> shots;
};

// The first delay is drawn at random for each submarine, and twelve of them give each of the three
// values a good chance to turn up. They stand one unit apart, so their shots can be told apart by
// x.
TEST_F(FireControl, FirstVolleyAfterOneTwoOrThreeWholeSecondsThenEveryFour) {
  const engine::GameObject& sub = submarine(1, false, false);
  constexpr int kSubmarines = 12;
  for (int i = 0; i < kSubmarines; ++i) place(sub, static_cast<float>(i));
  world.frames(1);  // they start in this frame
  const double started = world.runtime.clock().timeExact();
  // Even a first volley at 3 s is followed by others at 7 and 11 s, so at least two are seen from
  // each submarine.
  watch(12);
  std::set<long> firsts;
  for (int i = 0; i < kSubmarines; ++i) {
    SCOPED_TRACE(i);
    const std::vector<double> volleys = volleysFrom(static_cast<float>(i));
    ASSERT_GE(volleys.size(), 2u);
    const double first = volleys[0] - started;
    // Tests that the delay is a whole number of seconds, without knowing which one was drawn.
    EXPECT_NEAR(first, std::round(first), 1e-6);
    firsts.insert(std::lround(first));
    for (std::size_t v = 1; v < volleys.size(); ++v)
      EXPECT_NEAR(volleys[v] - volleys[v - 1], 4, 1e-6);
  }
  EXPECT_EQ(firsts, (std::set<long>{1, 2, 3}));
}

TEST_F(FireControl, AFixedVolleyGoesAtOnceAlongTheFirePointsOwnAnglesWithoutLookingForTheShip) {
  game::SubFire2& fire = place(submarine(3, false, false));
  // Covers the latest first volley, at 3 s, and ends before the earliest second one, at 5 s, so
  // exactly one volley is seen.
  watch(3.1);
  ASSERT_EQ(shots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(shots[i].at, shots[0].at);
    EXPECT_NEAR(shots[i].degrees, 20.0f * static_cast<float>(i), 1e-4f);
    EXPECT_NEAR(shots[i].from.x, -4 + 0.5f * static_cast<float>(i), 1e-5f);
  }
  // The reference to the ship stays empty, because this mode has no use for it.
  EXPECT_FALSE(fire.PlayerT);
}

TEST_F(FireControl, AnAimedVolleyTurnsTheAimNodeAndCopiesItsAnglesToEveryFirePoint) {
  game::SubFire2& fire = place(submarine(3, false, true));
  watch(3.1);
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(fire.PlayerT, player->ref());
  // Only the first shot leaves from the aim node. The others start beside it with the same angle,
  // so they run parallel and do not point exactly at the ship.
  expectAimed(shots[0]);
  for (const Shot& shot : shots) {
    EXPECT_EQ(shot.at, shots[0].at);
    EXPECT_NEAR(shot.degrees, shots[0].degrees, 1e-4f) << "parallel";
  }
}

// Both cases expect the same result, which is how the test shows that the aim node has no effect
// in a salvo.
struct SalvoCase {
  const char* name;
  bool aimNodeToo;  // ignored in a salvo
  friend void PrintTo(const SalvoCase& c, std::ostream* os) { *os << c.name; }
};

class Salvo : public FireControl, public ::testing::WithParamInterface<SalvoCase> {};

// The three shots leave 0.2 s apart, and each is checked against the ship's position in its own
// frame.
TEST_P(Salvo, AimsEachFirePointInTurnAtTheShipWhereItIsThen) {
  place(submarine(3, true, GetParam().aimNodeToo));
  // The ship moves 0.05 per frame, or 3 units per second. The last shot comes at 3.4 s at the
  // latest and the next salvo at 5 s at the earliest, so 3.7 s hold exactly one.
  watch(3.7, [&] { player->setPosition(player->position() + engine::Vec3{0.05f, 0, 0}); });
  ASSERT_EQ(shots.size(), 3u);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    EXPECT_NEAR(shots[i].at - shots[0].at, 0.2 * static_cast<double>(i), 1.0 / 60 + 1e-6);
    expectAimed(shots[i]);
  }
  // Over the 0.4 s between the first and last shot the ship covers about 1.2 units, so a single
  // shared aim would fail the checks above.
  EXPECT_GT(shots[2].ship.x - shots[0].ship.x, 0.5f) << "the ship had moved on";
}

INSTANTIATE_TEST_SUITE_P(Cases, Salvo,
                         ::testing::Values(SalvoCase{"Salvo", false},
                                           SalvoCase{"AimNodeIgnored", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The four-second beat goes on while play stands. A first volley due at 1, 2 or 3 s is lost, and
// the next one comes at 5, 6 or 7 s.
TEST_F(FireControl, AVolleyDueWhilePlayStandsIsSkippedNotDelayed) {
  place(submarine(1, false, false));
  world.frames(1);
  const double started = world.runtime.clock().timeExact();
  CanvaScr::isRuning = false;
  watch(4.5);  // past the first volley, due after 1 to 3 s
  EXPECT_TRUE(shots.empty());
  CanvaScr::isRuning = true;
  // Runs from 4.5 to 8.5 s, which takes in the second beat but not the third, at 9 s or later.
  watch(4);
  ASSERT_EQ(shots.size(), 1u);
  const double after = shots[0].at - started;
  EXPECT_NEAR(after, std::round(after), 1e-6);
  EXPECT_GE(after, 5 - 1e-6) << "4 s after the skipped one, not as soon as play ran again";
}

TEST_F(FireControl, WithoutAShipAnAimedSalvoFiresAlongItsAnglesAndNoFirePointsFireNothing) {
  place(submarine(2, true, false), -4);
  place(submarine(0, true, false), 4);
  world.scene().destroy(player->ref());
  // The watch reads the ship's position through this pointer in every frame, so it must not be
  // left pointing at the removed object.
  player = nullptr;
  // Salvos start at 1 to 3 s and again four seconds later, while a third could not begin before 9
  // s. Two salvos of two shots make four.
  watch(8);
  ASSERT_EQ(shots.size(), 4u) << "two salvos of two, all from the first submarine";
  EXPECT_NEAR(shots[0].degrees, 0, 1e-4f);
  EXPECT_NEAR(shots[1].degrees, 20, 1e-4f);
}

// --- On the game scene -----------------------------------------------------------------------

class SeaWeapon : public testing_support::GameTest {
 protected:
  // Stops the waves and clears the sea, so the weapons seen are those a test launches.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud));
    hud->insEnemys->object().setActive(false);
    for (engine::GameObject* sub : hud->EnemysParentT->children())
      world.scene().destroy(sub->ref());
    world.frames(1);
  }
  // Uses the game's own templates, so speeds and damage in these tests are those of the real data.
  game::torpedo& launch(const char* templateName, engine::Vec3 at) {
    return *world.scene()
                .instantiate(*world.scene().findTemplate(templateName), at, {})
                .getComponent<game::torpedo>();
  }
  void play(double seconds, double fps = 60) {
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.runtime.frame(1.0 / fps);
  }
  int countRoots(const std::string& name) {
    int n = 0;
    for (engine::GameObject* root : world.scene().roots()) n += root->name() == name;
    return n;
  }
  game::Battleship& ship() { return *hud->batScr.get(); }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

// At 60 fps the torpedo covers half its speed of 2.4 per second, so 1.5 s carry it from -1 to
// above the surface. It is then put back under water to leave it a second time, and the doubling
// applies to the speed it has by then.
TEST_F(SeaWeapon, APlainTorpedoDoublesItsSpeedEachTimeItLeavesTheWater) {
  game::torpedo& weapon = launch("Torpedo0", {5, -1, 0});
  const float speed = weapon.speed;
  play(1.5);
  EXPECT_FLOAT_EQ(weapon.speed, 2 * speed);
  EXPECT_GT(weapon.object().position().y, 0);
  weapon.object().setPosition({5, -0.5f, 0});
  play(1.5);
  EXPECT_FLOAT_EQ(weapon.speed, 4 * speed);
}

// What must happen when a weapon leaves the water, with the seconds until it is gone.
struct SurfaceCase {
  const char* name;
  const char* weapon;
  bool alsoMine;  // both flags set on a nuclear torpedo
  bool blast;
  bool blinks;
  double goneAfter;
  friend void PrintTo(const SurfaceCase& c, std::ostream* os) { *os << c.name; }
};

class Surfacing : public SeaWeapon, public ::testing::WithParamInterface<SurfaceCase> {};

// Lifts the weapon out of the water by hand and watches it until it is removed.
TEST_P(Surfacing, AMineBlinksAndGoesANuclearTorpedoBlastsFirst) {
  const SurfaceCase c = GetParam();
  game::torpedo& weapon = launch(c.weapon, {5, -0.3f, 0});
  // Keeps the template's own setting and only adds the mine flag where the case asks for it.
  weapon.isMine = weapon.isMine || c.alsoMine;
  engine::ObjectRef ref = weapon.object().ref();
  auto* blinker = weapon.object().getComponent<engine::AnimationPlayer>();
  // Some weapons have no animation player. Where there is one, it must be off until the weapon
  // surfaces.
  EXPECT_TRUE(!blinker || !blinker->enabled());
  world.frames(2);
  weapon.object().setPosition({5, 1, 0});  // out of the water at the next physics step
  world.frames(1);
  const double surfaced = world.runtime.clock().timeExact();
  EXPECT_EQ(countRoots("NukeBlast"), c.blast ? 1 : 0);
  EXPECT_EQ(!weapon.object().getComponent<engine::SpriteRenderer>()->enabled(), c.blast)
      << "the blast hides the torpedo";
  if (blinker) {
    EXPECT_EQ(blinker->enabled(), c.blinks);
  }
  while (ref && world.runtime.clock().timeExact() - surfaced < 3) world.frames(1);
  // The wait gives up after 3 s, so a weapon that is never removed fails here and does not hang
  // the test.
  EXPECT_NEAR(world.runtime.clock().timeExact() - surfaced, c.goneAfter, 1.0 / 60 + 1e-6);
}

// With both flags set the nuclear behaviour wins: the torpedo blasts, does not blink and goes
// after 0.25 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, Surfacing,
    ::testing::Values(SurfaceCase{"Mine", "Mine", false, false, true, 1.17},
                      SurfaceCase{"Nuclear", "NuclearTorpedo", false, true, false, 0.25},
                      SurfaceCase{"NuclearOverMine", "NuclearTorpedo", true, true, false, 0.25}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The share kept is 1 - 35 / fps, but not less than 0. At 60 fps that is about 0.417; at 35 fps it
// is exactly 0; at 30 fps the formula gives -0.17, which has to end at 0 and not send the mine
// backwards.
struct SlowdownCase {
  double fps;
  float kept;  // share of the speed left after each 0.25 s step
  friend void PrintTo(const SlowdownCase& c, std::ostream* os) { *os << c.fps << " fps"; }
};

class MineSlowdown : public SeaWeapon, public ::testing::WithParamInterface<SlowdownCase> {};

TEST_P(MineSlowdown, KeepsOneLessThirtyFiveFrameTimesOfItsSpeedEveryQuarterSecond) {
  const double fps = GetParam().fps;
  game::torpedo& weapon = launch("Mine", {5, -0.6f, 0});
  const float speed = weapon.speed;
  // The blinking starts when the mine surfaces, so the animation player serves as the signal to
  // start measuring.
  auto* blinker = weapon.object().getComponent<engine::AnimationPlayer>();
  while (!blinker->enabled()) world.runtime.frame(1.0 / fps);
  const float kept = GetParam().kept;
  EXPECT_NEAR(weapon.speed, speed * kept, 1e-5f) << "the first step comes with the surfacing";
  play(0.25, fps);
  // A second step multiplies again: at 60 fps 0.417 squared leaves about 0.174 of the first speed.
  EXPECT_NEAR(weapon.speed, speed * kept * kept, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, MineSlowdown,
                         ::testing::Values(SlowdownCase{60, 1 - 35.0f / 60}, SlowdownCase{35, 0},
                                           SlowdownCase{30, 0}));

// Where a torpedo rises and what it must hit.
struct ContactCase {
  const char* name;
  float x;  // the ship sits at 0
  int hpAfter;
  int explosions;
  friend void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }
};

class Contact : public SeaWeapon, public ::testing::WithParamInterface<ContactCase> {};

// Watches a rising torpedo until it is gone, noting the moment of contact on the way.
TEST_P(Contact, ATorpedoGoesPointOneSecondAfterItsFirstContactAndOnlyTheShipIsHurt) {
  const ContactCase c = GetParam();
  game::torpedo& weapon = launch("Torpedo1", {c.x, -1.5f, 0});
  engine::ObjectRef ref = weapon.object().ref();
  // Under the ship it meets the hull; beside it, it flies up to the ceiling above the view,
  // whose underside is at y = 7.
  const float halfLength = 0.45f;
  // Negative until the contact is seen, so that only the first one is noted.
  double contact = -1;
  engine::Vec3 at;
  for (int frame = 0; ref && frame < 60 * 30; ++frame) {
    // Read before the frame, because the torpedo may no longer exist after it.
    at = weapon.object().position();
    world.frames(1);
    if (contact < 0 && (countRoots("ShipHit") > 0 || at.y + halfLength >= 7))
      contact = world.runtime.clock().timeExact();
  }
  ASSERT_FALSE(ref);
  // The margin allows for a contact that is noticed a frame or two away from the step that caused
  // it.
  EXPECT_NEAR(world.runtime.clock().timeExact() - contact, 0.1, 0.05);
  EXPECT_EQ(ship().HP, c.hpAfter);
  EXPECT_EQ(countRoots("ShipHit"), c.explosions);
  for (engine::GameObject* root : world.scene().roots())
    if (root->name() == "ShipHit") {
      EXPECT_NEAR(root->position().x, c.x, 1e-4f) << "where the torpedo was";
    }
}

// The hull takes 26 points, from 1000 to 974. The ceiling removes the torpedo without an explosion
// or any damage.
INSTANTIATE_TEST_SUITE_P(Cases, Contact,
                         ::testing::Values(ContactCase{"Hull", 0.5f, 974, 1},
                                           ContactCase{"Ceiling", 5, 1000, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Three weapons share the scene: one that should hang still, a mine to be surfaced by hand, and
// one placed where it already touches the hull.
TEST_F(SeaWeapon, WhilePlayStandsTravelAndSlowdownStandButContactsAndSurfacingAct) {
  game::torpedo& rising = launch("Torpedo0", {5, -2, 0});
  game::torpedo& mine = launch("Mine", {-5, -0.3f, 0});
  game::torpedo& underShip = launch("Torpedo0", {0, -0.2f, 0});
  engine::ObjectRef hitter = underShip.object().ref();
  CanvaScr::isRuning = false;
  // Everything starts with play standing, and the position and speed to compare with are taken
  // after that frame.
  world.frames(1);
  const engine::Vec3 from = rising.object().position();
  const float speed = mine.speed;
  mine.object().setPosition({-5, 1, 0});
  play(1);
  EXPECT_EQ(rising.object().position(), from);
  EXPECT_FLOAT_EQ(mine.speed, speed) << "surfaced, but no slowdown";
  EXPECT_TRUE(mine.object().getComponent<engine::AnimationPlayer>()->enabled());
  EXPECT_FALSE(hitter) << "it touched the hull and went";
  EXPECT_EQ(countRoots("ShipHit"), 1);
  EXPECT_EQ(ship().HP, 1000) << "a standing game spares the ship";
  rising.object().setPosition({5, 1, 0});
  world.frames(2);
  // The template's speed of 2.4 becomes 4.8, although the torpedo did not travel by itself.
  EXPECT_FLOAT_EQ(rising.speed, 2 * 2.4f) << "surfacing doubles the speed all the same";
}

struct BlastCase {
  const char* name;
  float x;  // of the blast; the hull reaches 1.38 either side of the ship at 0
  int hpAfter;
  friend void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.name; }
};

class Blast : public SeaWeapon, public ::testing::WithParamInterface<BlastCase> {};

// The torpedo is held still below the surface, then lifted out to set it off at a known place.
TEST_P(Blast, ReachesTheShipWhoseColliderOverlapsTheCircleAQuarterSecondLater) {
  game::torpedo& weapon = launch("NuclearTorpedo", {GetParam().x, -0.5f, 0});
  weapon.speed = 0;
  world.frames(2);
  weapon.object().setPosition({GetParam().x, 0.6f, 0});  // level with the top of the hull
  world.frames(1);
  ASSERT_EQ(countRoots("NukeBlast"), 1);
  // 0.2 s after the blast the ship must still be whole. The next 0.1 s passes the quarter second
  // at which the damage is dealt.
  play(0.2);
  EXPECT_EQ(ship().HP, 1000);
  play(0.1);
  EXPECT_EQ(ship().HP, GetParam().hpAfter);
}

// In reach the ship loses 34 points, from 1000 to 966. Just outside it loses none, so the damage
// does not fade out gradually there.
INSTANTIATE_TEST_SUITE_P(Cases, Blast,
                         ::testing::Values(BlastCase{"HullInReach", 11.3f, 966},
                                           BlastCase{"HullOutOfReach", 11.5f, 1000}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
