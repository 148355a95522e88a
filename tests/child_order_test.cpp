// A node's children keep the order they joined in through removals, spawns and moves between
// parents, as the top-level objects do, also when a crowd under one parent leaves at once.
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

// Reads the names through children(), so the result has the parent's own order. The names are
// copies, which lets a caller keep them after the children are gone.
std::vector<std::string> childNames(const GameObject& parent) {
  std::vector<std::string> names;
  for (const GameObject* child : parent.children()) names.push_back(child->name());
  return names;
}

// The child at index i of the result is named "c" and i, so the tests can name by index what they
// remove and by text what they expect to stay. The pointers are plain ones: after the frame that
// removes a child, only an ObjectRef taken earlier can tell whether it is still there.
std::vector<GameObject*> makeChildren(engine::Scene& scene, GameObject& parent, int count) {
  std::vector<GameObject*> children;
  for (int i = 0; i < count; ++i) {
    children.push_back(&scene.createObject("c" + std::to_string(i)));
    children.back()->setParent(&parent, false);
  }
  return children;
}

TEST(ChildOrder, KeptAfterRemovalsInTheMiddleAndAtTheEnds) {
  // `removed` holds indices in the order the removals are asked for, which need not be ascending:
  // {5, 0, 3} asks for the last child first. In {1, 1, 4} child 1 is asked for twice and must
  // count once. No case may leave `removed` empty, since the failure message reads its front().
  struct Case {
    std::vector<int> removed;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {{2, 3}, {"c0", "c1", "c4", "c5"}},    {{0}, {"c1", "c2", "c3", "c4", "c5"}},
      {{5}, {"c0", "c1", "c2", "c3", "c4"}}, {{5, 0, 3}, {"c1", "c2", "c4"}},
      {{1, 1, 4}, {"c0", "c2", "c3", "c5"}}, {{0, 1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    TestWorld world;
    GameObject& parent = world.scene().createObject("parent");
    const std::vector<GameObject*> children = makeChildren(world.scene(), parent, 6);
    // destroy() only asks for the removal. The objects stay until the frame below ends, so the
    // second ref() on child 1 in {1, 1, 4} still reads a live object.
    for (const int i : c.removed)
      world.scene().destroy(children[static_cast<std::size_t>(i)]->ref());
    world.frames(1);
    EXPECT_EQ(childNames(parent), c.left) << "removed first: " << c.removed.front();
    EXPECT_EQ(parent.childCount(), static_cast<int>(c.left.size()));
    for (int i = 0; i < parent.childCount(); ++i)
      EXPECT_EQ(parent.child(i)->name(), c.left[static_cast<std::size_t>(i)]);
    // The extra one is the parent: removing 2 and 3 leaves four children, so five objects in the
    // world.
    EXPECT_EQ(world.scene().objectCount(), c.left.size() + 1);
  }
}

// Notes what its parent holds when it is removed, as a group counting its members would.
class SiblingCounter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<SiblingCounter>&) {}
  void onDestroy() override {
    *count = object().requireParent().childCount();
    *names = childNames(object().requireParent());
  }
  // Both pointers lead to locals of the test. They must be set before the frame that removes the
  // object, as onDestroy writes through them without a check.
  int* count = nullptr;
  std::vector<std::string>* names = nullptr;
};
IRONWAKE_COMPONENT(SiblingCounter)

TEST(ChildOrder, OnDestroySeesTheSiblingsRemovedBeforeItGone) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  const std::vector<GameObject*> children = makeChildren(world.scene(), parent, 5);
  // No child count can be -1, so the test also fails if onDestroy is not called at all.
  int count = -1;
  std::vector<std::string> names;
  auto& counter = children[3]->addComponent<SiblingCounter>();
  counter.count = &count;
  counter.names = &names;
  world.scene().destroy(children[1]->ref());
  world.scene().destroy(children[3]->ref());
  world.scene().destroy(children[0]->ref());
  world.frames(1);
  // Removals run in the order asked for: 1, 3, 0. When child 3 goes, c1 has left, while c3 itself
  // and c0, asked for later, are still listed: 5 - 1 = 4.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c2", "c3", "c4"}));
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"c2", "c4"}));
}

// While its parent is being removed, takes a sibling out to the top level.
class Rescuer : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Rescuer>&) {}
  void onDestroy() override {
    // The sibling may have been removed already, in which case the reference gives null and there
    // is nothing to move.
    if (GameObject* sibling = rescued.get()) sibling->setParent(nullptr, false);
  }
  engine::ObjectRef rescued;
};
IRONWAKE_COMPONENT(Rescuer)

TEST(ChildOrder, AChildTakenOutWhileItsParentGoesSurvivesAndTheRestGoOnce) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  const std::vector<GameObject*> children = makeChildren(world.scene(), parent, 4);
  // Child 1 moves child 2, its next sibling, so the parent's list loses an entry in the middle of
  // the parent's own removal.
  children[1]->addComponent<Rescuer>().rescued = children[2]->ref();
  // The references are taken before the removal, because the plain pointers in `children` say
  // nothing about which objects outlived it.
  const engine::ObjectRef rescued = children[2]->ref(), last = children[3]->ref();
  world.scene().destroy(parent.ref());
  world.frames(1);
  ASSERT_TRUE(rescued);
  EXPECT_FALSE(last);
  // Of the five objects, the parent and children 0, 1 and 3 are gone. The rescued one is left at
  // the top level, where the three new ones join it to make four.
  EXPECT_EQ(world.scene().objectCount(), 1u);
  // The slots of those removed are taken again one each.
  for (int i = 0; i < 3; ++i) world.scene().createObject("new");
  world.frames(1);
  EXPECT_EQ(world.scene().objectCount(), 4u);
  EXPECT_EQ(world.scene().roots().size(), 4u);
}

// Random frames of spawns, removals and moves between two parents and the top level, against
// plain lists that take each change at once.
TEST(ChildOrder, AgreesWithPlainListsThroughRandomFrames) {
  TestWorld world;
  // The fixed seed repeats the same changes on each run, so a failing frame number can be found
  // again.
  engine::Random random(23);
  GameObject* parents[2] = {&world.scene().createObject("p0"), &world.scene().createObject("p1")};
  std::vector<std::string> expected[2];
  // References to the spawned objects only. The two parents are not in it, so they are never
  // picked for a move or a removal.
  std::vector<engine::ObjectRef> live;
  int made = 0;
  // Gives null for the top level, which has no list here; each caller checks for that.
  auto listOf = [&](const GameObject* parent) -> std::vector<std::string>* {
    for (int p = 0; p < 2; ++p)
      if (parent == parents[p]) return &expected[p];
    return nullptr;
  };
  for (int frame = 0; frame < 200; ++frame) {
    // Removals wait here until the frame has run, as the engine's do, while spawns and moves
    // change the lists at once. The pointers stay good because `expected` is a fixed array.
    std::vector<std::pair<std::vector<std::string>*, std::string>> leaving;
    std::vector<std::string> removed;
    const int changes = random.range(0, 16);
    for (int change = 0; change < changes; ++change) {
      // The upper bound is excluded, so kind is 0 to 3: spawn, remove, move to `target`, move to
      // the top level. With no live object to pick, any kind spawns.
      const int kind = random.range(0, 4);
      GameObject* some =
          live.empty()
              ? nullptr
              : live[static_cast<std::size_t>(random.range(0, static_cast<int>(live.size())))]
                    .get();
      GameObject* target = parents[random.range(0, 2)];
      if (kind == 0 || !some) {
        GameObject& object = world.scene().createObject("o" + std::to_string(made++));
        object.setParent(target, false);
        live.push_back(object.ref());
        expected[target == parents[0] ? 0 : 1].push_back(object.name());
      } else if (std::find(removed.begin(), removed.end(), some->name()) != removed.end()) {
        continue;  // it leaves at the end of the frame from where it was asked to
      } else if (kind == 1) {
        world.scene().destroy(some->ref());
        removed.push_back(some->name());
        // The list noted now is still the right one at the end of the frame, since later changes
        // drawn for this object are skipped.
        if (std::vector<std::string>* list = listOf(some->parent()))
          leaving.emplace_back(list, some->name());
      } else if (GameObject* to = kind == 2 ? target : nullptr; to != some->parent()) {
        // The old list must be found before setParent changes the parent. Names are unique through
        // `made`, so the erase takes one entry, and the object then joins the new list at its end.
        if (std::vector<std::string>* list = listOf(some->parent()))
          std::erase(*list, some->name());
        some->setParent(to, false);
        if (std::vector<std::string>* list = listOf(to)) list->push_back(some->name());
      }
    }
    world.frames(1);
    for (auto& [list, name] : leaving) std::erase(*list, name);
    // Dropping the empty references keeps every later pick from `live` a living object.
    std::erase_if(live, [](const engine::ObjectRef& ref) { return !ref; });
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(childNames(*parents[p]), expected[p]) << "frame " << frame << ", parent " << p;
      ASSERT_EQ(parents[p]->childCount(), static_cast<int>(expected[p].size()));
    }
  }
}

}  // namespace
