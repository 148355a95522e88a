// The victory panel's language adaptation: Chinese captions, title and layout on Chinese systems,
// the scene data untouched on every other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/VictoryUI.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

// A victory panel laid out as the game scene does it: a title, two captions each with its number
// as first child, hidden until the victory shows it.
constexpr const char* kPanel = R"({"objects": [
  {"name": "VictoryUI", "active": false,
   "components": [{"type": "VictoryUI", "VectoryTextImage": "VictoryUI/Title",
                   "killEnemysText": "VictoryUI/KillCaption", "timeCostText": "VictoryUI/TimeCaption",
                   "vectoryTextSprs": ["art/ui/victory_title_zh.svg"]}],
   "children": [
     {"name": "Title", "components": [{"type": "Image", "picture": "art/ui/victory_title_en.svg"}]},
     {"name": "KillCaption", "components": [{"type": "TextLabel", "text": "Sunk:", "fontSize": 70}],
      "children": [{"name": "Kills", "position": [160, 0, 0]}, {"name": "Other", "position": [5, 5, 0]}]},
     {"name": "TimeCaption", "components": [{"type": "TextLabel", "text": "Time:", "fontSize": 70}],
      "children": [{"name": "Time", "position": [150, 0, 0]}]}]}]})";

// language is the name the platform will report, and chinese tells whether the panel has to
// switch. It also picks the expected side of each comparison in the test.
struct LanguageCase {
  std::string language;
  bool chinese;
};
// GoogleTest finds this by argument-dependent lookup and prints the language instead of the raw
// bytes of the struct.
void PrintTo(const LanguageCase& c, std::ostream* os) {
  *os << c.language;
}

class VictoryLanguage : public ::testing::TestWithParam<LanguageCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    std::ofstream(root_ / "scenes/panel.json") << kPanel;
  }
  testing_support::TempFolder root_;
};

TEST_P(VictoryLanguage, AdaptsThePanelOnlyForChineseAndThenRemovesItself) {
  engine::RuntimeOptions options;
  // The temporary folder holds the scene file and no pictures. That is enough, because the test
  // compares picture paths and not images.
  options.assetRoots = {root_};
  options.scenes = {"scenes/panel.json"};
  testing_support::TestWorld world(options);
  // Set before the scene loads, so the language is in place before any component can read it.
  world.platform.language = GetParam().language;
  auto error = world.runtime.loadScene(0);
  ASSERT_FALSE(error) << error->describe();
  engine::Scene& scene = world.scene();
  // Everything is looked up while the panel is still inactive, and the pointers are kept for the
  // whole test, as no object is removed, only a component.
  engine::GameObject* panel = scene.findByPath("VictoryUI");
  auto* title = scene.findByPath("VictoryUI/Title")->getComponent<engine::Image>();
  auto* kill = scene.findByPath("VictoryUI/KillCaption")->getComponent<engine::TextLabel>();
  auto* time = scene.findByPath("VictoryUI/TimeCaption")->getComponent<engine::TextLabel>();
  engine::GameObject* kills = scene.findByPath("VictoryUI/KillCaption/Kills");
  engine::GameObject* other = scene.findByPath("VictoryUI/KillCaption/Other");
  engine::GameObject* timeNumber = scene.findByPath("VictoryUI/TimeCaption/Time");

  // Half a second is well beyond the 0.1 s after which the component goes. Were that delay counted
  // from loading, the component would be missing at the first check in the loop below.
  world.frames(30);  // play goes on before the victory
  EXPECT_EQ(kill->text, "Sunk:") << "nothing changes while the panel is hidden";
  panel->setActive(true);
  world.frames(1);  // the panel's first frame: VictoryUI starts
  // The time of the frame in which VictoryUI started, and the origin for the removal delay.
  const double startedAt = world.runtime.clock().timeExact();

  const bool zh = GetParam().chinese;
  EXPECT_EQ(title->picture, zh ? "art/ui/victory_title_zh.svg" : "art/ui/victory_title_en.svg");
  EXPECT_EQ(kill->text, zh ? "杀敌数：" : "Sunk:");
  EXPECT_EQ(time->text, zh ? "用时：" : "Time:");
  EXPECT_EQ(kill->fontSize, zh ? 83.0f : 70.0f);
  EXPECT_EQ(time->fontSize, zh ? 83.0f : 70.0f);
  // The two numbers start at x = 160 and x = 150 and both end at 221, so the position is replaced
  // and not shifted by an offset.
  EXPECT_EQ(kills->localPosition(), (zh ? engine::Vec3{221, -3, 0} : engine::Vec3{160, 0, 0}));
  EXPECT_EQ(timeNumber->localPosition(), (zh ? engine::Vec3{221, -3, 0} : engine::Vec3{150, 0, 0}));
  EXPECT_EQ(other->localPosition(), (engine::Vec3{5, 5, 0})) << "only the first child moves";

  // Removed with the first frame that reaches 0.1 s after its start, on Chinese systems only.
  while (world.runtime.clock().timeExact() + 1.0 / 60 < startedAt + 0.1 - 1e-6) {
    world.frames(1);
    ASSERT_NE(panel->getComponent<game::VictoryUI>(), nullptr);
  }
  world.frames(1);
  // The comparison works both ways: on other systems the component must still be there after the
  // delay, and a second later too.
  EXPECT_EQ(panel->getComponent<game::VictoryUI>() == nullptr, zh);
  world.frames(60);
  EXPECT_EQ(panel->getComponent<game::VictoryUI>() == nullptr, zh);
  EXPECT_EQ(kill->text, zh ? "杀敌数：" : "Sunk:") << "the changes stay";
}

INSTANTIATE_TEST_SUITE_P(Languages, VictoryLanguage,
                         ::testing::Values(LanguageCase{"ChineseTraditional", true},
                                           LanguageCase{"ChineseSimplified", true},
                                           LanguageCase{"Chinese", true},
                                           LanguageCase{"English", false},
                                           LanguageCase{"Japanese", false}),
                         [](const auto& p) { return p.param.language; });

}  // namespace
