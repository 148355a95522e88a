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
