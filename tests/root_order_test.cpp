// The top-level objects keep the order they joined in through removals, spawns and moves in and
// out of parents (updates, the dump and drawing follow it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/random.h"
#include "test_world.h"

namespace {
using engine::GameObject;
using testing_support::TestWorld;

// Copies the names out, so the list stays readable after the objects themselves are removed;
// Witness relies on this to hand a mid-removal snapshot back to its test.
std::vector<std::string> rootNames(const engine::Scene& scene) {
  std::vector<std::string> names;
  for (const GameObject* root : scene.roots()) names.push_back(root->name());
  return names;
}

// Index i in the result is the object named "r" plus i, which lets the tests pick objects by
// number and compare by name. The pointers are only usable until the frame that carries out an
// object's removal.
std::vector<GameObject*> makeRoots(engine::Scene& scene, int count) {
  std::vector<GameObject*> roots;
  for (int i = 0; i < count; ++i) roots.push_back(&scene.createObject("r" + std::to_string(i)));
  return roots;
}

TEST(RootOrder, KeptAfterRemovalsInTheMiddleAndAtTheEnds) {
  struct Case {
    std::vector<int> removed;
    std::vector<std::string> left;
  };
  // The cases cover a middle run, each end, an unsorted request, the same object asked for twice,
  // and everything. For {5, 0, 3}, taking r5, r0 and r3 out of r0 to r5 must leave r1, r2, r4
  // whatever the order of the requests.
  const std::vector<Case> cases = {
      {{2, 3}, {"r0", "r1", "r4", "r5"}},    {{0}, {"r1", "r2", "r3", "r4", "r5"}},
      {{5}, {"r0", "r1", "r2", "r3", "r4"}}, {{5, 0, 3}, {"r1", "r2", "r4"}},
      {{1, 1, 4}, {"r0", "r2", "r3", "r5"}}, {{0, 1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    TestWorld world;
    const std::vector<GameObject*> roots = makeRoots(world.scene(), 6);
    // Asking for removal leaves the object in place until the frame runs, so the repeated index in
    // {1, 1, 4} still reads a live object the second time.
    for (const int i : c.removed) world.scene().destroy(roots[static_cast<std::size_t>(i)]->ref());
    world.frames(1);
    EXPECT_EQ(rootNames(world.scene()), c.left) << "removed first: " << c.removed.front();
    EXPECT_EQ(world.scene().objectCount(), c.left.size());
  }
}

// In its update, removes two other top-level objects and spawns one, in the same frame.
class Culler : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Culler>&) {}
  void update() override {
    // Without this guard a second update would spawn another object.
    if (done) return;
    done = true;
    for (const engine::ObjectRef& target : targets) object().scene().destroy(target);
    object().scene().createObject("spawned");
  }
  std::vector<engine::ObjectRef> targets;
  bool done = false;
};
IRONWAKE_COMPONENT(Culler)

// What the scene shows to a component being removed: those removed before it are gone, it is
// still there.
class Witness : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Witness>&) {}
  // Runs while the removals of a frame are being carried out. The spawn at the end changes the
  // top-level list in the middle of that work, and the new object must still land last. Both
  // pointers are written without a check, so the test has to set them before the frame runs.
  void onDestroy() override {
    *seen = rootNames(object().scene());
    *foundGone = object().scene().findByName(goneName) != nullptr;
    object().scene().createObject("from-destroy");
  }
  std::vector<std::string>* seen = nullptr;
  std::string goneName;
  bool* foundGone = nullptr;
};
IRONWAKE_COMPONENT(Witness)

TEST(RootOrder, RemovalsDuringUpdatesAndSpawnsInTheSameFrame) {
  TestWorld world;
  const std::vector<GameObject*> roots = makeRoots(world.scene(), 5);
  // The culler sits on r2 with one target before it and one after, so the list shrinks on both
  // sides of the object being updated. r3 must survive between them and "spawned" must come last.
  auto& culler = roots[2]->addComponent<Culler>();
  culler.targets = {roots[1]->ref(), roots[4]->ref()};
  world.frames(1);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r2", "r3", "spawned"}));
}

TEST(RootOrder, OnDestroySeesThoseRemovedBeforeItGone) {
  TestWorld world;
  const std::vector<GameObject*> roots = makeRoots(world.scene(), 5);
  std::vector<std::string> seen;
  auto& witness = roots[3]->addComponent<Witness>();
  witness.seen = &seen;
  witness.goneName = "r1";
  // Starts as true so that the later check for false fails if onDestroy never ran.
  bool foundGone = true;
  witness.foundGone = &foundGone;
  world.scene().destroy(roots[1]->ref());
  world.scene().destroy(roots[3]->ref());
  world.frames(1);
  // r1 was asked to go first and is already missing, while r3, whose component is looking, is
  // still listed.
  EXPECT_EQ(seen, (std::vector<std::string>{"r0", "r2", "r3", "r4"}));
  EXPECT_FALSE(foundGone);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r2", "r4", "from-destroy"}));
}

// Moves between parents show in the list at once, so no frame is run here. r2 returns before r1,
// which gives r0, r3, r2, r1: an object coming back does not regain its old place.
TEST(RootOrder, LeavingForAParentAndComingBackGoesToTheEnd) {
  TestWorld world;
  const std::vector<GameObject*> roots = makeRoots(world.scene(), 4);
  roots[1]->setParent(roots[0]);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r2", "r3"}));
  roots[2]->setParent(roots[0]);
  roots[2]->setParent(nullptr);
  roots[1]->setParent(nullptr);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r3", "r2", "r1"}));
}

// Random frames of spawns, removals and moves in and out of parents, against a plain list that
// takes each change at once.
TEST(RootOrder, AgreesWithAPlainListThroughRandomFrames) {
  TestWorld world;
  engine::Random random(17);
  std::vector<std::string> expected;
  std::vector<engine::ObjectRef> live;
  // Never reset, so each name is unique and erasing by name from the expected list takes out one
  // object at most.
  int made = 0;
  for (int frame = 0; frame < 200; ++frame) {
    // Every name asked to go is put in removed, which blocks later moves; only those without a
    // parent at that moment go in leaving, as children are not in the expected list.
    std::vector<std::string> leaving, removed;  // top-level ones, all of them
    const int changes = random.range(0, 12);
    for (int change = 0; change < changes; ++change) {
      const int kind = random.range(0, 4);
      // The upper bound of range has to be exclusive here, since the result is used directly as an
      // index into live.
      GameObject* some =
          live.empty()
              ? nullptr
              : live[static_cast<std::size_t>(random.range(0, static_cast<int>(live.size())))]
                    .get();
      if (kind == 0 || !some) {
        GameObject& object = world.scene().createObject("o" + std::to_string(made++));
        live.push_back(object.ref());
        expected.push_back(object.name());
      } else if (kind == 1) {
        world.scene().destroy(some->ref());
        removed.push_back(some->name());
        if (!some->parent()) leaving.push_back(some->name());
      } else if (std::find(removed.begin(), removed.end(), some->name()) != removed.end()) {
        continue;  // it leaves at the end of the frame from where it was asked to
      } else if (kind == 2 && !some->parent() && some != live.front().get()) {
        some->setParent(live.front().get());
        std::erase(expected, some->name());
      } else if (kind == 3 && some->parent() && !some->parent()->parent()) {
        some->setParent(nullptr);
        expected.push_back(some->name());
      }
    }
    world.frames(1);
    // Removals are applied after the frame, whereas spawns and moves were applied as they
    // happened. This matches the scene, where a removed object holds its place until the frame
    // ends.
    for (const std::string& name : leaving) std::erase(expected, name);
    std::erase_if(live, [](const engine::ObjectRef& ref) { return !ref; });
    // Stops at the first frame that differs, since the two lists would go on disagreeing from
    // there.
    ASSERT_EQ(rootNames(world.scene()), expected) << "frame " << frame;
  }
}

}  // namespace
