// The text gradient: colours by height, the cases it must leave alone, and the flat mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "game/Gradient.h"
#include "test_world.h"

namespace {
using engine::Color32;
using engine::UiVertex;

struct GradientCase {
  std::string name;
  std::vector<float> heights;  // y of each vertex, in order
  Color32 bottom, top;
  std::vector<Color32> expected;
};
void PrintTo(const GradientCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<UiVertex> meshAt(const std::vector<float>& heights) {
  std::vector<UiVertex> mesh;
  for (std::size_t i = 0; i < heights.size(); ++i)
    mesh.push_back({{static_cast<float>(i) * 10, heights[i], 0}, {9, 8, 7, 6}, {0.25f, 0.75f}});
  return mesh;
}

class GradientColours : public ::testing::TestWithParam<GradientCase> {};

TEST_P(GradientColours, RecoloursEachVertexByItsHeightAndKeepsTheRest) {
  testing_support::TestWorld world;
  auto& gradient = world.scene().createObject("Label").addComponent<game::Gradient>();
  gradient.bottomColor = GetParam().bottom;
  gradient.topColor = GetParam().top;
  std::vector<UiVertex> mesh = meshAt(GetParam().heights);
  const std::vector<UiVertex> before = mesh;
  gradient.modifyMesh(mesh);
  ASSERT_EQ(mesh.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    EXPECT_EQ(mesh[i].color, GetParam().expected[i]) << "vertex " << i;
    EXPECT_EQ(mesh[i].position, before[i].position) << "vertex " << i;
    EXPECT_EQ(mesh[i].uv, before[i].uv) << "vertex " << i;
  }
}

const Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

INSTANTIATE_TEST_SUITE_P(
    Meshes, GradientColours,
    ::testing::Values(
        // Default colours: black at the bottom, a quarter up 63.75 truncated, white at the top.
        GradientCase{"DefaultsBottomQuarterTop",
                     {0, 100, 25},
                     kBlack,
                     kWhite,
                     {kBlack, kWhite, {63, 63, 63, 255}}},
        // The extent is found whatever the order, and below zero too; halfway gets the mean.
        GradientCase{"UnorderedNegativeHeights",
                     {-10, -50, 30, -10},
                     kBlack,
                     kWhite,
                     {{127, 127, 127, 255}, kBlack, kWhite, {127, 127, 127, 255}}},
        // Each channel on its own, alpha included; a falling channel truncates toward zero too.
        GradientCase{"ChannelsAndAlpha",
                     {0, 30, 20},
                     {200, 0, 10, 0},
                     {0, 255, 11, 255},
                     {{200, 0, 10, 0}, {0, 255, 11, 255}, {66, 170, 10, 170}}},
        // Every vertex at one height: no extent to divide by, so all take the bottom colour.
        GradientCase{"FlatMeshTakesBottomColour",
                     {4, 4, 4, 4},
                     {10, 20, 30, 40},
                     {250, 240, 230, 220},
                     std::vector<Color32>(4, {10, 20, 30, 40})},
        GradientCase{"SingleVertexTakesBottomColour", {7}, kBlack, kWhite, {kBlack}},
        GradientCase{"EmptyMeshStaysEmpty", {}, kBlack, kWhite, {}}),
    [](const auto& p) { return p.param.name; });

// The effect as the toolkit hands it a label's mesh: glyph quads from y = 0 to the font size.
struct LabelCase {
  std::string name;
  bool effectEnabled;
  bool objectActive;
  bool recoloured;
};
void PrintTo(const LabelCase& c, std::ostream* os) {
  *os << c.name;
}

class GradientOnLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(GradientOnLabel, AppliesOnlyWhileActive) {
  testing_support::TestWorld world;
  engine::GameObject& object = world.scene().createObject("Label");
  auto& label = object.addComponent<engine::TextLabel>();
  label.text = "AB";
  label.color = {1, 0, 0, 1};
  auto& gradient = object.addComponent<game::Gradient>();
  gradient.setEnabled(GetParam().effectEnabled);
  object.setActive(GetParam().objectActive);

  const std::vector<UiVertex> mesh = label.buildMesh();
  ASSERT_EQ(mesh.size(), 8u);
  std::vector<UiVertex> direct = mesh;
  gradient.modifyMesh(direct);  // called straight, the effect tests its own state as well
  const float lowest = std::min_element(mesh.begin(), mesh.end(), [](const auto& a, const auto& b) {
                         return a.position.y < b.position.y;
                       })->position.y;
  for (std::size_t i = 0; i < mesh.size(); ++i) {
    const bool high = mesh[i].position.y > lowest;
    const Color32 expected = !GetParam().recoloured ? Color32{255, 0, 0, 255}
                             : high                 ? kWhite
                                                    : kBlack;
    EXPECT_EQ(mesh[i].color, expected) << "vertex " << i;
    EXPECT_EQ(direct[i].color, expected) << "vertex " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(States, GradientOnLabel,
                         ::testing::Values(LabelCase{"Active", true, true, true},
                                           LabelCase{"EffectDisabled", false, true, false},
                                           LabelCase{"ObjectInactive", true, false, false}),
                         [](const auto& p) { return p.param.name; });

TEST(GradientData, DefaultsAreOpaqueWhiteOverOpaqueBlack) {
  const game::Gradient gradient;
  EXPECT_EQ(gradient.topColor, kWhite);
  EXPECT_EQ(gradient.bottomColor, kBlack);
}

}  // namespace
