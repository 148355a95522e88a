/*
 * These tests build objects directly in code, without scene files, and check placement, lookup,
 * component callbacks and template copies. Time moves only when a test calls frames(), so which
 * callbacks have run, and whether a delayed removal is due, follows from the number of frames.
 * Objects belong to the world's scene, and tests that destroy something either copy what they need
 * first or watch it through a reference.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fields.h"
#include "test_world.h"

namespace {
using engine::GameObject;
using engine::Vec3;
using testing_support::TestWorld;

// The tolerance absorbs rounding from rotations. Angles are compared as plain numbers, so 360
// wouldn't match 0.
void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST(Node, WorldAndLocalPlacementThroughARotatedScaledParent) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  parent.setLocalPosition({10, 5, 1});
  parent.setLocalEulerAngles({0, 0, 90});
  parent.setLocalScale({2, 2, 1});
  GameObject& child = world.scene().createObject("child");
  child.setParent(&parent, false);
  child.setLocalPosition({1, 0, 0.5f});
  // The parent applies scale, then rotation, then position: (1, 0, 0.5) scaled by (2, 2, 1) is (2,
  // 0, 0.5), turned 90 degrees about z is (0, 2, 0.5), and moved by (10, 5, 1) is (10, 7, 1.5).
  expectNear(child.position(), {10, 7, 1.5f});
  expectNear(child.eulerAngles(), {0, 0, 90});
  expectNear(parent.inverseTransformPoint(child.position()), {1, 0, 0.5f});

  child.setPosition({0, 0, 0});
  expectNear(child.position(), {0, 0, 0});

  // Keeping the world placement while moving to the top level.
  child.setPosition({3, 4, 0});
  // With true the world placement is kept, so the former parent's turn of 90 degrees and scale of
  // 2 move into the child's own local values.
  child.setParent(nullptr, true);
  expectNear(child.localPosition(), {3, 4, 0});
  expectNear(child.localEulerAngles(), {0, 0, 90});
  expectNear(child.localScale(), {2, 2, 1});
}

TEST(Node, TranslateMovesAlongTheNodesOwnAxes) {
  TestWorld world;
  GameObject& node = world.scene().createObject("torpedo");
  node.setLocalEulerAngles({0, 0, 90});
  node.translate({0, 2, 0});  // up is world -x when turned 90 degrees
  expectNear(node.position(), {-2, 0, 0});
  expectNear(Vec3{node.up().x, node.up().y, 0}, {-1, 0, 0});
}

TEST(Scene, FindsByTagNameAndPathAndNavigatesTheHierarchy) {
  TestWorld world;
  GameObject& hud = world.scene().createObject("Hud");
  GameObject& bar = world.scene().createObject("Bar");
  bar.setParent(&hud);
  GameObject& ship = world.scene().createObject("Ship");
  ship.setTag("Player");
  EXPECT_EQ(world.scene().findWithTag("Player"), &ship);
  EXPECT_EQ(world.scene().findByName("Bar"), &bar);
  EXPECT_EQ(world.scene().findByPath("Hud/Bar"), &bar);
  EXPECT_EQ(hud.child(0), &bar);
  // An index past the last child gives null.
  EXPECT_EQ(hud.child(1), nullptr);
  EXPECT_EQ(&bar.root(), &hud);
  ship.setActive(false);
  EXPECT_EQ(world.scene().findWithTag("Player"), nullptr) << "tags find active objects only";
}

// Writes down each callback in the order it arrives. The log lives in the component and is freed
// with it.
class Lifecycle : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Lifecycle>&) {}
  void awake() override { log.push_back("awake"); }
  void onEnable() override { log.push_back("enable"); }
  void start() override { log.push_back("start"); }
  void update() override { log.push_back("update"); }
  void onDisable() override { log.push_back("disable"); }
  void onDestroy() override { log.push_back("destroy"); }
  std::vector<std::string> log;
};
IRONWAKE_COMPONENT(Lifecycle)

TEST(Component, LifecycleAcrossActivationAndRemoval) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  GameObject& object = world.scene().createObject("o");
  object.setParent(&parent);
  // The object itself stays active; its inactive parent alone holds back the callbacks.
  parent.setActive(false);
  auto& c = object.addComponent<Lifecycle>();
  EXPECT_TRUE(c.log.empty()) << "nothing runs on an inactive object";
  // From here the log grows by awake, enable, start and update by the end of the first frame, then
  // by disable. The frame while disabled adds nothing. Enabling, then switching the parent off and
  // on, adds enable, disable, enable, and the last frame adds only update: awake and start run
  // once in a component's life.
  parent.setActive(true);
  world.frames(1);
  c.setEnabled(false);
  world.frames(1);
  c.setEnabled(true);
  parent.setActive(false);
  parent.setActive(true);
  world.frames(1);
  // Copied before the destruction, so "destroy" isn't among the expected entries.
  std::vector<std::string> log = c.log;
  world.scene().destroy(parent.ref());
  world.frames(1);
  // The component is freed now; read what it logged before.
  const std::vector<std::string> expected = {"awake",  "enable",  "start",  "update", "disable",
                                             "enable", "disable", "enable", "update"};
  EXPECT_EQ(log, expected);
}

TEST(Component, AddedAndRemovedAtRunTimeAlsoAfterADelay) {
  TestWorld world;
  GameObject& object = world.scene().createObject("o");
  auto& c = object.addComponent<Lifecycle>();
  engine::Ref<Lifecycle> ref(&c);
  EXPECT_EQ(c.log, (std::vector<std::string>{"awake", "enable"}));
  world.scene().destroyComponent(ref.untyped(), 0.1f);
  // Five frames are about 0.083 s, short of the 0.1 s delay; the sixth reaches it.
  world.frames(5);
  EXPECT_TRUE(ref);
  world.frames(1);
  EXPECT_FALSE(ref);
  EXPECT_TRUE(object.ref()) << "the object stays";
}

// A template with references inside its own tree and one to an outside object.
class Linked : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Linked>& c) {
    // Instantiating carries over the declared fields. `notCopied` is left out on purpose, so a
    // copy starts with its initial 0 even though the template holds 7.
    c.field("inside", &Linked::inside)
        .field("outside", &Linked::outside)
        .field("self", &Linked::self)
        .field("power", &Linked::power);
  }
  engine::ObjectRef inside, outside;
  engine::Ref<Linked> self;
  int power = 100;
  int notCopied = 0;
};
IRONWAKE_COMPONENT(Linked)

TEST(Template, CopiesPointInsideTheCopyAndOutsideReferencesStay) {
  TestWorld world;
  GameObject& outside = world.scene().createObject("outside");
  GameObject& root = world.scene().createObject("sub", true);
  GameObject& gun = world.scene().createObject("gun", true);
  gun.setParent(&root, false);
  gun.setLocalPosition({1, 0, 0});
  auto& linked = root.addComponent<Linked>();
  linked.inside = gun.ref();
  linked.outside = outside.ref();
  linked.self = &linked;
  linked.power = 250;
  linked.notCopied = 7;
  world.scene().addTemplate("sub", root);

  // The copy's gun sits at (1, 0, 0) from its root; turned 90 degrees that is (0, 1, 0), and moved
  // by (5, 0, 0) it is (5, 1, 0).
  GameObject& copy = world.scene().instantiate(root, {5, 0, 0}, {0, 0, 90});
  auto* copied = copy.getComponent<Linked>();
  ASSERT_NE(copied, nullptr);
  // References into the template's own tree must lead to the matching part of the copy, or every
  // copy would act on the template's gun.
  EXPECT_EQ(copied->inside.get(), copy.child(0));
  EXPECT_EQ(copied->outside.get(), &outside);
  EXPECT_EQ(copied->self.get(), copied);
  EXPECT_EQ(copied->power, 250);
  EXPECT_EQ(copied->notCopied, 0) << "run-time state starts fresh";
  expectNear(copy.child(0)->position(), {5, 1, 0});
  EXPECT_TRUE(copy.activeInHierarchy());
  EXPECT_FALSE(root.activeInHierarchy()) << "templates never run";
}

}  // namespace
