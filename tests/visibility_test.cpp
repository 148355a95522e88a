#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/sprite.h"
#include "test_world.h"

namespace {
using engine::GameObject;
using testing_support::TestWorld;
using Lines = std::vector<std::string>;

class SightLog : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<SightLog>&) {}
  void onBecameVisible() override { lines.push_back("visible"); }
  void onBecameInvisible() override { lines.push_back("invisible"); }
  Lines lines;
};
IRONWAKE_COMPONENT(SightLog)

// A camera at the origin with orthographicSize 5, and a small submarine sprite at `x`.
struct Sea {
  explicit Sea(engine::ScreenSize screen, float x = 0) {
    world.platform.screen = screen;
    camera = &world.scene().createObject("Camera").addComponent<engine::Camera>();
    sub = &world.scene().createObject("Sub");
    sub->setLocalPosition({x, 0, 0});
    sprite = &sub->addComponent<engine::SpriteRenderer>();
    sprite->size = {0.2f, 0.2f};
    log = &sub->addComponent<SightLog>();
  }
  void moveTo(float x) { sub->setLocalPosition({x, 0, 0}); }

  TestWorld world;
  engine::Camera* camera;
  GameObject* sub;
  engine::SpriteRenderer* sprite;
  SightLog* log;
};

// The view is 5 units from the centre to the top and as wide as the screen's shape makes it:
// half width 8.89 on a 16:9 screen, 6.67 on a 4:3 one.
TEST(Visibility, ANodeLeavesTheViewWhereTheScreensShapeSays) {
  struct Case {
    engine::ScreenSize screen;
    bool visibleAtEight;
  };
  for (const Case& c : {Case{{1280, 720}, true}, Case{{1024, 768}, false}}) {
    Sea sea(c.screen);
    EXPECT_FALSE(sea.sprite->isVisible) << "not visible before the first frame";
    sea.world.frames(1);
    EXPECT_EQ(sea.log->lines, (Lines{"visible"}));
    sea.moveTo(8);
    sea.world.frames(1);
    EXPECT_EQ(sea.sprite->isVisible, c.visibleAtEight) << c.screen.width;
    sea.moveTo(10);
    sea.world.frames(3);
    EXPECT_EQ(sea.log->lines, (Lines{"visible", "invisible"})) << c.screen.width;
    EXPECT_FALSE(sea.sprite->isVisible);
  }
}

// While time stands still the view stays as time last saw it: a phone turned upright behind the
// paused game's cover (a view 2.8 units across instead of 8.9) and back again, or a window
// resized meanwhile, sends nothing out of view. Once time runs, the screen's shape counts again.
TEST(Visibility, AScreenTurnedWhileTimeStandsStillTakesNothingOutOfView) {
  Sea sea({1280, 720}, 8);
  sea.world.frames(1);
  ASSERT_EQ(sea.log->lines, (Lines{"visible"}));
  sea.world.runtime.clock().setTimeScale(0);
  sea.world.platform.screen = {720, 1280};
  sea.world.frames(3);
  sea.world.platform.screen = {1280, 720};
  sea.world.frames(1);
  sea.world.runtime.clock().setTimeScale(1);
  sea.world.frames(1);
  EXPECT_EQ(sea.log->lines, (Lines{"visible"}));
  sea.world.platform.screen = {720, 1280};
  sea.world.frames(1);
  EXPECT_EQ(sea.log->lines, (Lines{"visible", "invisible"})) << "time running";
}

// Whatever takes a visible renderer away, it is no longer visible; its object is told while it
// is still active.
TEST(Visibility, ARendererTakenAwayWhileVisibleBecomesInvisible) {
  enum class Way { DisableRenderer, RemoveRenderer, DeactivateObject, RemoveCamera };
  struct Case {
    Way way;
    Lines lines;
  };
  for (const Case& c : {Case{Way::DisableRenderer, {"visible", "invisible"}},
                        Case{Way::RemoveRenderer, {"visible", "invisible"}},
                        Case{Way::DeactivateObject, {"visible"}},
                        Case{Way::RemoveCamera, {"visible", "invisible"}}}) {
    Sea sea({1280, 720});
    sea.world.frames(1);
    switch (c.way) {
      case Way::DisableRenderer:
        sea.sprite->setEnabled(false);
        break;
      case Way::RemoveRenderer:
        sea.log->destroyComponent(engine::ComponentRef(sea.sprite));
        break;
      case Way::DeactivateObject:
        sea.sub->setActive(false);
        break;
      case Way::RemoveCamera:
        sea.log->destroy(sea.camera->object().ref());
        break;
    }
    sea.world.frames(2);
    EXPECT_EQ(sea.log->lines, c.lines) << static_cast<int>(c.way);
    if (c.way != Way::RemoveRenderer) {
      EXPECT_FALSE(sea.sprite->isVisible);
    }
  }
}

// The renderers are looked for again only after the hierarchy changes: every way a renderer
// comes into a still scene must count as such a change.
TEST(Visibility, ARendererIsSeenTheFrameAfterItComesInWhateverBringsItIn) {
  enum class Way {
    AddRenderer,
    EnableRenderer,
    ActivateObject,
    ActivateParent,
    Reparent,
    Create,
    Copy
  };
  for (Way way : {Way::AddRenderer, Way::EnableRenderer, Way::ActivateObject, Way::ActivateParent,
                  Way::Reparent, Way::Create, Way::Copy}) {
    TestWorld world;
    engine::Scene& scene = world.scene();
    scene.createObject("Camera").addComponent<engine::Camera>();
    auto addSprite = [](GameObject& o) {
      auto& sprite = o.addComponent<engine::SpriteRenderer>();
      sprite.size = {0.2f, 0.2f};
      return &sprite;
    };
    GameObject& parent = scene.createObject("Hold");
    GameObject& sub = scene.createObject("Sub");
    SightLog* log = &sub.addComponent<SightLog>();
    GameObject& original = scene.createObject("Template", true);
    addSprite(original);
    original.addComponent<SightLog>();
    if (way == Way::EnableRenderer) addSprite(sub)->setEnabled(false);
    if (way == Way::ActivateObject || way == Way::ActivateParent || way == Way::Reparent)
      addSprite(sub);
    if (way == Way::ActivateObject) sub.setActive(false);
    if (way == Way::ActivateParent || way == Way::Reparent) {
      sub.setParent(&parent);
      parent.setActive(false);
    }
    world.frames(2);
    ASSERT_TRUE(log->lines.empty()) << static_cast<int>(way);

    switch (way) {
      case Way::AddRenderer:
        addSprite(sub);
        break;
      case Way::EnableRenderer:
        sub.getComponent<engine::SpriteRenderer>()->setEnabled(true);
        break;
      case Way::ActivateObject:
        sub.setActive(true);
        break;
      case Way::ActivateParent:
        parent.setActive(true);
        break;
      case Way::Reparent:
        sub.setParent(nullptr);
        break;
      case Way::Create: {
        GameObject& created = scene.createObject("New");
        addSprite(created);
        log = &created.addComponent<SightLog>();
        break;
      }
      case Way::Copy:
        log = scene.instantiate(original, {}, {}).getComponent<SightLog>();
        break;
    }
    world.frames(1);
    EXPECT_EQ(log->lines, (Lines{"visible"})) << static_cast<int>(way);
  }
}

// Moving a camera behind another in hierarchy order hands the view over, though nothing was
// switched on or off.
TEST(Visibility, TheFirstCameraInHierarchyOrderLooks) {
  TestWorld world;
  engine::Scene& scene = world.scene();
  GameObject& first = scene.createObject("First");
  GameObject& second = scene.createObject("Second");
  GameObject& nearCamera = scene.createObject("Near");
  nearCamera.addComponent<engine::Camera>();
  nearCamera.setParent(&first);
  GameObject& farCamera = scene.createObject("Far");
  farCamera.setLocalPosition({100, 0, 0});
  farCamera.addComponent<engine::Camera>();
  farCamera.setParent(&second);
  GameObject& sub = scene.createObject("Sub");
  sub.addComponent<engine::SpriteRenderer>().size = {0.2f, 0.2f};
  auto& log = sub.addComponent<SightLog>();
  world.frames(1);
  nearCamera.setParent(&second);
  world.frames(1);
  EXPECT_EQ(log.lines, (Lines{"visible", "invisible"}));
}

TEST(Visibility, WithoutACameraNothingIsVisible) {
  Sea sea({1280, 720});
  sea.camera->setEnabled(false);
  sea.world.frames(2);
  EXPECT_TRUE(sea.log->lines.empty());
  sea.camera->setEnabled(true);
  sea.world.frames(1);
  EXPECT_EQ(sea.log->lines, (Lines{"visible"}));
}

}  // namespace
