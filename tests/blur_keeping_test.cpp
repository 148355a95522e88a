/*
 * Checks when the picture made for a background blur may be used again and when it has to be made
 * anew. Each case builds a paused game, notes a number for the look of everything beneath the
 * blur, changes one thing and asks whether the picture still holds. It holds while time stands
 * still, that number is the same and none of the pictures that were stood in for has arrived.
 * Changes above the blur must not count, changes beneath it must.
 */
#include "engine/blur_keeping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "test_world.h"

namespace {
using engine::Vec2;
using testing_support::TestWorld;

// A mesh effect with a field of its own, as a text gradient has.
class Tinting : public engine::MeshEffect {
 public:
  static void declare(engine::ClassBuilder<Tinting>& c) { c.field("tint", &Tinting::tint); }
  // Leaves the vertices alone, so a new tint cannot be noticed through the mesh. The declared
  // field is what is left to give the change away.
  void modifyMesh(std::vector<engine::UiVertex>&) override {}
  engine::Color tint;
};
IRONWAKE_COMPONENT(Tinting)

// A sea with a ship, the HUD (a caption with a mesh effect, a gauge, a bar), then a paused
// panel's blur and the panel drawn over it.
struct Paused {
  // The order of creation matters: caption, gauge and bar come before the panel under the canvas
  // and so lie beneath the blur, while the title follows the blur inside the panel and is drawn
  // over it.
  Paused() {
    auto& camera = world.scene().createObject("Camera");
    camera.setLocalPosition({0, 0, -10});
    camera.addComponent<engine::Camera>();
    ship = &world.scene().createObject("Ship");
    shipSprite = &ship->addComponent<engine::SpriteRenderer>();
    shipSprite->picture = "art/world/ship0.svg";
    auto& canvas = world.scene().createObject("Hud");
    canvas.addComponent<engine::Canvas>();
    caption = &node(canvas, "Caption").addComponent<engine::TextLabel>();
    caption->text = "Lv1";
    effect = &caption->object().addComponent<Tinting>();
    gauge = &node(canvas, "Gauge").addComponent<engine::Image>();
    gauge->fillMethod = engine::FillMethod::Radial;
    auto& barNode = node(canvas, "Bar");
    bar = &barNode.addComponent<engine::ProgressBar>();
    // The bar and the gauge share one image, so it can be changed through its own fill amount or
    // through the value of the bar.
    bar->fill = gauge;
    material = &world.scene().createObject("Material").addComponent<engine::Material>();
    material->setFloat("_Size", 8);
    auto& panel = node(canvas, "Pause");
    blur = &node(panel, "Blur").addComponent<engine::BackgroundBlur>();
    blur->material = material;
    title = &node(panel, "Title").addComponent<engine::TextLabel>();
    title->text = "Paused";
    // Runs before the first look is taken, so that the look kept for comparison comes from a scene
    // that has already been through a frame.
    world.frames(1);
  }
  engine::GameObject& node(engine::GameObject& parent, const char* name) {
    auto& object = world.scene().createObject(name);
    object.setParent(&parent, false);
    object.addComponent<engine::UiRect>();
    return object;
  }
  // The layout is built anew on each call, so it takes in the change a case has just made, the
  // size of the screen included. If no blur is found the expectation fails, and node 0 only keeps
  // the call valid.
  std::uint64_t look() const {
    const engine::UiLayout layout(world.scene(), screen);
    const auto blurNode = engine::firstBlurNode(layout);
    EXPECT_TRUE(blurNode);
    return engine::lookBeneath(world.scene(), layout, blurNode.value_or(0), screen);
  }

  // Mutable because look() is const and still has to reach the scene through the world.
  mutable TestWorld world;
  engine::ScreenSize screen{1280, 720};
  // Zero is a game that stands still, the only state in which a picture is kept here.
  float timeScale = 0;
  std::vector<std::uint64_t> arrived;  // the jobs whose pictures have come since
  // These point to objects owned by the scene of the world above and are filled in by the
  // constructor.
  engine::GameObject* ship;
  engine::SpriteRenderer* shipSprite;
  engine::TextLabel* caption;
  Tinting* effect;
  engine::Image* gauge;
  engine::ProgressBar* bar;
  engine::Material* material;
  engine::BackgroundBlur* blur;
  engine::TextLabel* title;
};

// One change to the paused game and whether the picture survives it.
struct KeepCase {
  const char* name;
  std::function<void(Paused&)> change;
  bool kept;
  // With jobs 3 and 7 stood in for, the arrival of 7 makes the picture stale, since it was made
  // without that image. The arrival of 8 does not concern it, and while neither has come the
  // picture is kept.
  std::vector<std::uint64_t> standIns = {};  // beneath, when the kept picture was made
};

// Passes the time scale, the present look and a way to ask whether the picture of a job has come,
// so the keeping needs no access to the jobs themselves.
bool keeps(const engine::BlurKeeping& keeping, const Paused& paused) {
  return keeping.keeps(paused.timeScale, paused.look(), [&](std::uint64_t job) {
    return std::find(paused.arrived.begin(), paused.arrived.end(), job) != paused.arrived.end();
  });
}

class BlurKept : public ::testing::TestWithParam<KeepCase> {};

TEST_P(BlurKept, OnlyWhileTimeStandsStillOverAnUnchangedScene) {
  Paused paused;
  engine::BlurKeeping keeping;
  // The look is noted before the change. Taken afterwards it would match in every case and only
  // time and arrivals could end the keeping.
  keeping.made(paused.look(), GetParam().standIns);
  GetParam().change(paused);
  EXPECT_EQ(keeps(keeping, paused), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlurKept,
    ::testing::Values(
        KeepCase{"NothingChanged", [](Paused&) {}, true},
        KeepCase{"PanelAboveChanged", [](Paused& p) { p.title->text = "Pausiert"; }, true},
        KeepCase{"PanelMoved",
                 [](Paused& p) {
                   // The title lies over the blur, so moving it leaves the blurred picture as it
                   // was.
                   p.title->object().setLocalPosition({40, 0, 0});
                 },
                 true},
        KeepCase{"TimeRuns", [](Paused& p) { p.timeScale = 1; }, false},
        KeepCase{"SlowMotion", [](Paused& p) { p.timeScale = 0.2f; }, false},
        KeepCase{"Resized",
                 [](Paused& p) {
                   p.screen = {2400, 1080};
                 },
                 false},
        KeepCase{"TurnedUpright",
                 [](Paused& p) {
                   // Has as many pixels as 1280 by 720, so the two sides have to be told apart;
                   // comparing the area would miss the turn.
                   p.screen = {720, 1280};
                 },
                 false},
        KeepCase{"LanguageChanged", [](Paused& p) { p.caption->text = "第1关"; }, false},
        KeepCase{"CaptionRecoloured",
                 [](Paused& p) {
                   p.caption->color = {1, 0, 0, 1};
                 },
                 false},
        KeepCase{"MeshEffectChanged",
                 [](Paused& p) {
                   p.effect->tint = {0, 1, 0, 1};
                 },
                 false},
        KeepCase{"GaugeFilled", [](Paused& p) { p.gauge->fillAmount = 0.5f; }, false},
        KeepCase{"BarValue", [](Paused& p) { p.bar->value = 0.3f; }, false},
        KeepCase{"HudHidden", [](Paused& p) { p.gauge->object().setActive(false); }, false},
        KeepCase{"ShipMoved",
                 [](Paused& p) {
                   // A hundredth of a unit is enough: the look is compared exactly, with no
                   // tolerance for small moves.
                   p.ship->setLocalPosition({0.01f, 0, 0});
                 },
                 false},
        KeepCase{"ShipTurned",
                 [](Paused& p) {
                   p.ship->setEulerAngles({0, 0, 5});
                 },
                 false},
        KeepCase{"ShipTinted", [](Paused& p) { p.shipSprite->color.a = 0.5f; }, false},
        KeepCase{"ShipFlipped", [](Paused& p) { p.shipSprite->flipX = true; }, false},
        KeepCase{"ShipRepainted", [](Paused& p) { p.shipSprite->picture = "art/world/ship1.svg"; },
                 false},
        KeepCase{"ShipSunk", [](Paused& p) { p.ship->setActive(false); }, false},
        KeepCase{"TorpedoSpawned",
                 [](Paused& p) {
                   // Nothing that was there before is altered here, so the look has to cover which
                   // objects exist as well as their values.
                   p.world.scene()
                       .createObject("Torpedo")
                       .addComponent<engine::SpriteRenderer>()
                       .picture = "art/world/torpedo0.svg";
                 },
                 false},
        KeepCase{"CameraMoved",
                 [](Paused& p) {
                   // No object beneath the blur moves, but all of them are seen from another
                   // place.
                   p.world.scene().findByPath("Camera")->setLocalPosition({1, 0, -10});
                 },
                 false},
        KeepCase{"BlurRadius", [](Paused& p) { p.material->setFloat("_Size", 9); }, false},
        KeepCase{"BlurTint", [](Paused& p) { p.blur->color.a = 0.5f; }, false},
        KeepCase{"PictureBeneathCame", [](Paused& p) { p.arrived = {7}; }, false, {3, 7}},
        KeepCase{"PictureAboveCame", [](Paused& p) { p.arrived = {8}; }, true, {3, 7}},
        KeepCase{"PictureCameOverAFinishedScene", [](Paused& p) { p.arrived = {8}; }, true},
        KeepCase{"PicturesBeneathStillComing", [](Paused&) {}, true, {3, 7}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(BlurKept, NothingBeforeAPictureIsMadeAndNothingOnceItIsForgotten) {
  Paused paused;
  engine::BlurKeeping keeping;
  // Time stands still and nothing has changed, but without a picture there is nothing to keep.
  EXPECT_FALSE(keeps(keeping, paused));
  keeping.made(paused.look(), {});
  // The look is still the one just noted, so the refusal that follows can only come from
  // forgetting.
  keeping.forget();
  EXPECT_FALSE(keeps(keeping, paused));
}

}  // namespace
