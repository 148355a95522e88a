// Scene nodes keep the order they joined in, at the top level and under a parent, through
// removals, spawns and moves between parents (updates, the dump and drawing follow it), also when
// a crowd under one parent leaves at once.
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

std::vector<std::string> rootNames(const engine::Scene& scene) {
  std::vector<std::string> names;
  for (const GameObject* root : scene.roots()) names.push_back(root->name());
  return names;
}

std::vector<std::string> childNames(const GameObject& parent) {
  std::vector<std::string> names;
  for (const GameObject* child : parent.children()) names.push_back(child->name());
  return names;
}

std::vector<GameObject*> makeRoots(engine::Scene& scene, int count) {
  std::vector<GameObject*> roots;
  for (int i = 0; i < count; ++i) roots.push_back(&scene.createObject("r" + std::to_string(i)));
  return roots;
}

std::vector<GameObject*> makeChildren(engine::Scene& scene, GameObject& parent, int count) {
  std::vector<GameObject*> children;
  for (int i = 0; i < count; ++i) {
    children.push_back(&scene.createObject("c" + std::to_string(i)));
    children.back()->setParent(&parent, false);
  }
  return children;
}

// One of `live` picked at random, or null when there is none.
GameObject* anyOf(const std::vector<engine::ObjectRef>& live, engine::Random& random) {
  if (live.empty()) return nullptr;
  return live[static_cast<std::size_t>(random.range(0, static_cast<int>(live.size())))].get();
}

// The same removals from six top-level objects and from six children of one parent.
TEST(NodeOrder, KeptAfterRemovalsInTheMiddleAndAtTheEnds) {
  struct Case {
    std::vector<int> removed;
    std::vector<int> left;
  };
  const std::vector<Case> cases = {
      {{2, 3}, {0, 1, 4, 5}}, {{0}, {1, 2, 3, 4, 5}},    {{5}, {0, 1, 2, 3, 4}},
      {{5, 0, 3}, {1, 2, 4}}, {{1, 1, 4}, {0, 2, 3, 5}}, {{0, 1, 2, 3, 4, 5}, {}},
  };
  auto named = [](const char* prefix, const std::vector<int>& indices) {
    std::vector<std::string> names;
    for (const int i : indices) names.push_back(prefix + std::to_string(i));
    return names;
  };
  for (const Case& c : cases) {
    for (const bool underAParent : {false, true}) {
      TestWorld world;
      engine::Scene& scene = world.scene();
      GameObject* parent = underAParent ? &scene.createObject("parent") : nullptr;
      const std::vector<GameObject*> nodes =
          parent ? makeChildren(scene, *parent, 6) : makeRoots(scene, 6);
      for (const int i : c.removed) scene.destroy(nodes[static_cast<std::size_t>(i)]->ref());
      world.frames(1);
      const std::vector<std::string> left = named(parent ? "c" : "r", c.left);
      SCOPED_TRACE(::testing::Message()
                   << (parent ? "children" : "roots") << ", removed first: " << c.removed.front());
      if (parent) {
        EXPECT_EQ(childNames(*parent), left);
        ASSERT_EQ(parent->childCount(), static_cast<int>(left.size()));
        for (int i = 0; i < parent->childCount(); ++i)
          EXPECT_EQ(parent->child(i)->name(), left[static_cast<std::size_t>(i)]);
      } else {
        EXPECT_EQ(rootNames(scene), left);
      }
      EXPECT_EQ(scene.objectCount(), left.size() + (parent ? 1 : 0));
    }
  }
}

// One node put before its siblings, with a removal's gap still open before it, and removals
// after: the others keep their order, at the top level and under a parent alike.
TEST(NodeOrder, ANodePutBeforeItsSiblingsLeavesTheOthersInOrder) {
  for (const bool underAParent : {false, true}) {
    SCOPED_TRACE(underAParent ? "children" : "roots");
    TestWorld world;
    engine::Scene& scene = world.scene();
    GameObject* parent = underAParent ? &scene.createObject("parent") : nullptr;
    const std::vector<GameObject*> nodes =
        parent ? makeChildren(scene, *parent, 5) : makeRoots(scene, 5);
    auto names = [&] { return parent ? childNames(*parent) : rootNames(scene); };
    auto named = [&](std::vector<int> indices) {
      std::vector<std::string> out;
      for (const int i : indices) out.push_back((parent ? "c" : "r") + std::to_string(i));
      return out;
    };
    scene.destroy(nodes[1]->ref());
    world.frames(1);
    nodes[3]->setAsFirstSibling();
    EXPECT_EQ(names(), named({3, 0, 2, 4}));
    nodes[3]->setAsFirstSibling();
    EXPECT_EQ(names(), named({3, 0, 2, 4})) << "the first stays first";
    scene.destroy(nodes[0]->ref());
    scene.destroy(nodes[3]->ref());
    world.frames(1);
    EXPECT_EQ(names(), named({2, 4}));
    nodes[4]->setAsFirstSibling();
    EXPECT_EQ(names(), named({4, 2}));
  }
}

// In its update, removes two other top-level objects and spawns one, in the same frame.
class Culler : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Culler>&) {}
  void update() override {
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

TEST(NodeOrder, RootRemovalsDuringUpdatesAndSpawnsInTheSameFrame) {
  TestWorld world;
  const std::vector<GameObject*> roots = makeRoots(world.scene(), 5);
  auto& culler = roots[2]->addComponent<Culler>();
  culler.targets = {roots[1]->ref(), roots[4]->ref()};
  world.frames(1);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r2", "r3", "spawned"}));
}

TEST(NodeOrder, OnDestroySeesTheRootsRemovedBeforeItGone) {
  TestWorld world;
  const std::vector<GameObject*> roots = makeRoots(world.scene(), 5);
  std::vector<std::string> seen;
  auto& witness = roots[3]->addComponent<Witness>();
  witness.seen = &seen;
  witness.goneName = "r1";
  bool foundGone = true;
  witness.foundGone = &foundGone;
  world.scene().destroy(roots[1]->ref());
  world.scene().destroy(roots[3]->ref());
  world.frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"r0", "r2", "r3", "r4"}));
  EXPECT_FALSE(foundGone);
  EXPECT_EQ(rootNames(world.scene()), (std::vector<std::string>{"r0", "r2", "r4", "from-destroy"}));
}

TEST(NodeOrder, ARootLeavingForAParentAndComingBackGoesToTheEnd) {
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
TEST(NodeOrder, RootsAgreeWithAPlainListThroughRandomFrames) {
  TestWorld world;
  engine::Random random(17);
  std::vector<std::string> expected;
  std::vector<engine::ObjectRef> live;
  int made = 0;
  for (int frame = 0; frame < 200; ++frame) {
    std::vector<std::string> leaving, removed;  // top-level ones, all of them
    const int changes = random.range(0, 12);
    for (int change = 0; change < changes; ++change) {
      const int kind = random.range(0, 4);
      GameObject* some = anyOf(live, random);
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
    for (const std::string& name : leaving) std::erase(expected, name);
    std::erase_if(live, [](const engine::ObjectRef& ref) { return !ref; });
    ASSERT_EQ(rootNames(world.scene()), expected) << "frame " << frame;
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
  int* count = nullptr;
  std::vector<std::string>* names = nullptr;
};
IRONWAKE_COMPONENT(SiblingCounter)

TEST(NodeOrder, OnDestroySeesTheSiblingsRemovedBeforeItGone) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  const std::vector<GameObject*> children = makeChildren(world.scene(), parent, 5);
  int count = -1;
  std::vector<std::string> names;
  auto& counter = children[3]->addComponent<SiblingCounter>();
  counter.count = &count;
  counter.names = &names;
  world.scene().destroy(children[1]->ref());
  world.scene().destroy(children[3]->ref());
  world.scene().destroy(children[0]->ref());
  world.frames(1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(names, (std::vector<std::string>{"c0", "c2", "c3", "c4"}));
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"c2", "c4"}));
}

// While its parent is being removed, takes a sibling out to the top level.
class Rescuer : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Rescuer>&) {}
  void onDestroy() override {
    if (GameObject* sibling = rescued.get()) sibling->setParent(nullptr, false);
  }
  engine::ObjectRef rescued;
};
IRONWAKE_COMPONENT(Rescuer)

TEST(NodeOrder, AChildTakenOutWhileItsParentGoesSurvivesAndTheRestGoOnce) {
  TestWorld world;
  GameObject& parent = world.scene().createObject("parent");
  const std::vector<GameObject*> children = makeChildren(world.scene(), parent, 4);
  children[1]->addComponent<Rescuer>().rescued = children[2]->ref();
  const engine::ObjectRef rescued = children[2]->ref(), last = children[3]->ref();
  world.scene().destroy(parent.ref());
  world.frames(1);
  ASSERT_TRUE(rescued);
  EXPECT_FALSE(last);
  EXPECT_EQ(world.scene().objectCount(), 1u);
  // The slots of those removed are taken again one each.
  for (int i = 0; i < 3; ++i) world.scene().createObject("new");
  world.frames(1);
  EXPECT_EQ(world.scene().objectCount(), 4u);
  EXPECT_EQ(world.scene().roots().size(), 4u);
}

// Random frames of spawns, removals and moves between two parents and the top level, against
// plain lists that take each change at once.
TEST(NodeOrder, ChildrenAgreeWithPlainListsThroughRandomFrames) {
  TestWorld world;
  engine::Random random(23);
  GameObject* parents[2] = {&world.scene().createObject("p0"), &world.scene().createObject("p1")};
  std::vector<std::string> expected[2];
  std::vector<engine::ObjectRef> live;
  int made = 0;
  auto listOf = [&](const GameObject* parent) -> std::vector<std::string>* {
    for (int p = 0; p < 2; ++p)
      if (parent == parents[p]) return &expected[p];
    return nullptr;
  };
  for (int frame = 0; frame < 200; ++frame) {
    std::vector<std::pair<std::vector<std::string>*, std::string>> leaving;
    std::vector<std::string> removed;
    const int changes = random.range(0, 16);
    for (int change = 0; change < changes; ++change) {
      const int kind = random.range(0, 4);
      GameObject* some = anyOf(live, random);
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
        if (std::vector<std::string>* list = listOf(some->parent()))
          leaving.emplace_back(list, some->name());
      } else if (GameObject* to = kind == 2 ? target : nullptr; to != some->parent()) {
        if (std::vector<std::string>* list = listOf(some->parent()))
          std::erase(*list, some->name());
        some->setParent(to, false);
        if (std::vector<std::string>* list = listOf(to)) list->push_back(some->name());
      }
    }
    world.frames(1);
    for (auto& [list, name] : leaving) std::erase(*list, name);
    std::erase_if(live, [](const engine::ObjectRef& ref) { return !ref; });
    for (int p = 0; p < 2; ++p) {
      ASSERT_EQ(childNames(*parents[p]), expected[p]) << "frame " << frame << ", parent " << p;
      ASSERT_EQ(parents[p]->childCount(), static_cast<int>(expected[p].size()));
    }
  }
}

}  // namespace
