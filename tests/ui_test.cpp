/*
 * Checks UI layout, hit testing, text meshes, image fills, progress bars and UTF-8 decoding
 * against numbers worked out by hand. Tests that need a scene each build their own TestWorld, so
 * nothing carries over from one to the next. The layout tests hang rects under a canvas, build a
 * UiLayout for a given screen size and compare the result in pixels. The text and fill tests ask
 * the component for its geometry directly, without a layout; only the progress bar test runs
 * frames.
 */
#include "engine/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "test_world.h"

namespace {
using engine::Vec2;
using testing_support::TestWorld;

// Counts the vertices the label hands it, and leaves them alone.
class VertexCounter : public engine::MeshEffect {
 public:
  static void declare(engine::ClassBuilder<VertexCounter>&) {}
  void modifyMesh(std::vector<engine::UiVertex>& vertices) override {
    // The count shows whether the effect ran at all and how often; the size kept is that of the
    // latest run.
    ++calls;
    seen = vertices.size();
  }
  int calls = 0;
  std::size_t seen = 0;
};
IRONWAKE_COMPONENT(VertexCounter)

engine::GameObject& screenCanvas(TestWorld& world, float match) {
  auto& canvas = world.scene().createObject("Canvas");
  canvas.addComponent<engine::Canvas>();
  auto& scaler = canvas.addComponent<engine::CanvasScaler>();
  // Sizes and offsets under this canvas are in units of a 1920 × 1080 screen. A match of 0 scales
  // by width alone, 1 by height alone, and a value between blends the two.
  scaler.referenceResolution = {1920, 1080};
  scaler.matchWidthOrHeight = match;
  return canvas;
}

// The position is the pivot's offset from the anchor point, carried by the node's local position
// rather than by the rect. Where the anchors differ the rect stretches with its parent and the
// size is added to that stretch, so a negative size shrinks it.
engine::GameObject& uiChild(TestWorld& world, engine::GameObject& parent, const char* name,
                            Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 size, Vec2 position) {
  auto& node = world.scene().createObject(name);
  node.setParent(&parent, false);
  auto& rect = node.addComponent<engine::UiRect>();
  rect.anchorMin = anchorMin;
  rect.anchorMax = anchorMax;
  rect.pivot = pivot;
  rect.size = size;
  node.setLocalPosition({position.x, position.y, 0});
  return node;
}

// The rectangle of a laid-out node in screen pixels: left, top, right, bottom.
std::vector<float> pixelRect(const engine::UiNode& node) {
  // Canvas y grows upwards and pixel y downwards, so the top left corner pairs the smallest x with
  // the largest y.
  const Vec2 a = node.toPixels.apply({node.min.x, node.max.y});
  const Vec2 b = node.toPixels.apply({node.max.x, node.min.y});
  return {a.x, a.y, b.x, b.y};
}

struct ScalerCase {
  int width, height;
  float match;
  float scale;  // canvas units to pixels
};

class ScalerLayout : public ::testing::TestWithParam<ScalerCase> {};

TEST_P(ScalerLayout, MatchBlendsWidthAndHeightAndBottomRightRectsHugTheCorner) {
  const ScalerCase c = GetParam();
  TestWorld world;
  auto& canvas = screenCanvas(world, c.match);
  EXPECT_NEAR(canvas.getComponent<engine::CanvasScaler>()->scaleFactor(c.width, c.height), c.scale,
              1e-4);

  // A 200 × 100 control 40 units in from the bottom-right corner, with an icon stretched over
  // it less 10 units on every side.
  auto& fire = uiChild(world, canvas, "Fire", {1, 0}, {1, 0}, {1, 0}, {200, 100}, {-40, 40});
  // A size of -20 takes 10 units off each side, since the pivot is in the middle and the offset is
  // zero.
  auto& icon = uiChild(world, fire, "Icon", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0});
  const engine::UiLayout layout(world.scene(), {c.width, c.height});
  const float w = static_cast<float>(c.width), h = static_cast<float>(c.height), s = c.scale;
  // At 1280 × 720 the scale is 2/3, which puts the left edge at 1280 - 160 = 1120 and the bottom
  // at 720 - 26.7 = 693.3.
  const std::vector<float> expected{w - 240 * s, h - 140 * s, w - 40 * s, h - 40 * s};
  const std::vector<float> inset{w - 230 * s, h - 130 * s, w - 50 * s, h - 50 * s};
  const std::vector<float> got = pixelRect(*layout.find(fire)),
                           gotIcon = pixelRect(*layout.find(icon));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i], expected[i], 0.01f) << "fire edge " << i;
    EXPECT_NEAR(gotIcon[i], inset[i], 0.01f) << "icon edge " << i;
  }
}

// The 1280 × 720 screens have the reference's shape, so both matches give the same scale. The 4:3
// screen is what tells width from height.
INSTANTIATE_TEST_SUITE_P(Screens, ScalerLayout,
                         ::testing::Values(ScalerCase{1280, 720, 0, 2.0f / 3},
                                           ScalerCase{1280, 720, 1, 2.0f / 3},
                                           ScalerCase{1024, 768, 0, 1024.0f / 1920},
                                           ScalerCase{1024, 768, 1, 768.0f / 1080},
                                           // 2^((log2(1024/1920) + log2(768/1080)) / 2)
                                           ScalerCase{1024, 768, 0.5f, 0.61584f}));

TEST(UiLayout, WorldCanvasSitsAtItsNodeThroughTheCamera) {
  TestWorld world;
  auto& camera = world.scene().createObject("Camera");
  // Half the view's height: 10 world units over 720 pixels make 72 pixels per unit.
  camera.addComponent<engine::Camera>().orthographicSize = 5;
  camera.setLocalPosition({0, -2, -10});
  auto& canvas = world.scene().createObject("World");
  canvas.addComponent<engine::Canvas>().worldSpace = true;
  canvas.setLocalScale({0.01f, 0.01f, 1});
  // 150 canvas units right of the canvas node, which stands at (1, 0): world (2.5, 0).
  auto& text = uiChild(world, canvas, "Text", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100},
                       {150, 0});
  // Moved only after the text was attached, so the text has to follow its canvas.
  canvas.setLocalPosition({1, 0, 0});
  const engine::UiLayout layout(world.scene(), {1280, 720});
  // 72 pixels per world unit; the view's top is y = 3 and its left x = -8.89.
  const Vec2 centre = layout.find(text)->toPixels.apply({0, 0});
  EXPECT_NEAR(centre.x, 640 + 2.5f * 72, 0.01f);
  EXPECT_NEAR(centre.y, 3 * 72, 0.01f);
  // One canvas unit is 0.01 world units, hence 0.01 × 72 = 0.72 pixels.
  EXPECT_NEAR(layout.find(text)->toPixels.scale(), 0.72f, 1e-4);
}

TEST(UiLayout, HitTestFindsTheTopmostLiveInteractableControl) {
  TestWorld world;
  auto& canvas = screenCanvas(world, 1);
  auto& under =
      uiChild(world, canvas, "Under", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400}, {0, 0});
  // Created after its sibling of the same centre, and so on top of it.
  auto& over =
      uiChild(world, canvas, "Over", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 200}, {0, 0});
  auto& underButton = under.addComponent<engine::Button>();
  auto& overButton = over.addComponent<engine::Button>();
  const Vec2 centre{640, 360}, rim{640 + 100, 360};  // rim: inside Under only (200 units = 133 px)
  // Each call lays the scene out afresh, so a switch flipped between two calls shows in the next
  // one.
  auto hit = [&](Vec2 p) { return engine::UiLayout(world.scene(), {1280, 720}).hitTest(p); };

  EXPECT_EQ(hit(centre), &overButton);
  EXPECT_EQ(hit(rim), &underButton);
  EXPECT_EQ(hit({10, 10}), nullptr);
  // A control that is not interactable lets the press through to the one beneath, as does an
  // inactive object below.
  overButton.interactable = false;
  EXPECT_EQ(hit(centre), &underButton);
  overButton.interactable = true;
  over.setActive(false);
  EXPECT_EQ(hit(centre), &underButton);
  over.setActive(true);

  // A panel drawn above both takes the press: it shields what lies beneath, and hands the press
  // to a control it belongs to.
  auto& panel = uiChild(world, canvas, "Panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // An image that takes presses but belongs to no control yields null instead of falling through.
  auto& shield = panel.addComponent<engine::Image>();
  shield.raycastTarget = true;
  EXPECT_EQ(hit(centre), nullptr);
  auto& resume =
      uiChild(world, panel, "Resume", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
  auto& resumeButton = resume.addComponent<engine::Button>();
  // The icon covers the whole button, so the press lands on the image first and has to be traced
  // up to its parent's control.
  auto& icon = uiChild(world, resume, "Icon", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  icon.addComponent<engine::Image>().raycastTarget = true;
  EXPECT_EQ(hit(centre), &resumeButton);
  // The rim lies outside the 67 pixel wide Resume, so there only the panel stood between the press
  // and Under.
  shield.raycastTarget = false;
  EXPECT_EQ(hit(rim), &underButton);
}

TEST(TextMesh, EveryGlyphReachesTheMeshEffectsAsFourVertices) {
  TestWorld world;
  auto& canvas = screenCanvas(world, 1);
  auto& node =
      uiChild(world, canvas, "Title", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 100}, {0, 0});
  auto& label = node.addComponent<engine::TextLabel>();
  label.text = "Ironwake 铁甲航迹";  // 13 code points in 23 bytes
  label.color = {1, 0.5f, 0, 1};
  auto& counter = node.addComponent<VertexCounter>();
  // A second effect on the same node, switched off, must be passed over.
  auto& disabled = node.addComponent<VertexCounter>();
  disabled.setEnabled(false);

  const std::vector<engine::UiVertex> mesh = label.buildMesh();
  // The space gets a quad as well, which makes 52 vertices.
  EXPECT_EQ(mesh.size(), 13u * 4);
  EXPECT_EQ(counter.calls, 1);
  EXPECT_EQ(counter.seen, 13u * 4);
  EXPECT_EQ(disabled.calls, 0);
  // A channel of 0.5 becomes 127.5, which rounds up to 128.
  EXPECT_EQ(mesh[0].color, (engine::Color32{255, 128, 0, 255}));
  // Quads go bottom left, top left, top right, bottom right, and glyphs left to right.
  EXPECT_LT(mesh[0].position.y, mesh[1].position.y);
  EXPECT_LT(mesh[1].position.x, mesh[2].position.x);
  // Index 48 is the first vertex of the thirteenth and last glyph.
  EXPECT_LT(mesh[3].position.x, mesh[4 * 12].position.x);
}

struct AlignCase {
  engine::TextAlign align;
  float firstX;  // left edge of the first glyph, canvas units from the rect's left
};

class TextAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlignment, LinePlacedWithinTheRectAndCentredVertically) {
  TestWorld world;
  // No canvas is needed: the mesh comes from the label and its rect alone.
  auto& node = world.scene().createObject("Label");
  node.addComponent<engine::UiRect>().size = {300, 100};
  auto& label = node.addComponent<engine::TextLabel>();
  label.text = "ABCD";  // fixed metrics: 4 × 0.6 em = 96 units at 40
  label.fontSize = 40;
  label.align = GetParam().align;
  const auto mesh = label.buildMesh();
  ASSERT_EQ(mesh.size(), 16u);
  EXPECT_NEAR(mesh[0].position.x, GetParam().firstX, 1e-3);
  // The line box (0.8 em up, 0.2 em down) is centred: its bottom, the glyph's, 30 units up.
  EXPECT_NEAR(mesh[0].position.y, 30, 1e-3);
}

// The line leaves 300 - 96 = 204 units free: none, half or all of that goes to its left.
INSTANTIATE_TEST_SUITE_P(Aligns, TextAlignment,
                         ::testing::Values(AlignCase{engine::TextAlign::Left, 0},
                                           AlignCase{engine::TextAlign::Center, (300 - 96) / 2.0f},
                                           AlignCase{engine::TextAlign::Right, 300 - 96}));

struct FillCase {
  engine::FillMethod method;
  float amount;
  std::vector<Vec2> fan;  // on the rectangle (-1, -1)..(1, 1)
};

class ImageFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ImageFill, FanCoversTheFilledPart) {
  TestWorld world;
  auto& image = world.scene().createObject("Gauge").addComponent<engine::Image>();
  image.fillMethod = GetParam().method;
  image.fillAmount = GetParam().amount;
  const std::vector<Vec2> fan = image.fillFan({-1, -1}, {1, 1});
  const std::vector<Vec2>& want = GetParam().fan;
  // Stops before the loop could index past the shorter list; for an empty fan this is the whole
  // check.
  ASSERT_EQ(fan.size(), want.size());
  for (std::size_t i = 0; i < fan.size(); ++i) {
    EXPECT_NEAR(fan[i].x, want[i].x, 1e-4) << i;
    EXPECT_NEAR(fan[i].y, want[i].y, 1e-4) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fills, ImageFill,
    ::testing::Values(
        FillCase{
            engine::FillMethod::Horizontal, 0.25f, {{-1, -1}, {-1, 1}, {-0.5f, 1}, {-0.5f, -1}}},
        FillCase{engine::FillMethod::None, 0.25f, {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}}},
        FillCase{engine::FillMethod::Radial, 0, {}},
        // Clockwise from twelve o'clock: a quarter ends at three o'clock.
        FillCase{engine::FillMethod::Radial, 0.25f, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
        FillCase{engine::FillMethod::Radial,
                 0.6875f,
                 {{0, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, -0.414214f}}},
        FillCase{engine::FillMethod::Radial,
                 1,
                 {{0, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {0, 1}}}));

TEST(ProgressBar, ValueDrivesTheFillImageEachFrame) {
  TestWorld world;
  auto& fill = world.scene().createObject("Fill").addComponent<engine::Image>();
  auto& bar = world.scene().createObject("Bar").addComponent<engine::ProgressBar>();
  bar.fill = &fill;
  bar.value = 0.4f;
  // The bar passes its value on during a frame, so the image is read only after one has run.
  world.frames(1);
  EXPECT_EQ(fill.fillMethod, engine::FillMethod::Horizontal);
  EXPECT_FLOAT_EQ(fill.fillAmount, 0.4f);
  // Values above 1 are clamped on the way to the image.
  bar.value = 1.5f;
  world.frames(1);
  EXPECT_FLOAT_EQ(fill.fillAmount, 1);
}

TEST(Utf8, DecodesCodePointsAndReplacesBadBytes) {
  // One, three and four byte sequences, each giving a single code point.
  EXPECT_EQ(engine::decodeUtf8("A铁\xF0\x9F\x9A\xA2"),
            (std::u32string{U'A', U'铁', U'\U0001F6A2'}));
  // E9 announces three bytes. The first is cut short by z, which must survive, and the second by
  // the end of the text. A letter from a to f in place of z would be read as part of the hex
  // escape.
  EXPECT_EQ(engine::decodeUtf8("a\xE9z\xE9"), (std::u32string{U'a', 0xFFFD, U'z', 0xFFFD}));
}

}  // namespace
