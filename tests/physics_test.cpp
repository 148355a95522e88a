#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_data.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {
using engine::BodyType;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using testing_support::TestWorld;

// Writes down every contact callback its object gets: "collide Party/ColliderObject",
// "enter Other", "exit Other".
class ContactLog : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<ContactLog>&) {}
  void onCollisionEnter(const engine::Collision2D& c) override {
    lines.push_back("collide " + c.other->name() + "/" + c.otherCollider.get()->object().name());
    if (removeSelfOnContact) destroy(object().ref());
  }
  void onTriggerEnter(engine::Collider2D& other) override {
    lines.push_back("enter " + other.object().name());
    if (onEnter) onEnter(other);
  }
  void onTriggerExit(engine::Collider2D& other) override {
    lines.push_back("exit " + other.object().name());
  }
  std::vector<std::string> lines;
  bool removeSelfOnContact = false;
  std::function<void(engine::Collider2D& other)> onEnter;  // after the line is written
};
IRONWAKE_COMPONENT(ContactLog)

// Moves its node at a steady speed, the way game components move submarines and torpedoes.
class Drifter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Drifter>&) {}
  void update() override {
    const float dt = clock().deltaTime();
    object().translate({velocity.x * dt, velocity.y * dt, 0});
  }
  Vec2 velocity;
};
IRONWAKE_COMPONENT(Drifter)

using Lines = std::vector<std::string>;

GameObject& place(TestWorld& world, const std::string& name, Vec2 at, int layer = 0) {
  GameObject& o = world.scene().createObject(name);
  o.setLocalPosition({at.x, at.y, 0});
  o.setLayer(layer);
  return o;
}

engine::BoxCollider2D& addBox(GameObject& o, Vec2 size, bool trigger = false) {
  auto& box = o.addComponent<engine::BoxCollider2D>();
  box.size = size;
  box.isTrigger = trigger;
  return box;
}

engine::Rigidbody2D& addBody(GameObject& o, BodyType type, float gravityScale = 1) {
  auto& body = o.addComponent<engine::Rigidbody2D>();
  body.bodyType = type;
  body.gravityScale = gravityScale;
  return body;
}

void seconds(TestWorld& world, double s, int fps) {
  world.frames(static_cast<int>(s * fps + 0.5), fps);
}

// The names of the objects whose colliders the circle query finds, in its order.
Lines namesInCircle(TestWorld& world, Vec2 center, float radius) {
  Lines names;
  for (engine::Collider2D* collider : world.runtime.physics().overlapCircle(center, radius))
    names.push_back(collider->object().name());
  return names;
}

// --- Bodies ------------------------------------------------------------------------------------

class Bodies : public ::testing::TestWithParam<int> {};  // frames per second

TEST_P(Bodies, GravityScaleZeroHoldsABodyUntilItIsSetToOne) {
  const int fps = GetParam();
  TestWorld world;
  GameObject& charge = place(world, "charge", {0, 0});
  addBox(charge, {0.5f, 0.5f});
  auto& body = addBody(charge, BodyType::Dynamic, 0);
  seconds(world, 1.0, fps);  // long enough for Box2D to put it to sleep
  EXPECT_EQ(charge.position().y, 0.0f);
  body.gravityScale = 1;
  seconds(world, 1.0, fps);
  // 50 steps of 0.02 s from rest: g·dt²·(1 + … + 50) = 5.0 m.
  EXPECT_NEAR(charge.position().y, -5.0f, 0.15f);
  EXPECT_NEAR(body.velocity().y, -9.81f, 0.3f);
}

TEST_P(Bodies, DragSlowsTheFall) {
  const int fps = GetParam();
  struct Case {
    float drag, expectedFall, tolerance;
  };
  // With drag 60 the body soon sinks at g / 60 ≈ 0.16 m/s, like the defeated battleship.
  for (const Case& c : {Case{0, 5.0f, 0.15f}, Case{60, 0.16f, 0.03f}}) {
    TestWorld world;
    GameObject& charge = place(world, "charge", {0, 0});
    addBox(charge, {0.5f, 0.5f});
    addBody(charge, BodyType::Dynamic).drag = c.drag;
    seconds(world, 1.0, fps);
    EXPECT_NEAR(-charge.position().y, c.expectedFall, c.tolerance) << "drag " << c.drag;
  }
}

TEST_P(Bodies, ConstraintsHoldTheirAxesUntilReleased) {
  const int fps = GetParam();
  namespace k = engine::constraints;
  struct Case {
    int constraints;
    bool movesX, movesY;
  };
  for (const Case& c : {Case{k::FreezeAll, false, false}, Case{k::FreezePositionX, false, true},
                        Case{k::FreezePositionY, true, false}, Case{k::None, true, true}}) {
    TestWorld world;
    GameObject& sub = place(world, "sub", {1, 2});
    addBox(sub, {1, 0.5f});
    auto& body = addBody(sub, BodyType::Dynamic);
    body.constraints = c.constraints;
    body.setVelocity({3, 0});
    seconds(world, 0.5, fps);
    const Vec3 held = sub.position();
    EXPECT_EQ(held.x != 1, c.movesX) << "constraints " << c.constraints << ": x " << held.x;
    EXPECT_EQ(held.y != 2, c.movesY) << "constraints " << c.constraints << ": y " << held.y;
    EXPECT_EQ(sub.eulerAngles().z, 0.0f);
    // A sinking submarine lets every lock go.
    body.constraints = ~k::FreezeAll & k::FreezeAll;
    seconds(world, 0.5, fps);
    EXPECT_LT(sub.position().y, held.y - 0.5f) << "constraints " << c.constraints;
  }
}

TEST_P(Bodies, NothingMovesAtTimeScaleZero) {
  const int fps = GetParam();
  TestWorld world;
  GameObject& charge = place(world, "charge", {0, 3});
  addBox(charge, {0.5f, 0.5f});
  addBody(charge, BodyType::Dynamic).setVelocity({2, 0});
  GameObject& floor = place(world, "floor", {0, 0});
  addBox(floor, {10, 1});
  auto& log = floor.addComponent<ContactLog>();
  world.runtime.clock().setTimeScale(0);
  seconds(world, 2.0, fps);
  EXPECT_EQ(charge.position(), (Vec3{0, 3, 0}));
  EXPECT_TRUE(log.lines.empty());
  world.runtime.clock().setTimeScale(1);
  seconds(world, 2.0, fps);
  EXPECT_EQ(log.lines, (Lines{"collide charge/charge"}));
}

// The defeated battleship: a body of mass 500 and drag 60 added at run time to an object whose
// colliders had none sinks it slowly, taking its colliders along; removed, the ship stays put.
TEST_P(Bodies, ABodyAddedAndRemovedAtRunTimeTakesTheCollidersAlong) {
  const int fps = GetParam();
  TestWorld world;
  GameObject& water = place(world, "waterSurface", {0, -5});
  addBox(water, {40, 10}, true);
  auto& waterLog = water.addComponent<ContactLog>();
  GameObject& ship = place(world, "Ship", {-1, 0});
  addBox(ship, {4, 1});
  addBox(ship, {1, 1}).offset = {0, 1};
  ship.addComponent<Drifter>().velocity = {2, 0};
  seconds(world, 0.5, fps);
  ship.getComponent<Drifter>()->setEnabled(false);
  ASSERT_EQ(waterLog.lines, (Lines{"enter Ship"})) << "the sailing ship is in the water";
  const Vec3 afloat = ship.position();
  auto touchesBridgeTop = [&] {
    return world.runtime.physics().overlapCircle({afloat.x, afloat.y + 1.45f}, 0.02f).size() == 1;
  };
  ASSERT_TRUE(touchesBridgeTop());

  auto& body = ship.addComponent<engine::Rigidbody2D>();
  body.mass = 500;
  body.drag = 60;
  seconds(world, 1.0, fps);
  const Vec3 sunk = ship.position();
  EXPECT_NEAR(afloat.y - sunk.y, 0.15f, 0.04f);
  EXPECT_EQ(sunk.x, afloat.x);
  EXPECT_FALSE(touchesBridgeTop()) << "the colliders sank with the body";
  EXPECT_EQ(waterLog.lines, (Lines{"enter Ship"})) << "moving onto the body is not news";

  body.destroyComponent(engine::ComponentRef(&body));
  world.frames(1, fps);  // the body goes at the end of this frame
  const Vec3 resting = ship.position();
  seconds(world, 1.0, fps);
  EXPECT_EQ(ship.position(), resting);
  EXPECT_EQ(world.runtime.physics().overlapCircle({sunk.x, sunk.y + 1.45f}, 0.02f).size(), 1u);
  // Static again, and static colliders do not meet static colliders.
  EXPECT_EQ(waterLog.lines, (Lines{"enter Ship", "exit Ship"}));
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Bodies, ::testing::Values(60, 30));

// A trigger weighs in its body's mass like a solid collider: a box resting on the floor with a
// trigger of its size beside it, 3 units out, has its centre of mass past its own edge and tips.
TEST(Bodies, ATriggerWeighsInItsBodysMass) {
  for (const bool trigger : {false, true}) {
    SCOPED_TRACE(trigger ? "with the trigger" : "alone");
    TestWorld world;
    GameObject& floor = place(world, "floor", {0, 0});
    addBox(floor, {20, 1});
    GameObject& box = place(world, "box", {0, 1.01f});
    addBox(box, {1, 1});
    if (trigger) addBox(box, {1, 1}, true).offset = {3, 0};
    addBody(box, BodyType::Dynamic);
    world.frames(120);
    const float degrees = box.localEulerAngles().z;
    if (trigger)
      EXPECT_LT(degrees, -20);
    else
      EXPECT_NEAR(degrees, 0, 0.1f);
  }
}

// --- Contacts ----------------------------------------------------------------------------------

enum class Carrier { None, Kinematic, DynamicWithoutGravity };

struct PassCase {
  const char* name;
  Carrier mover, stand;
  bool moverTrigger, standTrigger;
  bool ignoredLayers;
  Lines moverLines, standLines;
};

const PassCase kPassCases[] = {
    {"MovingTriggerVsStaticSolid",
     Carrier::None,
     Carrier::None,
     true,
     false,
     false,
     {"enter stand", "exit stand"},
     {"enter mover", "exit mover"}},
    {"MovingSolidVsStaticTrigger",
     Carrier::None,
     Carrier::None,
     false,
     true,
     false,
     {"enter stand", "exit stand"},
     {"enter mover", "exit mover"}},
    {"KinematicTriggerVsStaticSolid",
     Carrier::Kinematic,
     Carrier::None,
     true,
     false,
     false,
     {"enter stand", "exit stand"},
     {"enter mover", "exit mover"}},
    {"MovingSolidVsKinematicTrigger",
     Carrier::None,
     Carrier::Kinematic,
     false,
     true,
     false,
     {"enter stand", "exit stand"},
     {"enter mover", "exit mover"}},
    {"KinematicSolidVsStaticSolid",
     Carrier::Kinematic,
     Carrier::None,
     false,
     false,
     false,
     {"collide stand/stand"},
     {"collide mover/mover"}},
    {"DynamicTriggerVsStaticSolid",
     Carrier::DynamicWithoutGravity,
     Carrier::None,
     true,
     false,
     false,
     {"enter stand", "exit stand"},
     {"enter mover", "exit mover"}},
    {"IgnoredLayersInTheKinematicPass",
     Carrier::Kinematic,
     Carrier::None,
     true,
     false,
     true,
     {},
     {}},
    {"IgnoredLayersInBox2D",
     Carrier::DynamicWithoutGravity,
     Carrier::None,
     true,
     false,
     true,
     {},
     {}},
};

void PrintTo(const PassCase& c, std::ostream* out) {
  *out << c.name;
}

class Contacts : public ::testing::TestWithParam<std::tuple<PassCase, int>> {};

// A mover crosses a 1 × 1 stand at 3 units per second, moved by its node.
TEST_P(Contacts, MovedNodesMeetAndLeave) {
  const auto& [c, fps] = GetParam();
  TestWorld world;
  world.runtime.physics().setLayersCollide(3, 4, !c.ignoredLayers);
  GameObject& stand = place(world, "stand", {0, 0}, 4);
  addBox(stand, {1, 1}, c.standTrigger);
  GameObject& mover = place(world, "mover", {-3, 0}, 3);
  addBox(mover, {0.5f, 0.5f}, c.moverTrigger);
  mover.addComponent<Drifter>().velocity = {3, 0};
  for (auto [object, carrier] : {std::pair{&stand, c.stand}, std::pair{&mover, c.mover}}) {
    if (carrier == Carrier::Kinematic) addBody(*object, BodyType::Kinematic);
    if (carrier == Carrier::DynamicWithoutGravity) addBody(*object, BodyType::Dynamic, 0);
  }
  auto& moverLog = mover.addComponent<ContactLog>();
  auto& standLog = stand.addComponent<ContactLog>();
  seconds(world, 1.0, fps);  // mover at x = 0, right inside
  EXPECT_EQ(moverLog.lines.size(), std::min<std::size_t>(c.moverLines.size(), 1));
  seconds(world, 1.0, fps);  // mover at x = 3, out again
  EXPECT_EQ(moverLog.lines, c.moverLines);
  EXPECT_EQ(standLog.lines, c.standLines);
}

std::string contactCaseName(const ::testing::TestParamInfo<Contacts::ParamType>& param) {
  return std::string(std::get<0>(param.param).name) + "At" +
         std::to_string(std::get<1>(param.param)) + "fps";
}

INSTANTIATE_TEST_SUITE_P(Pairs, Contacts,
                         ::testing::Combine(::testing::ValuesIn(kPassCases),
                                            ::testing::Values(60, 30)),
                         contactCaseName);

// A crowd of kinematic triggers arriving in one frame, on a layer that ignores itself (a salvo of
// torpedoes), is more than the kinematic pass puts in its trees at one step. A body that comes
// later meets the one it lands on, and the circle query finds one, however many still wait.
TEST(Contacts, ACrowdArrivingInOneFrameIsFoundByThoseThatComeLater) {
  TestWorld world;
  world.runtime.physics().setLayersCollide(3, 3, false);
  auto crowd = [&](const char* prefix, float y) {
    std::vector<ContactLog*> logs;
    for (int i = 0; i < 300; ++i) {
      GameObject& member = place(world, prefix + std::to_string(i), {static_cast<float>(i), y}, 3);
      addBox(member, {0.5f, 0.5f}, true);
      addBody(member, BodyType::Kinematic);
      logs.push_back(&member.addComponent<ContactLog>());
    }
    world.frames(2);  // one step
    return logs;
  };
  const std::vector<ContactLog*> logs = crowd("m", 0);
  GameObject& lander = place(world, "lander", {100, 0}, 4);
  addBox(lander, {0.5f, 0.5f});
  addBody(lander, BodyType::Kinematic);
  world.frames(2);
  for (int i : {99, 100, 101})
    EXPECT_EQ(logs[static_cast<std::size_t>(i)]->lines, i == 100 ? Lines{"enter lander"} : Lines{})
        << "m" << i;
  crowd("n", 5);
  EXPECT_EQ(namesInCircle(world, {50, 5}, 0.1f), (Lines{"n50"}));
}

// --- Dynamic partners ---------------------------------------------------------------------------

// Kinematic bodies far from any dynamic one are left to the kinematic pass: a dynamic body that
// comes near meets them in the step their shapes first touch, however fast it comes, and a fast
// one does not pass through.
struct ReachCase {
  const char* name;
  std::function<void(TestWorld&, std::vector<GameObject*>&)> setUp;  // the watched object first
  int frame;         // the frame of the watched object's first contact
  const char* line;  // and what it heard
};

engine::Rigidbody2D& addResting(GameObject& o) {
  auto& body = addBody(o, BodyType::Dynamic, 0);
  body.constraints = engine::constraints::FreezeAll;
  return body;
}

const ReachCase kReachCases[] = {
    {"AKinematicSolidDriftsIntoARestingDynamicBody",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& mover = place(world, "mover", {-3, 0});
       addBox(mover, {0.5f, 0.5f});
       addBody(mover, BodyType::Kinematic);
       mover.addComponent<Drifter>().velocity = {3, 0};
       GameObject& stand = place(world, "stand", {0, 0});
       addBox(stand, {1, 1});
       addResting(stand);
       watched = {&mover};
     },
     46, "collide stand/stand"},
    {"AKinematicTriggerMeetsADynamicBodyDrivenIntoIt",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& area = place(world, "area", {0, 0});
       addBox(area, {1, 1}, true);
       addBody(area, BodyType::Kinematic);
       GameObject& sub = place(world, "sub", {4, 0});
       addBox(sub, {0.5f, 0.5f});
       addResting(sub);
       sub.addComponent<Drifter>().velocity = {-3, 0};
       watched = {&area};
     },
     66, "enter sub"},
    {"AFastBodyLandsOnAThinKinematicLedge",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& ledge = place(world, "ledge", {0, 0});
       addBox(ledge, {4, 0.1f});
       addBody(ledge, BodyType::Kinematic);
       GameObject& ball = place(world, "ball", {0, 6});
       addBox(ball, {0.2f, 0.2f});
       addBody(ball, BodyType::Dynamic).setVelocity({0, -150});
       watched = {&ledge, &ball};
     },
     4, "collide ball/ball"},
    {"ABodyFallsOntoAKinematicTriggerFarBelow",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& net = place(world, "net", {0, -3});
       addBox(net, {2, 0.5f}, true);
       addBody(net, BodyType::Kinematic);
       GameObject& ball = place(world, "ball", {0, 0});
       addBox(ball, {0.2f, 0.2f});
       addBody(ball, BodyType::Dynamic);
       watched = {&net};
     },
     46, "enter ball"},
    {"ABodySpawnedAcrossAKinematicColliderMeetsItInItsFirstStep",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& ledge = place(world, "ledge", {0, 0});
       addBox(ledge, {4, 0.1f});
       addBody(ledge, BodyType::Kinematic);
       world.frames(10);
       GameObject& ball = place(world, "ball", {0, 0});
       addBox(ball, {0.2f, 0.2f});
       addBody(ball, BodyType::Dynamic);
       watched = {&ledge};
     },
     1, "collide ball/ball"},
    {"ABodySpawnedAcrossStaticSceneryMeetsItInItsFirstStep",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       GameObject& seabed = place(world, "seabed", {0, 0});
       addBox(seabed, {40, 1});
       world.frames(10);  // no dynamic body anywhere yet
       GameObject& charge = place(world, "charge", {0, 0.5f});
       addBox(charge, {0.3f, 0.3f});
       addBody(charge, BodyType::Dynamic);
       watched = {&seabed};
     },
     1, "collide charge/charge"},
    {"ADynamicTriggerMeetsAKinematicSolidWhenItsLayerTurnsToOneThatMeets",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       world.runtime.physics().setLayersCollide(3, 4, false);
       GameObject& stand = place(world, "stand", {0, 0}, 4);
       addBox(stand, {1, 1});
       addBody(stand, BodyType::Kinematic);
       GameObject& sensor = place(world, "sensor", {0, 0}, 3);
       addBox(sensor, {0.5f, 0.5f}, true);
       addResting(sensor);
       world.frames(10);
       sensor.setLayer(5);
       watched = {&stand};
     },
     1, "enter sensor"},
    {"ADynamicTriggerLongAtRestMeetsABodyAtRestWhenItsLayerTurnsToOneThatMeets",
     [](TestWorld& world, std::vector<GameObject*>& watched) {
       world.runtime.physics().setLayersCollide(3, 4, false);
       GameObject& stand = place(world, "stand", {0, 0}, 4);
       addBox(stand, {1, 1});
       addResting(stand);
       GameObject& sensor = place(world, "sensor", {0, 0}, 3);
       addBox(sensor, {0.5f, 0.5f}, true);
       addResting(sensor);
       world.frames(130);  // both asleep, as Box2D sees them
       sensor.setLayer(5);
       watched = {&stand};
     },
     1, "enter sensor"},
};

void PrintTo(const ReachCase& c, std::ostream* out) {
  *out << c.name;
}

class DynamicPartners : public ::testing::TestWithParam<ReachCase> {};

TEST_P(DynamicPartners, MeetInTheFrameTheyTouch) {
  const ReachCase& c = GetParam();
  TestWorld world;
  std::vector<GameObject*> watched;
  c.setUp(world, watched);
  auto& log = watched.front()->addComponent<ContactLog>();
  int frame = 0;
  for (; frame < 120 && log.lines.empty(); ++frame) world.frames(1);
  EXPECT_EQ(frame, c.frame);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.front(), c.line);
  if (watched.size() > 1) {
    world.frames(60);
    EXPECT_GT(watched[1]->position().y, 0) << "came to rest on the ledge";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DynamicPartners, ::testing::ValuesIn(kReachCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Colliders without a body that rest where they overlap are static and do not meet; the first
// move of one of them is enough.
TEST(ContactStart, RestingCollidersMeetAtTheFirstMoveOfOne) {
  TestWorld world;
  GameObject& water = place(world, "waterSurface", {0, -5});
  addBox(water, {40, 10}, true);
  auto& waterLog = water.addComponent<ContactLog>();
  GameObject& ship = place(world, "Ship", {0, 0});
  addBox(ship, {4, 1});
  world.frames(30);
  EXPECT_TRUE(waterLog.lines.empty());
  ship.addComponent<Drifter>().velocity = {0.5f, 0};
  world.frames(3);  // 0.025 units on
  EXPECT_EQ(waterLog.lines, (Lines{"enter Ship"}));
}

// A kinematic trigger resting on a solid of a layer it ignores meets it the moment either one's
// layer changes to one that collides, and leaves it when that layer changes back, without a move.
TEST(ContactStart, ALayerChangeAloneMeetsAndLeaves) {
  for (const bool sensorChanges : {true, false}) {
    SCOPED_TRACE(sensorChanges ? "the sensor changes layer" : "the stand changes layer");
    TestWorld world;
    world.runtime.physics().setLayersCollide(3, 4, false);
    GameObject& stand = place(world, "stand", {0, 0}, 4);
    addBox(stand, {1, 1});
    GameObject& sensor = place(world, "sensor", {0, 0}, 3);
    addBox(sensor, {0.5f, 0.5f}, true);
    addBody(sensor, BodyType::Kinematic);
    auto& log = sensor.addComponent<ContactLog>();
    GameObject& changing = sensorChanges ? sensor : stand;
    const int home = changing.layer();
    world.frames(5);
    EXPECT_TRUE(log.lines.empty());
    changing.setLayer(5);
    world.frames(2);
    EXPECT_EQ(log.lines, (Lines{"enter stand"}));
    changing.setLayer(home);
    world.frames(2);
    EXPECT_EQ(log.lines, (Lines{"enter stand", "exit stand"}));
  }
}

enum class Ending { DisableCollider, DeactivateObject, RemoveObject };

// Triggers sitting on a solid hear the contact end however the solid goes (a kinematic one
// from the kinematic pass, a dynamic one from Box2D); the solid's own components hear of it
// only while its object is still active.
TEST(ContactEnds, TheOtherSideHearsTheExitWhenOneSideGoes) {
  for (Ending ending : {Ending::DisableCollider, Ending::DeactivateObject, Ending::RemoveObject}) {
    TestWorld world;
    GameObject& stand = place(world, "stand", {0, 0});
    auto& standBox = addBox(stand, {4, 1});
    auto& standLog = stand.addComponent<ContactLog>();
    std::vector<ContactLog*> moverLogs;
    for (BodyType type : {BodyType::Kinematic, BodyType::Dynamic}) {
      GameObject& mover = place(world, "mover", {type == BodyType::Kinematic ? -1.0f : 1.0f, 0});
      addBox(mover, {0.5f, 0.5f}, true);
      addBody(mover, type, 0);
      moverLogs.push_back(&mover.addComponent<ContactLog>());
    }
    world.frames(2);
    switch (ending) {
      case Ending::DisableCollider:
        standBox.setEnabled(false);
        break;
      case Ending::DeactivateObject:
        stand.setActive(false);
        break;
      case Ending::RemoveObject:
        standBox.destroy(stand.ref());
        break;
    }
    world.frames(2);
    for (ContactLog* log : moverLogs) EXPECT_EQ(log->lines, (Lines{"enter stand", "exit stand"}));
    if (ending == Ending::DisableCollider) {
      EXPECT_EQ(standLog.lines, (Lines{"enter mover", "enter mover", "exit mover", "exit mover"}));
    } else if (ending == Ending::DeactivateObject) {
      EXPECT_EQ(standLog.lines, (Lines{"enter mover", "enter mover"}));
    }
  }
}

// A crowd of torpedoes inside the water's trigger: half of them go at once, the area hears each
// exit in the order they were made; a rebuilt shape is no news; the rest leave by moving out.
TEST(ContactEnds, ACrowdLeavingAtOnceEndsEachContactOnce) {
  TestWorld world;
  GameObject& water = place(world, "water", {0, -5});
  addBox(water, {40, 10}, true);
  auto& waterLog = water.addComponent<ContactLog>();
  std::vector<GameObject*> crowd;
  for (int i = 0; i < 40; ++i) {
    GameObject& torpedo = place(world, "t" + std::to_string(i), {-10 + 0.5f * i, -1});
    addBox(torpedo, {0.5f, 0.1f});
    addBody(torpedo, BodyType::Kinematic);
    crowd.push_back(&torpedo);
  }
  world.frames(2);
  ASSERT_EQ(waterLog.lines.size(), crowd.size());
  waterLog.lines.clear();
  Lines expected;
  for (std::size_t i = 0; i < crowd.size(); i += 2) {
    world.scene().destroy(crowd[i]->ref());
    expected.push_back("exit " + crowd[i]->name());
  }
  world.frames(1);
  EXPECT_EQ(waterLog.lines, expected);
  crowd[1]->getComponent<engine::BoxCollider2D>()->size = {0.6f, 0.1f};
  world.frames(2);
  EXPECT_EQ(waterLog.lines, expected) << "a rebuilt shape stays in";
  expected.clear();
  for (std::size_t i = 1; i < crowd.size(); i += 2) {
    crowd[i]->setLocalPosition({crowd[i]->localPosition().x, 5, 0});
    expected.push_back("exit " + crowd[i]->name());
  }
  waterLog.lines.clear();
  world.frames(2);
  EXPECT_EQ(waterLog.lines, expected);
}

// Triggers on a grid move, change layer and size, switch their colliders off and on, go and come,
// in random turns; after every step the contacts their objects heard of are exactly the pairs
// that overlap on layers that meet, worked out by hand. All of them ride on kinematic bodies (the
// kinematic pass), or most on dynamic ones (held in place, as a submarine holds its sight) and the
// rest on kinematic ones, and they also turn from one kind of body to the other.
void expectTriggerGridAgreesWithEveryPairTestedByHand(std::uint64_t seed, bool dynamicToo) {
  engine::RuntimeOptions options;
  options.fixedStepSeconds = 1.0 / 60;  // one step a frame
  TestWorld world(options);
  world.runtime.physics().setLayersCollide(3, 3, false);
  engine::Random random(seed);
  struct Member {
    engine::ObjectRef object;
    int x = 0, y = 0;  // in half units
  };
  std::vector<Member> members;
  int made = 0;
  auto setKind = [](GameObject& o, bool dynamic) {
    auto& body = *o.getComponent<engine::Rigidbody2D>();
    body.bodyType = dynamic ? BodyType::Dynamic : BodyType::Kinematic;
    body.gravityScale = 0;
    body.constraints = engine::constraints::FreezeAll;
  };
  auto add = [&] {
    Member m{{}, random.range(-6, 7), random.range(-6, 7)};
    GameObject& o =
        place(world, "o" + std::to_string(made++), {0.5f * m.x, 0.5f * m.y}, random.range(3, 5));
    addBox(o, {0.7f, 0.7f}, true);
    o.addComponent<engine::Rigidbody2D>();
    setKind(o, dynamicToo && random.range(0, 3) != 0);
    o.addComponent<ContactLog>();
    m.object = o.ref();
    members.push_back(m);
  };
  for (int i = 0; i < 60; ++i) add();
  auto heard = [](GameObject& o) {
    std::set<std::string> names;
    for (const std::string& line : o.getComponent<ContactLog>()->lines) {
      const bool enter = line.starts_with("enter ");
      const std::string name = line.substr(line.find(' ') + 1);
      if (enter)
        EXPECT_TRUE(names.insert(name).second) << o.name() << " entered twice " << name;
      else
        EXPECT_EQ(names.erase(name), 1u) << o.name() << " left " << name << " unentered";
    }
    return names;
  };
  auto live = [](const Member& m) {
    GameObject* o = m.object.get();
    return o && o->getComponent<engine::BoxCollider2D>()->enabled();
  };
  for (int frame = 0; frame < 200; ++frame) {
    world.frames(1);
    for (const Member& a : members) {
      if (!a.object) continue;
      std::set<std::string> expected;
      for (const Member& b : members)
        if (&a != &b && live(a) && live(b) && std::abs(a.x - b.x) <= 1 &&
            std::abs(a.y - b.y) <= 1 && !(a.object->layer() == 3 && b.object->layer() == 3))
          expected.insert(b.object->name());
      ASSERT_EQ(heard(*a.object.get()), expected) << a.object->name() << " at frame " << frame;
    }
    for (int turn = 0; turn < 8; ++turn) {
      Member& m =
          members[static_cast<std::size_t>(random.range(0, static_cast<int>(members.size())))];
      GameObject* o = m.object.get();
      if (!o) continue;
      auto& box = *o->getComponent<engine::BoxCollider2D>();
      // Only triggers on dynamic bodies turn kind (5); all may go and come (6).
      const int change = random.range(0, dynamicToo ? 7 : 6);
      switch (change == 5 && !dynamicToo ? 6 : change) {
        case 0:
        case 1:
          m.x += random.range(-1, 2);
          m.y += random.range(-1, 2);
          o->setLocalPosition({0.5f * m.x, 0.5f * m.y, 0});
          break;
        case 2:
          o->setLayer(o->layer() == 3 ? 4 : 3);
          break;
        case 3:
          box.size = box.size.x < 0.75f ? Vec2{0.8f, 0.8f} : Vec2{0.7f, 0.7f};
          break;
        case 4:
          box.setEnabled(!box.enabled());
          break;
        case 5:
          setKind(*o, o->getComponent<engine::Rigidbody2D>()->bodyType != BodyType::Dynamic);
          break;
        case 6:
          world.scene().destroy(o->ref());
          add();
          break;
      }
    }
  }
}

TEST(ContactEnds, TriggersAgreeWithEveryPairTestedByHand) {
  for (const bool dynamicToo : {false, true}) {
    SCOPED_TRACE(dynamicToo ? "on dynamic and kinematic bodies" : "on kinematic bodies");
    expectTriggerGridAgreesWithEveryPairTestedByHand(dynamicToo ? 5 : 11, dynamicToo);
  }
}

// A trigger riding on a dynamic body, turned a quarter turn, meets exactly the shapes that reach
// into it (Box2D's polygons carry a skin of 0.01), whether their centres are inside it or not.
TEST(ContactStart, ATurnedTriggerOfADynamicBodyMeetsExactlyTheShapesThatReachIntoIt) {
  TestWorld world;
  GameObject& sub = place(world, "sub", {0, 0});
  sub.setLocalEulerAngles({0, 0, 90});
  addResting(sub);
  addBox(sub, {2, 1}, true);  // turned: x from -0.5 to 0.5, y from -1 to 1
  struct Case {
    const char* name;
    Vec2 at;
    bool circle;  // of radius 0.2, else a 0.2 × 0.2 box turned 45°
    bool touches;
  };
  const Case cases[] = {
      {"circleInside", {0.3f, 0.8f}, true, true},
      {"circleRimInTheSkin", {0.706f, 0}, true, true},
      {"circleJustApart", {0.73f, 0}, true, false},
      {"circleByACorner", {0.6f, 1.1f}, true, true},
      {"boxInside", {-0.4f, -0.9f}, false, true},
      {"boxAcrossTheEdge", {-0.6f, 0.5f}, false, true},
      {"boxApart", {-0.68f, 0.5f}, false, false},
  };
  Lines expected;
  for (const Case& c : cases) {
    GameObject& o = place(world, c.name, c.at);
    if (c.circle) {
      o.addComponent<engine::CircleCollider2D>().radius = 0.2f;
    } else {
      o.setLocalEulerAngles({0, 0, 45});
      addBox(o, {0.2f, 0.2f});
    }
    addResting(o);
    if (c.touches) expected.push_back(std::string("enter ") + c.name);
  }
  auto& log = sub.addComponent<ContactLog>();
  world.frames(3);
  std::sort(log.lines.begin(), log.lines.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(log.lines, expected);
}

// Triggers on dynamic bodies made far apart in a scene's life (a boss's sight from the level's
// start and a new submarine's) hear the exits of the shapes that go from both of them.
TEST(ContactEnds, TriggersOfDynamicBodiesMadeFarApartHearTheirPartnersGo) {
  TestWorld world;
  std::vector<GameObject*> partners;
  auto sightAt = [&](float x) {
    GameObject& sight = place(world, "sight", {x, 0});
    addBox(sight, {1, 1}, true);
    addResting(sight);
    sight.addComponent<ContactLog>();
    return &sight;
  };
  auto partnerAt = [&](float x) {
    GameObject& partner = place(world, "partner", {x, 0});
    addBox(partner, {0.5f, 0.5f});
    addResting(partner);
    partners.push_back(&partner);
  };
  auto fill = [&] {
    for (int i = 0; i < 3000; ++i) place(world, "filler", {100, 0}).addComponent<Drifter>();
  };
  // The old sight's partner comes last: the pairs' second colliders run the other way round.
  GameObject* old = sightAt(0);
  fill();
  GameObject* young = sightAt(5);
  partnerAt(5);
  fill();
  partnerAt(0);
  world.frames(2);
  for (GameObject* partner : partners) world.scene().destroy(partner->ref());
  world.frames(1);
  for (GameObject* sight : {old, young})
    EXPECT_EQ(sight->getComponent<ContactLog>()->lines, (Lines{"enter partner", "exit partner"}));
}

// A depth charge lands where two submarines overlap and removes itself at the first contact:
// the second contact of the same step still reaches both sides.
TEST(ContactDelivery, EveryContactOfAStepArrivesAfterAnEarlierOneRemovedItsObject) {
  TestWorld world;
  GameObject& left = place(world, "left", {-0.5f, 0});
  GameObject& right = place(world, "right", {0.5f, 0});
  for (GameObject* sub : {&left, &right}) {
    addBox(*sub, {1, 1});
    sub->addComponent<ContactLog>();
  }
  GameObject& charge = place(world, "charge", {0, 1});
  addBox(charge, {1, 0.2f});
  addBody(charge, BodyType::Dynamic);
  auto& chargeLog = charge.addComponent<ContactLog>();
  chargeLog.removeSelfOnContact = true;
  engine::ObjectRef chargeRef = charge.ref();
  world.frames(60);
  EXPECT_FALSE(chargeRef);
  EXPECT_EQ(left.getComponent<ContactLog>()->lines, (Lines{"collide charge/charge"}));
  EXPECT_EQ(right.getComponent<ContactLog>()->lines, (Lines{"collide charge/charge"}));
}

// A trigger callback rebuilds the world around it: the mover takes a body of its own, takes the
// first stand's collider away and removes it, and asks the circle query. The other contact of
// the same step still arrives, the taken collider ends, and moving onto the new body is no news.
TEST(ContactDelivery, CallbacksMayRebuildTheWorldMidDelivery) {
  TestWorld world;
  for (const char* name : {"A", "B"}) {
    GameObject& stand = place(world, name, {0, 0});
    addBox(stand, {1, 1});
  }
  GameObject& mover = place(world, "mover", {-2, 0});
  addBox(mover, {0.5f, 0.5f}, true);
  mover.addComponent<Drifter>().velocity = {2, 0};
  auto& log = mover.addComponent<ContactLog>();
  log.onEnter = [&](engine::Collider2D& other) {
    if (other.object().name() != "A") return;
    mover.addComponent<engine::Rigidbody2D>().gravityScale = 0;
    other.setEnabled(false);
    other.destroy(other.object().ref());
    EXPECT_EQ(world.runtime.physics().overlapCircle({0, 0}, 0.1f).size(), 1u) << "B alone";
  };
  world.frames(60);  // the mover at x = 0
  EXPECT_EQ(log.lines, (Lines{"enter A", "enter B", "exit A"}));
  world.frames(60);  // and out at x = 2
  EXPECT_EQ(log.lines, (Lines{"enter A", "enter B", "exit A", "exit B"}));
}

// The submarine's hull is a child of the object with the submarine's body: a charge that hits
// it is told of the submarine, and the hull's own object is told of the charge.
TEST(ContactDelivery, CollisionNamesTheObjectThatCarriesTheBody) {
  TestWorld world;
  GameObject& sub = place(world, "Sub", {0, 0});
  addBody(sub, BodyType::Kinematic);
  GameObject& hull = world.scene().createObject("Hull");
  hull.setParent(&sub, false);
  hull.setLocalPosition({0.5f, 0, 0});
  addBox(hull, {2, 1});
  auto& hullLog = hull.addComponent<ContactLog>();
  auto& subLog = sub.addComponent<ContactLog>();
  GameObject& charge = place(world, "Charge", {0.5f, 2});
  addBox(charge, {0.3f, 0.3f});
  addBody(charge, BodyType::Dynamic);
  auto& chargeLog = charge.addComponent<ContactLog>();
  world.frames(60);
  EXPECT_EQ(chargeLog.lines, (Lines{"collide Sub/Hull"}));
  EXPECT_EQ(hullLog.lines, (Lines{"collide Charge/Charge"}));
  EXPECT_TRUE(subLog.lines.empty());
}

// --- Circle query ------------------------------------------------------------------------------

TEST(OverlapCircle, FindsExactlyTheShapesThatReachIntoTheCircle) {
  TestWorld world;
  struct Case {
    const char* name;
    Vec2 at;
    float degrees, scale;
    bool trigger;
    int layer;
    bool found;
  };
  // The circle: radius 1 around the origin. Boxes are 0.5 × 0.5 before scaling. Box2D's
  // polygons carry a skin of 0.01, as for its own contacts.
  const Case cases[] = {
      {"edge", {1.2f, 0}, 0, 1, false, 0, true},            // reaches 0.95: just inside
      {"outside", {1.3f, 0}, 0, 1, false, 0, false},        // starts at 1.05
      {"corner", {0.9f, 0.9f}, 0, 1, false, 0, true},       // corner at 0.92 from the centre
      {"diamond", {0.95f, 0.95f}, 45, 1, false, 0, false},  // bounds overlap, shape 1.09 away
      {"scaled", {-1.4f, 0}, 0, 2, false, 0, true},         // twice the size: reaches 0.9
      {"trigger", {0, -0.5f}, 0, 1, true, 7, true},         // triggers and every layer count
  };
  Lines expected;
  for (const Case& c : cases) {
    GameObject& o = place(world, c.name, c.at, c.layer);
    o.setLocalEulerAngles({0, 0, c.degrees});
    o.setLocalScale({c.scale, c.scale, 1});
    addBox(o, {0.5f, 0.5f}, c.trigger);
    if (c.found) expected.push_back(c.name);
  }
  auto query = [&] { return namesInCircle(world, {0, 0}, 1); };
  EXPECT_EQ(query(), expected) << "before any step, too";

  // Game code changes a collider and moves a node; the next query sees both at once.
  world.scene().findByName("outside")->getComponent<engine::BoxCollider2D>()->size = {0.8f, 0.5f};
  world.scene().findByName("edge")->setLocalPosition({3, 0, 0});
  EXPECT_EQ(query(), (Lines{"outside", "corner", "scaled", "trigger"}));
}

// Kinematic colliders that Box2D pairs (near a dynamic body) and those it leaves to the kinematic
// pass are found alike, each once, also when moved since the last step.
TEST(OverlapCircle, FindsCollidersNearAndFarFromDynamicBodiesOnce) {
  TestWorld world;
  GameObject& ball = place(world, "ball", {0, 0});
  addBox(ball, {0.5f, 0.5f});
  addResting(ball);
  GameObject& ledge = place(world, "ledge", {0, -0.3f});
  addBox(ledge, {2, 0.1f});
  addBody(ledge, BodyType::Kinematic);
  GameObject& torpedo = place(world, "torpedo", {30, 0});
  addBox(torpedo, {0.5f, 0.1f});
  addBody(torpedo, BodyType::Kinematic);
  world.frames(2);
  auto query = [&](Vec2 at) { return namesInCircle(world, at, 1); };
  EXPECT_EQ(query({0, 0}), (Lines{"ball", "ledge"}));
  EXPECT_EQ(query({30, 0}), (Lines{"torpedo"}));
  torpedo.setLocalPosition({0.5f, 0.5f, 0});
  EXPECT_EQ(query({0, 0}), (Lines{"ball", "ledge", "torpedo"}));
  torpedo.setLocalPosition({-30, 0, 0});
  EXPECT_EQ(query({-30, 0}), (Lines{"torpedo"}));
  world.frames(1);
  EXPECT_EQ(query({0, 0}), (Lines{"ball", "ledge"}));
}

// A trigger riding on a dynamic body (a submarine's sight) is found where its body is, also when
// its node moved since the last step.
TEST(OverlapCircle, FindsTheTriggersOfDynamicBodies) {
  TestWorld world;
  GameObject& sub = place(world, "sub", {0, 0});
  addBox(sub, {2, 0.4f});
  addResting(sub);
  GameObject& sight = world.scene().createObject("sight");
  sight.setParent(&sub, false);
  addBox(sight, {1, 8}, true).offset = {0, 4};
  world.frames(2);
  auto query = [&](Vec2 at) { return namesInCircle(world, at, 0.5f); };
  EXPECT_EQ(query({0, 6}), (Lines{"sight"}));
  EXPECT_EQ(query({0, 0}), (Lines{"sub", "sight"}));
  sub.setLocalPosition({10, 0, 0});
  EXPECT_EQ(query({10, 6}), (Lines{"sight"}));
  EXPECT_TRUE(query({0, 6}).empty());
}

// --- Scene data ----------------------------------------------------------------------------------

class PhysicsSceneData : public ::testing::Test {
 protected:
  std::optional<engine::LoadError> load(const std::string& physicsBlock,
                                        const std::string& objects) {
    std::filesystem::create_directories(root_ / "scenes");
    std::ofstream(root_ / "scenes/test.json")
        << R"({"physics": )" + physicsBlock + R"(, "objects": [)" + objects + "]}";
    engine::RuntimeOptions options;
    options.assetRoots = {root_};
    options.scenes = {"scenes/test.json"};
    world_ = std::make_unique<TestWorld>(options);
    return world_->runtime.loadScene(0);
  }

  testing_support::TempFolder root_;
  std::unique_ptr<TestWorld> world_;
};

TEST_F(PhysicsSceneData, SetsGravityAndTheLayerPairsThatDoNotCollide) {
  const std::string objects = R"(
    {"name": "ignoredFloor", "layer": 4, "position": [-5, 0],
     "components": [{"type": "BoxCollider2D", "size": [4, 1]}]},
    {"name": "floor", "layer": 5, "position": [5, 0],
     "components": [{"type": "BoxCollider2D", "size": [4, 1]}]},
    {"name": "overIgnored", "layer": 3, "position": [-5, 2],
     "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.25}]},
    {"name": "overFloor", "layer": 3, "position": [5, 2],
     "components": [{"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.25}]})";
  ASSERT_FALSE(load(R"({"gravity": [0, -2], "ignore": [[3, 4], [7, 7]]})", objects));
  engine::Physics& physics = world_->runtime.physics();
  EXPECT_EQ(physics.gravity(), (Vec2{0, -2}));
  EXPECT_FALSE(physics.collisionMatrix().collides(4, 3));
  EXPECT_FALSE(physics.collisionMatrix().collides(7, 7));
  EXPECT_TRUE(physics.collisionMatrix().collides(3, 5));
  world_->frames(180);
  engine::Scene& scene = world_->scene();
  EXPECT_LT(scene.findByName("overIgnored")->position().y, -1) << "fell through";
  EXPECT_NEAR(scene.findByName("overFloor")->position().y, 0.75f, 0.02f) << "landed";
}

TEST_F(PhysicsSceneData, BadDataNamesTheField) {
  struct Case {
    const char* block;
    const char* field;
  };
  for (const Case& c :
       {Case{R"({"gravity": [0]})", "physics.gravity"},
        Case{R"({"ignore": [[3, 32]]})", "physics.ignore"},
        Case{R"({"ignore": [3, 4]})", "physics.ignore"},
        Case{R"({"gravitee": [0, 1]})", "physics.gravitee"}, Case{R"([0, 1])", "physics"}}) {
    const auto error = load(c.block, "");
    ASSERT_TRUE(error) << c.block;
    EXPECT_EQ(error->field, c.field) << c.block;
    EXPECT_EQ(error->file, "scenes/test.json");
  }
}

}  // namespace
