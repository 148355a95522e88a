// What the player reads while playing: the subs left to sink, the boss warning and hull bar, the
// result panels' summaries and home controls, the level cover, the ship cards in the home menu,
// the portrait cover, and every text in the chosen language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/input_router.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "engine/ui_panel.h"
#include "game/Battleship.h"
#include "game/BossSpacing.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/GoalCounter.h"
#include "game/InstantiateEnemys.h"
#include "game/Language.h"
#include "game/StringTable.h"
#include "game/Submarines.h"
#include "game/VictoryLook.h"
#include "game_scene.h"
#include "game_test.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

class Feedback : public testing_support::GameTest {
 protected:
  void SetUp() override { world.prefs.setInt(game::keys::GuidesDone, 1); }
  void startGame() { ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud)); }
  void play(double seconds) {
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.runtime.frame(1.0 / 60);
  }
  // By frames, for a game that may be paused (game time standing still).
  void frames(int count) {
    for (int i = 0; i < count; ++i) world.runtime.frame(1.0 / 60);
  }
  engine::GameObject& object(const char* path) {
    engine::GameObject* found = world.scene().findByPath(path);
    EXPECT_NE(found, nullptr) << path;
    return *found;
  }
  const std::string& text(const char* path) {
    return object(path).getComponent<engine::TextLabel>()->text;
  }
  // The node at `path` as laid out on `layout`'s screen: its lowest and highest corner in pixels.
  std::pair<engine::Vec2, engine::Vec2> pixelBox(const engine::UiLayout& layout, const char* path) {
    const engine::UiNode* node = layout.find(object(path));
    EXPECT_NE(node, nullptr) << path;
    if (!node) return {};
    const engine::Vec2 a = node->toPixels.apply(node->min), b = node->toPixels.apply(node->max);
    return {engine::Vec2{std::min(a.x, b.x), std::min(a.y, b.y)},
            engine::Vec2{std::max(a.x, b.x), std::max(a.y, b.y)}};
  }
  game::EnemysParent& group() { return *object("Enemys").getComponent<game::EnemysParent>(); }
  void sink(int count) {
    for (int i = 0; i < count; ++i) group().OnEnemysDeath(3);
  }
  int bosses() {
    int n = 0;
    for (engine::GameObject* child : object("Enemys").children())
      if (auto* sub = child->getComponent<game::Submarines>(); sub && sub->isAdvBoss) ++n;
    return n;
  }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

TEST(GoalCount, ReachesZeroWithTheSinkingThatStartsTheBossPhase) {
  EXPECT_EQ(game::GoalCounter::toSink(11, 0), 12);
  EXPECT_EQ(game::GoalCounter::toSink(11, 11), 1);
  EXPECT_EQ(game::GoalCounter::toSink(11, 12), 0);
  EXPECT_EQ(game::GoalCounter::toSink(11, 13), 0);
}

TEST_F(Feedback, TheHudCountsTheSubsLeftDownAndWarnsOfTheBossThenShowsItsHull) {
  startGame();
  play(0.1);
  const int target = group().TargetKill;
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "Subs to sink: " + std::to_string(target + 1));
  sink(3);
  play(0.1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "Subs to sink: " + std::to_string(target - 2));
  engine::GameObject& warning = object("FeedbackCanvas/BossWatch/Warning");
  engine::GameObject& bar = object("FeedbackCanvas/BossWatch/HullBar");
  EXPECT_FALSE(warning.activeSelf());

  sink(target - 2);
  play(0.1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "") << "the boss phase has begun";
  EXPECT_TRUE(warning.activeSelf());
  EXPECT_FALSE(bar.activeSelf()) << "no boss in the water yet";

  play(5.0);  // the first boss comes 5 s into the phase; the warning goes with it
  ASSERT_EQ(bosses(), 1);
  EXPECT_FALSE(warning.activeSelf());
  EXPECT_TRUE(bar.activeSelf());
  auto* fill = object("FeedbackCanvas/BossWatch/HullBar/Fill").getComponent<engine::Image>();
  EXPECT_FLOAT_EQ(fill->fillAmount, 1.0f);

  game::Submarines* boss = nullptr;
  for (engine::GameObject* child : object("Enemys").children())
    if (auto* sub = child->getComponent<game::Submarines>(); sub && sub->isAdvBoss) boss = sub;
  const int full = boss->HP;
  boss->hurt(full / 4);
  play(0.1);
  EXPECT_NEAR(fill->fillAmount, 0.75f, 0.01f);
  boss->hurt(full);
  play(2.0);  // removed 1.5 s after it sinks
  EXPECT_EQ(bosses(), 0);
  EXPECT_FALSE(bar.activeSelf());
}

// Only a clear sea wins: once the bosses are sunk, the line counts the submarines still at sea,
// and goes blank with the last of them.
TEST_F(Feedback, OnceNoBossIsDueOrAfloatTheHudCountsTheSubsStillAtSea) {
  startGame();
  play(12.0);
  const auto afloat = [&] {
    int n = 0;
    for (engine::GameObject* child : object("Enemys").children())
      if (auto* sub = child->getComponent<game::Submarines>();
          sub && !sub->isAdvBoss && sub->HP > 0)
        ++n;
    return n;
  };
  ASSERT_GE(afloat(), 1) << "the wave has come";
  sink(group().TargetKill + 1);
  play(0.1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "") << "the boss warning speaks";
  play(5.0);
  ASSERT_EQ(bosses(), 1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "") << "the boss's hull bar speaks";
  for (engine::GameObject* child : object("Enemys").children())
    if (auto* sub = child->getComponent<game::Submarines>(); sub && sub->isAdvBoss)
      sub->hurt(1000000);
  play(0.1);
  ASSERT_GE(afloat(), 1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "Subs still at sea: " + std::to_string(afloat()));
  for (engine::GameObject* child : object("Enemys").children()) world.scene().destroy(child->ref());
  play(0.1);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "");
}

// The boss's hull bar and its caption sit clear of the top row of the HUD (hull, level, bomb
// stock, home and pause) on every landscape screen, the narrow 4:3 one too.
TEST_F(Feedback, TheBossBarClearsTheTopRowOnEveryScreen) {
  startGame();
  object("FeedbackCanvas/BossWatch/HullBar").setActive(true);
  for (const engine::ScreenSize screen :
       {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080},
        engine::ScreenSize{1024, 768}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    const engine::UiLayout layout(world.scene(), screen);
    const auto pixels = [&](const char* path) { return pixelBox(layout, path); };
    for (const char* boss :
         {"FeedbackCanvas/BossWatch/HullBar", "FeedbackCanvas/BossWatch/HullBar/Caption"})
      for (const char* hudItem :
           {"Hud/HpFrame", "Hud/Level", "Hud/BombIcon", "Hud/Home", "Hud/Pause"}) {
        const auto [a0, a1] = pixels(boss);
        const auto [b0, b1] = pixels(hudItem);
        const bool overlap = a0.x < b1.x && b0.x < a1.x && a0.y < b1.y && b0.y < a1.y;
        EXPECT_FALSE(overlap) << boss << " lies over " << hudItem;
      }
  }
}

// A two-digit level ("Lv25") keeps half a bomb icon of clear sea between it and its neighbours,
// the hull frame and the bomb stock, also on the narrow 4:3 screen. The text's extent is taken
// with the fixed-advance metrics (0.6 em), a little wider than the game's font.
TEST_F(Feedback, TheLevelLabelKeepsClearOfTheHullFrameAndTheBombStock) {
  startGame();
  auto& label = *object("Hud/Level").getComponent<engine::TextLabel>();
  label.text = "Lv25";
  for (const engine::ScreenSize screen :
       {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080},
        engine::ScreenSize{1024, 768}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    const engine::UiLayout layout(world.scene(), screen);
    const float unit = static_cast<float>(screen.height) / 1080.0f;  // the HUD fits the height
    const auto span = [&](const char* path) {
      const engine::UiNode* node = layout.find(object(path));
      EXPECT_NE(node, nullptr) << path;
      const float a = node->toPixels.apply(node->min).x, b = node->toPixels.apply(node->max).x;
      return std::pair{std::min(a, b), std::max(a, b)};
    };
    const engine::UiNode* level = layout.find(object("Hud/Level"));
    ASSERT_NE(level, nullptr);
    float left = 1e9f, right = -1e9f;
    for (const engine::UiVertex& v : label.buildMesh()) {
      const float x = level->toPixels.apply(level->min + engine::Vec2{v.position.x, 0}).x;
      left = std::min(left, x);
      right = std::max(right, x);
    }
    EXPECT_GE(left - span("Hud/HpFrame").second, 40 * unit) << "from the hull frame";
    EXPECT_GE(span("Hud/BombIcon").first - right, 40 * unit) << "from the bomb icon";
  }
}

// A lost level leaves the line blank while the defeat panel shows (it would lie on the panel's
// top edge), and the next attempt counts afresh.
TEST_F(Feedback, TheSubsLeftLineIsBlankWhileTheDefeatPanelShows) {
  startGame();
  play(1.0);
  sink(2);
  play(0.1);
  const std::string counting = text("FeedbackCanvas/ToSink");
  ASSERT_NE(counting, "");
  hud->OnGameOver();
  play(0.1);
  ASSERT_TRUE(hud->gameOverUIG->activeInHierarchy());
  EXPECT_EQ(text("FeedbackCanvas/ToSink"), "");
  play(3.0);
  hud->StartLevel();
  play(0.5);
  EXPECT_EQ(text("FeedbackCanvas/ToSink"),
            "Subs to sink: " + std::to_string(group().TargetKill + 1));
}

// The line of subs left, at its longest, keeps an eighth of a bomb icon of clear sky between it
// and the bomb stock and the hull frame, also on the narrow 4:3 screen. (English is the widest
// of the three languages here; the extent is taken with the fixed-advance metrics, as above.)
TEST_F(Feedback, TheSubsLeftLineKeepsClearOfTheBombStockAndTheHullFrame) {
  startGame();
  auto& label = *object("FeedbackCanvas/ToSink").getComponent<engine::TextLabel>();
  for (const char* longest : {"Subs to sink: 99", "Subs still at sea: 99"})
    for (const engine::ScreenSize screen :
         {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080},
          engine::ScreenSize{1024, 768}}) {
      SCOPED_TRACE(std::string(longest) + " at " + std::to_string(screen.width) + "x" +
                   std::to_string(screen.height));
      label.text = longest;
      const engine::UiLayout layout(world.scene(), screen);
      const auto box = [&](const char* path) { return pixelBox(layout, path); };
      const engine::UiNode* line = layout.find(object("FeedbackCanvas/ToSink"));
      ASSERT_NE(line, nullptr);
      engine::Vec2 l0{1e9f, 1e9f}, l1{-1e9f, -1e9f};
      for (const engine::UiVertex& v : label.buildMesh()) {
        const engine::Vec2 p =
            line->toPixels.apply(line->min + engine::Vec2{v.position.x, v.position.y});
        l0 = {std::min(l0.x, p.x), std::min(l0.y, p.y)};
        l1 = {std::max(l1.x, p.x), std::max(l1.y, p.y)};
      }
      const float margin = box("Hud/BombIcon").second.x - box("Hud/BombIcon").first.x;
      for (const char* hudItem : {"Hud/BombIcon", "Hud/BombIcon/Count", "Hud/HpFrame"}) {
        auto [b0, b1] = box(hudItem);
        b0 = b0 - engine::Vec2{margin, margin} * 0.125f;
        b1 = b1 + engine::Vec2{margin, margin} * 0.125f;
        const bool overlap = l0.x < b1.x && b0.x < l1.x && l0.y < b1.y && b0.y < l1.y;
        EXPECT_FALSE(overlap) << "the line (x " << l0.x << " to " << l1.x << ", y " << l0.y
                              << " to " << l1.y << ") comes within an eighth of an icon of "
                              << hudItem << " (x " << b0.x << " to " << b1.x << ", y " << b0.y
                              << " to " << b1.y << ")";
      }
    }
}

// The red "BOSS" beside the boss's hull bar stays readable on the palest sky it can lie on, a
// sunset cloud: whatever solid fills are drawn under its letters give the two colours a contrast
// ratio of at least 4.5 (the usual bar for small text).
TEST_F(Feedback, TheBossCaptionReadsAgainstThePalestSunset) {
  startGame();
  object("FeedbackCanvas/BossWatch/HullBar").setActive(true);
  const auto linear = [](float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
  };
  const auto luminance = [&](engine::Color c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
  };
  for (const engine::ScreenSize screen :
       {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080},
        engine::ScreenSize{1024, 768}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    const engine::UiLayout layout(world.scene(), screen);
    engine::GameObject& caption = object("FeedbackCanvas/BossWatch/HullBar/Caption");
    const auto* label = caption.getComponent<engine::TextLabel>();
    const engine::UiNode* node = layout.find(caption);
    ASSERT_NE(node, nullptr);
    std::vector<engine::Vec2> letters;
    for (const engine::UiVertex& v : label->buildMesh())
      letters.push_back(node->toPixels.apply(node->min + engine::Vec2{v.position.x, v.position.y}));

    engine::Color under{1.0f, 0.92f, 0.84f, 1.0f};
    for (const engine::UiNode& beneath : layout.nodes()) {
      if (beneath.object == &caption) break;
      const auto* fill = beneath.object->getComponent<engine::Image>();
      if (!fill || !fill->picture.empty()) continue;
      if (!std::all_of(letters.begin(), letters.end(),
                       [&](engine::Vec2 p) { return beneath.contains(p); }))
        continue;
      const float a = fill->color.a;
      under = {fill->color.r * a + under.r * (1 - a), fill->color.g * a + under.g * (1 - a),
               fill->color.b * a + under.b * (1 - a), 1.0f};
    }
    const float text = luminance(label->color), back = luminance(under);
    const float ratio = (std::max(text, back) + 0.05f) / (std::min(text, back) + 0.05f);
    EXPECT_GE(ratio, 4.5f);
  }
}

TEST_F(Feedback, TheDefeatCardWaitsForTheSinkingThenShowsLevelTimeCrewAndHome) {
  world.prefs.setInt(game::keys::Level, 7);
  startGame();
  play(2.0);
  sink(4);
  hud->batScr->hurt(100000);
  play(0.05);
  ASSERT_TRUE(hud->gameOverUIG->activeSelf());
  engine::GameObject& card = object("Hud/GameOver/Card");
  play(1.2);  // the slow-motion sinking
  EXPECT_FALSE(card.activeSelf()) << "the sinking ship stays in view";
  EXPECT_FALSE(object("Hud/GameOver/Home").activeSelf());
  play(0.5);
  EXPECT_TRUE(card.activeSelf());
  EXPECT_TRUE(object("Hud/GameOver/Retry").activeSelf());
  EXPECT_TRUE(object("Hud/GameOver/Home").activeSelf());
  EXPECT_EQ(text("Hud/GameOver/Card/Level"), "Level 7");
  EXPECT_EQ(text("Hud/GameOver/Card/Crew/Count"), "12");
  EXPECT_EQ(text("Hud/GameOver/Card/Time/Count"), "0'2");

  object("Hud/GameOver/Home").getComponent<engine::Button>()->onClick.call();
  EXPECT_TRUE(hud->HomeUiTClone);
}

TEST_F(Feedback, TheVictoryPanelNamesTheLevelWonAndOffersHomeAndTheCoverTheNextLevel) {
  world.prefs.setInt(game::keys::Level, 4);
  startGame();
  play(1.0);
  hud->OnVictory(9);
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Level"), "Level 4");
  EXPECT_FALSE(object("Hud/Victory/Home").activeSelf());
  play(1.6);
  EXPECT_TRUE(object("Hud/Victory/Home").activeSelf());
  EXPECT_EQ(text("Hud/Victory/Level"), "Level 4") << "the raised level is the next one's";
  hud->StartLevel();
  play(0.05);
  EXPECT_TRUE(hud->StartBlackG->activeSelf());
  EXPECT_EQ(text("Hud/StartBlack/Caption"), "Level 5");
}

// The last boss sinks, and the player opens the home menu in the seconds before the victory:
// the victory panel's time is the level's time up to that opening, not a negative one.
TEST_F(Feedback, AVictoryWithTheHomeMenuOpenTimesTheLevelUpToItsOpening) {
  startGame();
  play(3.0);
  hud->OnVictory(5);
  play(3.0);
  hud->StartLevel();  // a later level: its Timing is well past 0
  play(40.0);
  hud->OpenAndCloseHomeUI(true);
  play(1.0);
  hud->OnVictory(5);
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Time/Count"), "0'39");
}

// The menu open at that victory is closed later, over the victory panel: the next level's time
// loses only what the visit lasted after the victory (as a visit over the panel would), never the
// game clock's whole time.
struct AfterMenuCase {
  const char* name;
  double menuAfterVictory;  // seconds the menu stays open once the level is won
  double nextLevel;         // seconds of play in the next level
  const char* shown;
};

class VictoryInMenu : public Feedback, public ::testing::WithParamInterface<AfterMenuCase> {};

TEST_P(VictoryInMenu, TheNextLevelCountsItsOwnTime) {
  const AfterMenuCase c = GetParam();
  startGame();
  play(3.0);
  hud->OnVictory(5);
  play(3.0);
  hud->StartLevel();  // a later level: the clock is well past 0
  play(40.0);
  hud->OpenAndCloseHomeUI(true);
  play(1.0);
  hud->OnVictory(5);
  play(c.menuAfterVictory);
  hud->OpenAndCloseHomeUI(false);
  play(1.0);
  hud->StartLevel();
  play(c.nextLevel);
  hud->OnVictory(5);
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Time/Count"), c.shown);
  EXPECT_GE(hud->Timing, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, VictoryInMenu,
                         ::testing::Values(AfterMenuCase{"ClosedAtOnce", 0.05, 30.5, "0'30"},
                                           AfterMenuCase{"ClosedAfter5s", 5.0, 30.5, "0'25"},
                                           AfterMenuCase{"LongLevel", 2.0, 125.5, "2'3"}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(Feedback, TheStartCoverShowsTheLevelAboutToBegin) {
  world.prefs.setInt(game::keys::Level, 7);
  startGame();
  play(0.05);
  EXPECT_TRUE(hud->StartBlackG->activeSelf());
  EXPECT_EQ(text("Hud/StartBlack/Caption"), "Level 7");
}

TEST_F(Feedback, TheHomeMenuShowsEachShipsHullAndSpeedMarksTheChosenOneAndTheMerit) {
  world.prefs.setInt(game::keys::BattleshipIndex, 1);
  world.prefs.setInt(game::keys::Merit, 137);
  startGame();
  hud->OpenAndCloseHomeUI(true);
  play(0.05);
  for (int i = 0; i < 3; ++i) {
    const std::string card = "Hud/HomeMenu/Panel/Ships/Ship" + std::to_string(i);
    const auto* ship =
        hud->BattleshipTs[static_cast<std::size_t>(i)]->getComponent<game::Battleship>();
    EXPECT_EQ(text((card + "/Hull").c_str()), "Hull " + std::to_string(ship->IniHP));
    EXPECT_EQ(text((card + "/Speed").c_str()).rfind("Speed ", 0), 0u);
    EXPECT_EQ(object((card + "/InUse").c_str()).activeSelf(), i == 1) << card;
  }
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Ships/Ship0/Speed"), "Speed 2.4");
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Merit"), "Merit 137");
}

TEST_F(Feedback, APortraitScreenIsCoveredAndTurningThePhoneUncoversIt) {
  world.platform.screen = {720, 1280};
  startGame();
  frames(3);
  engine::GameObject& cover = object("PortraitCanvas/Cover");
  EXPECT_TRUE(cover.activeSelf());
  world.platform.screen = {1280, 720};
  frames(3);
  EXPECT_FALSE(cover.activeSelf());
}

// The cover hides the sea and takes every press, so the level must not run on behind it: an
// upright screen pauses as going to the background does, and turning back leaves the pause panel
// for the player to resume.
TEST_F(Feedback, APortraitScreenHoldsTheLevelUntilThePlayerResumesInLandscape) {
  world.platform.screen = {720, 1280};
  startGame();
  auto& ship = *world.scene().findWithTag("Player")->getComponent<game::Battleship>();
  const int hull = ship.HP;
  frames(40 * 60);
  EXPECT_EQ(world.runtime.clock().timeScale(), 0.0f);
  EXPECT_TRUE(hud->pauseUIG->activeSelf());
  EXPECT_EQ(ship.HP, hull);

  world.platform.screen = {1280, 720};
  frames(60);
  EXPECT_TRUE(hud->pauseUIG->activeSelf()) << "turning back leaves the pause to the player";
  hud->OnPauseAndPlay(false);
  play(0.5);
  EXPECT_EQ(world.runtime.clock().timeScale(), 1.0f);
}

// Turned upright in the middle of a level and back: the submarines at sea are all still there
// (the narrow upright view would otherwise have sent those near the sides out of view, and so out
// of play, while the game stood paused).
TEST_F(Feedback, TurningThePhoneUprightAndBackLosesNoSubmarine) {
  startGame();
  play(12.0);
  const int atSea = object("Enemys").childCount();
  ASSERT_GE(atSea, 2);
  world.platform.screen = {720, 1280};
  frames(120);
  world.platform.screen = {1280, 720};
  frames(10);
  EXPECT_EQ(object("Enemys").childCount(), atSea);
}

// A hit on the ship shows its number rising and fading above the ship; on a short screen it would
// rise into the goal line, or in the boss phase into the bosses' hull bar. At every screen shape
// it stays below the line shown, all its rise long.
struct HitCase {
  engine::ScreenSize screen;
  const char* line;
};

void PrintTo(const HitCase& c, std::ostream* out) {
  *out << c.screen.width << "x" << c.screen.height << " below " << c.line;
}

class HitNumber : public Feedback, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitNumber, FadesBelowTheLineAboveTheShip) {
  const std::string goal = "FeedbackCanvas/ToSink";
  world.platform.screen = GetParam().screen;
  startGame();
  play(1.0);
  if (GetParam().line != goal) {
    sink(group().TargetKill + 1);
    play(5.2);  // the first boss is in the water
  }
  engine::GameObject& line = object(GetParam().line);
  ASSERT_TRUE(line.activeInHierarchy());
  ASSERT_TRUE(GetParam().line != goal || !text(GetParam().line).empty());
  hud->batScr->hurt(300);
  int seen = 0;
  for (int frame = 0; frame < 70; ++frame) {
    frames(1);
    const engine::UiLayout layout(world.scene(), world.platform.screen);
    const auto rows = [&](const engine::GameObject& o) {
      const engine::UiNode* node = layout.find(o);
      EXPECT_NE(node, nullptr) << o.name();
      const float a = node ? node->toPixels.apply(node->min).y : 0;
      const float b = node ? node->toPixels.apply(node->max).y : 0;
      return std::pair{std::min(a, b), std::max(a, b)};
    };
    const float lineBottom = rows(line).second;
    for (engine::GameObject* number : object("WorldTexts").children()) {
      ++seen;
      EXPECT_GE(rows(number->requireChild(0)).first, lineBottom - 0.5f)
          << "frame " << frame << " after the hit";
    }
  }
  EXPECT_GT(seen, 0) << "no hit number showed";
}

INSTANTIATE_TEST_SUITE_P(Screens, HitNumber,
                         ::testing::Values(HitCase{{1280, 720}, "FeedbackCanvas/ToSink"},
                                           HitCase{{2400, 1080}, "FeedbackCanvas/ToSink"},
                                           HitCase{{1024, 768}, "FeedbackCanvas/ToSink"},
                                           HitCase{{1280, 720}, "FeedbackCanvas/BossWatch/HullBar"},
                                           HitCase{{1024, 768},
                                                   "FeedbackCanvas/BossWatch/HullBar"}));

// The home menu's focus ring frames a ship card over its picture but beneath what lies on it, so
// that a "NEW" badge on the card's corner reads over the ring.
class FocusRing : public Feedback, public ::testing::WithParamInterface<int> {};

TEST_P(FocusRing, IsDrawnBeneathTheNewBadgeOfTheFocusedShip) {
  startGame();
  play(0.1);
  hud->OpenAndCloseHomeUI(true);
  frames(2);
  world.platform.push(engine::KeyEvent{"Right", true});  // the ring is for key players
  frames(1);
  auto& panel = *object("Hud/HomeMenu").getComponent<engine::UiPanel>();
  panel.focus(static_cast<std::size_t>(GetParam()));
  frames(1);
  const std::string card = "Hud/HomeMenu/Panel/Ships/Ship" + std::to_string(GetParam());
  ASSERT_TRUE(object((card + "/New").c_str()).activeSelf()) << "an empty store shows the badge";
  const engine::UiLayout layout(world.scene(), world.platform.screen);
  auto drawnAt = [&](const std::string& path) {
    const engine::UiNode* node = layout.find(object(path.c_str()));
    EXPECT_NE(node, nullptr) << path;
    return node ? node - layout.nodes().data() : -1;
  };
  const auto ring = drawnAt(card + "/Focus");
  EXPECT_GT(ring, drawnAt(card)) << "over the card's own picture";
  EXPECT_LT(ring, drawnAt(card + "/Picture"));
  EXPECT_LT(ring, drawnAt(card + "/New"));
  EXPECT_LT(ring, drawnAt(card + "/New/Label"));
}

INSTANTIATE_TEST_SUITE_P(BadgedShips, FocusRing, ::testing::Values(1, 2));

// The focus ring shows only once the player has used keys or a controller; a touch or a click
// hides it again, as it would on a phone, and the next key brings it back.
struct RingCase {
  const char* name;
  /// The player's inputs in order: "key", "repeat" (a held key's repeat), "back" (Escape, also
  /// a phone's back gesture or button), "button" (a controller's), "stick" (pushed), "drift" (a
  /// resting stick), "tap" (a touch or click beside every control).
  std::vector<std::string> inputs;
  bool shown;
};

class FocusRingShows : public Feedback, public ::testing::WithParamInterface<RingCase> {
 protected:
  void give(const std::string& input) {
    using engine::PointerEvent;
    const engine::Vec2 beside{2, 2};
    if (input == "key") world.platform.push(engine::KeyEvent{"Right", true});
    if (input == "repeat") world.platform.push(engine::KeyEvent{"Right", true, true});
    if (input == "back") world.platform.push(engine::KeyEvent{"Escape", true});
    if (input == "button") world.platform.push(engine::ControllerButtonEvent{"dpright", true});
    if (input == "stick") world.platform.push(engine::ControllerAxisEvent{"leftx", 0.9f});
    if (input == "drift") world.platform.push(engine::ControllerAxisEvent{"leftx", 0.1f});
    if (input == "tap") {
      world.platform.push(PointerEvent{PointerEvent::Kind::Down, 0, beside});
      world.platform.push(PointerEvent{PointerEvent::Kind::Up, 0, beside});
    }
  }
};

TEST_P(FocusRingShows, OnlyForKeyAndControllerPlayers) {
  startGame();
  play(0.1);
  hud->OpenAndCloseHomeUI(true);
  frames(2);
  for (const std::string& input : GetParam().inputs) {
    give(input);
    frames(1);
  }
  ASSERT_TRUE(hud->HomeUiTClone) << "the inputs kept the menu open";
  const auto& panel = *object("Hud/HomeMenu").getComponent<engine::UiPanel>();
  ASSERT_TRUE(panel.focusMarker);
  EXPECT_EQ(panel.focusMarker->activeSelf(), GetParam().shown);
}

void PrintTo(const RingCase& c, std::ostream* out) {
  *out << c.name;
}

std::string ringCaseName(const ::testing::TestParamInfo<RingCase>& c) {
  return c.param.name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FocusRingShows,
                         ::testing::Values(RingCase{"Untouched", {}, false},
                                           RingCase{"Key", {"key"}, true},
                                           RingCase{"HeldKeyRepeat", {"repeat"}, false},
                                           RingCase{"ControllerButton", {"button"}, true},
                                           RingCase{"StickPushed", {"stick"}, true},
                                           RingCase{"StickDrift", {"drift"}, false},
                                           RingCase{"Tap", {"tap"}, false},
                                           RingCase{"KeyThenTap", {"key", "tap"}, false},
                                           RingCase{"TapThenKey", {"tap", "key"}, true},
                                           RingCase{"TapThenBack", {"tap", "back"}, false}),
                         ringCaseName);

// While the phone is upright the cover holds play: no key of the pause panel beneath may resume
// the level, not even for the frame before the upright screen pauses it again.
class UprightKeys : public Feedback, public ::testing::WithParamInterface<const char*> {};

TEST_P(UprightKeys, ResumeNothingWhileTheCoverShows) {
  world.platform.screen = {720, 1280};
  startGame();
  frames(3);
  ASSERT_TRUE(hud->pauseUIG->activeSelf());
  const double pausedAt = world.runtime.clock().timeExact();
  world.platform.push(engine::KeyEvent{GetParam(), true});
  world.platform.push(engine::KeyEvent{GetParam(), false});
  frames(3);
  EXPECT_EQ(world.runtime.clock().timeExact(), pausedAt) << "the level ran on";
  EXPECT_TRUE(hud->pauseUIG->activeSelf());
  EXPECT_FALSE(hud->HomeUiTClone) << "nor does the home menu open behind the cover";
}

INSTANTIATE_TEST_SUITE_P(PauseKeys, UprightKeys,
                         ::testing::Values("Escape", "P", "Return", "Space", "H"));

class BossStart : public Feedback, public ::testing::WithParamInterface<std::uint64_t> {};

TEST_P(BossStart, TheSecondBossNeverStartsOnTopOfTheFirst) {
  world.prefs.setInt(game::keys::Level, 22);
  world.runtime.random().reseed(GetParam());
  startGame();
  play(1.0);
  sink(group().TargetKill + 1);
  double waited = 0;
  while (bosses() < 2 && waited < 20) {
    play(0.05);
    waited += 0.05;
  }
  ASSERT_EQ(bosses(), 2);
  std::vector<engine::Vec3> at;
  for (engine::GameObject* child : object("Enemys").children())
    if (auto* sub = child->getComponent<game::Submarines>(); sub && sub->isAdvBoss)
      at.push_back(child->position());
  const bool apartAcross = std::abs(at[0].y - at[1].y) >= game::BossSpacing::kDepth - 1e-4f;
  const bool apartAlong = std::abs(at[0].x - at[1].x) >= game::BossSpacing::kLength;
  EXPECT_TRUE(apartAcross || apartAlong)
      << at[0].x << "," << at[0].y << " and " << at[1].x << "," << at[1].y;
  EXPECT_LE(std::max(at[0].y, at[1].y), game::BossSpacing::kHighest);
}

INSTANTIATE_TEST_SUITE_P(Seeds, BossStart, ::testing::Values(1u, 2u, 3u, 7u, 11u, 23u));

TEST_F(Feedback, HitNumbersThatWouldOverlapAreSetSideBySide) {
  startGame();
  engine::GameObject& layer = object("WorldTexts");
  const engine::GameObject* hitText = world.scene().findTemplate("HitBatText");
  ASSERT_NE(hitText, nullptr);
  for (int i = 0; i < 3; ++i) world.scene().instantiate(*hitText, {2, -1, 0}, {}, &layer);
  world.scene().instantiate(*hitText, {-6, -1, 0}, {}, &layer);  // far off: left alone
  world.frames(1);
  std::vector<float> xs;
  for (engine::GameObject* text : layer.children()) xs.push_back(text->position().x);
  ASSERT_EQ(xs.size(), 4u);
  EXPECT_FLOAT_EQ(xs[0], 2.0f);
  EXPECT_FLOAT_EQ(xs[1], 3.8f);
  EXPECT_FLOAT_EQ(xs[2], 0.2f);
  EXPECT_FLOAT_EQ(xs[3], -6.0f);
}

struct LanguageCase {
  const char* system;
  int stored;  // -1: nothing stored
  const char* paused;
};
class FeedbackLanguage : public Feedback, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(FeedbackLanguage, TextsFollowTheStoredChoiceElseTheSystem) {
  const LanguageCase c = GetParam();
  world.platform.language = c.system;
  if (c.stored >= 0) world.prefs.setInt(game::keys::ChosenLanguage, c.stored);
  startGame();
  play(0.05);
  EXPECT_EQ(text("Hud/PauseMenu/Caption"), "Paused") << "a hidden panel is written when shown";
  hud->OnPauseAndPlay(true);
  world.frames(1);
  EXPECT_EQ(text("Hud/PauseMenu/Caption"), c.paused);
}

INSTANTIATE_TEST_SUITE_P(Cases, FeedbackLanguage,
                         ::testing::Values(LanguageCase{"English", -1, "Paused"},
                                           LanguageCase{"ChineseSimplified", -1, "暂停"},
                                           LanguageCase{"Chinese", -1, "暂停"},
                                           LanguageCase{"ChineseTraditional", -1, "暫停"},
                                           LanguageCase{"French", -1, "Paused"},
                                           LanguageCase{"English", 2, "暫停"},
                                           LanguageCase{"ChineseSimplified", 0, "Paused"},
                                           LanguageCase{"English", 9, "Paused"}));

struct VictoryLanguageCase {
  const char* system;
  int stored;
  const char* kills;
  const char* title;
};
class VictoryInChosenLanguage : public Feedback,
                                public ::testing::WithParamInterface<VictoryLanguageCase> {};

TEST_P(VictoryInChosenLanguage, TheVictoryPanelSpeaksTheChosenLanguage) {
  const VictoryLanguageCase c = GetParam();
  world.platform.language = c.system;
  if (c.stored >= 0) world.prefs.setInt(game::keys::ChosenLanguage, c.stored);
  startGame();
  play(1.0);
  hud->OnVictory(5);
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Kills"), c.kills);
  EXPECT_EQ(object("Hud/Victory/Title").getComponent<engine::Image>()->picture, c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VictoryInChosenLanguage,
    ::testing::Values(
        VictoryLanguageCase{"English", -1, "Kills:", "art/ui/victory_title_en.svg"},
        VictoryLanguageCase{"ChineseTraditional", -1, "杀敌数：", "art/ui/victory_title_zh.svg"},
        VictoryLanguageCase{"English", 1, "杀敌数：", "art/ui/victory_title_zh.svg"},
        VictoryLanguageCase{"ChineseSimplified", 0, "Kills:", "art/ui/victory_title_en.svg"}));

// A language picked in the home menu while the scene runs reaches the whole victory panel: its
// title, the level and the captions' size and numbers, not only the captions' words. Chinese at
// the scene's start, English picked after the first victory, then a second victory.
TEST_F(Feedback, TheVictoryPanelFollowsALanguagePickedDuringTheScene) {
  world.prefs.setInt(game::keys::ChosenLanguage, 1);
  startGame();
  play(1.0);
  hud->OnVictory(5);
  play(0.5);
  auto& kills = *object("Hud/Victory/Kills").getComponent<engine::TextLabel>();
  ASSERT_EQ(kills.text, "杀敌数：");
  ASSERT_EQ(kills.fontSize, 83);
  auto& language = *object("Language").getComponent<game::Language>();
  while (language.current() != "English") language.chooseNext();
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Level"), "Level 1") << "while the panel shows";
  hud->StartLevel();
  play(3.0);
  hud->OnVictory(5);
  play(0.05);
  EXPECT_EQ(kills.text, "Kills:");
  EXPECT_EQ(kills.fontSize, 64);
  EXPECT_EQ(object("Hud/Victory/Kills/Count").localPosition().x, 280);
  EXPECT_EQ(object("Hud/Victory/Time").getComponent<engine::TextLabel>()->fontSize, 64);
  EXPECT_EQ(object("Hud/Victory/Title").getComponent<engine::Image>()->picture,
            "art/ui/victory_title_en.svg");
  EXPECT_EQ(text("Hud/Victory/Level"), "Level 2");

  language.chooseNext();  // Simplified Chinese, while the panel shows
  play(0.05);
  EXPECT_EQ(kills.fontSize, 83);
  EXPECT_EQ(object("Hud/Victory/Kills/Count").localPosition().x, 221);
  EXPECT_EQ(object("Hud/Victory/Title").getComponent<engine::Image>()->picture,
            "art/ui/victory_title_zh.svg");
  EXPECT_EQ(text("Hud/Victory/Level"), "第 2 关");
}

// A caption entry the scene data leaves empty is passed over; the rest of the panel still follows.
TEST_F(Feedback, TheVictoryLookPassesOverAnEmptyCaption) {
  startGame();
  object("Hud/Victory").getComponent<game::VictoryLook>()->captions.emplace_back();
  play(1.0);
  hud->OnVictory(5);
  play(0.5);
  auto& language = *object("Language").getComponent<game::Language>();
  language.chooseNext();
  play(0.05);
  EXPECT_EQ(object("Hud/Victory/Kills").getComponent<engine::TextLabel>()->fontSize, 83);
  EXPECT_EQ(object("Hud/Victory/Title").getComponent<engine::Image>()->picture,
            "art/ui/victory_title_zh.svg");
}

// Both result panels show the same crew count, so both name it with the victory panel's word
// (in Traditional Chinese the defeat card writes that word in its own script).
struct CrewCaptionCase {
  const char* system;
  const char* defeat;
  const char* victory;
};
class CrewCaption : public Feedback, public ::testing::WithParamInterface<CrewCaptionCase> {};

TEST_P(CrewCaption, BothResultPanelsNameTheCrewCountAlike) {
  const CrewCaptionCase c = GetParam();
  world.platform.language = c.system;
  startGame();
  play(2.0);
  hud->batScr->hurt(100000);
  play(2.5);  // the sinking, then the card
  ASSERT_TRUE(object("Hud/GameOver/Card").activeSelf());
  EXPECT_EQ(text("Hud/GameOver/Card/Crew"), c.defeat);
  hud->StartLevel();
  play(3.0);
  hud->OnVictory(5);
  play(0.05);
  EXPECT_EQ(text("Hud/Victory/Kills"), c.victory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CrewCaption,
    ::testing::Values(CrewCaptionCase{"English", "Kills:", "Kills:"},
                      CrewCaptionCase{"ChineseSimplified", "杀敌数：", "杀敌数："},
                      CrewCaptionCase{"ChineseTraditional", "殺敵數：", "杀敌数："}));

TEST_F(Feedback, TheHomeMenusLanguageControlCyclesStoresAndRewritesTextsOnScreen) {
  startGame();
  hud->OpenAndCloseHomeUI(true);
  play(0.05);
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Title"), "SELECT YOUR SHIP");
  auto* control = object("Hud/HomeMenu/Panel/Language").getComponent<engine::Button>();
  control->onClick.call();
  world.frames(1);
  EXPECT_EQ(world.prefs.getInt(game::keys::ChosenLanguage), 1);
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Title"), "选择你的战舰");
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Language/Label"), "简体中文");
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Ships/Ship0/Hull"), "船体 1000");
  EXPECT_EQ(text("FeedbackCanvas/ToSink").rfind("还需击沉：", 0), 0u);
  control->onClick.call();
  control->onClick.call();
  world.frames(1);
  EXPECT_EQ(world.prefs.getInt(game::keys::ChosenLanguage), 0);
  EXPECT_EQ(text("Hud/HomeMenu/Panel/Title"), "SELECT YOUR SHIP");
}

TEST(StringTableFile, EveryLanguageHasEveryTextAndTheVictoryCaptionsAreTheGames) {
  const engine::Assets assets({IRONWAKE_SOURCE_ASSETS});
  const auto text = assets.read(game::StringTable::kFile);
  ASSERT_TRUE(text);
  std::string error;
  const auto table = game::StringTable::parse(*text, error);
  ASSERT_TRUE(table) << error;
  std::set<std::string> keys;
  for (const auto& [key, value] : table->languages().at("English")) keys.insert(key);
  for (std::string_view language : game::Language::kChoices) {
    ASSERT_TRUE(table->languages().contains(language)) << language;
    std::set<std::string> own;
    for (const auto& [key, value] : table->languages().find(language)->second) own.insert(key);
    EXPECT_EQ(own, keys) << language;
  }
  for (const char* chinese : {"ChineseSimplified", "ChineseTraditional"}) {
    EXPECT_EQ(table->text(chinese, "victory.kills"), "杀敌数：");
    EXPECT_EQ(table->text(chinese, "victory.time"), "用时：");
  }
}

struct BadTable {
  const char* text;
  const char* error;
};
class StringTableErrors : public ::testing::TestWithParam<BadTable> {};

TEST_P(StringTableErrors, NameTheFileTheLanguageAndTheKey) {
  std::string error;
  EXPECT_FALSE(game::StringTable::parse(GetParam().text, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StringTableErrors,
    ::testing::Values(
        BadTable{
            "[1]",
            "text/strings.json: expected an object of languages, each an object of texts by key"},
        BadTable{"{\"English\": 3}",
                 "text/strings.json: English: expected an object of texts by key"},
        BadTable{"{\"English\": {\"a\": \"A\", \"b\": 2}}",
                 "text/strings.json: English: b: expected a text"}));

TEST(StringTableFile, AMissingOrDamagedTableIsAnErrorNamingTheFileAndKey) {
  const testing_support::TempFolder folder;
  std::filesystem::create_directories(folder / "text");
  const engine::Assets assets({folder});
  EXPECT_EQ(game::StringTable::check(assets), "text/strings.json: not found in the asset folders");
  std::ofstream(folder / "text" / "strings.json") << R"({"English": {"hud.boss": 1}})";
  EXPECT_EQ(game::StringTable::check(assets),
            "text/strings.json: English: hud.boss: expected a text");
  EXPECT_EQ(game::StringTable::check(engine::Assets({IRONWAKE_SOURCE_ASSETS})), std::nullopt);
}

TEST(StringTableLookup, FallsBackToEnglishThenToTheKeyAndFillsTheValue) {
  std::string error;
  const auto table = game::StringTable::parse(
      R"({"English": {"only": "Only", "level": "Level {0}"}, "ChineseSimplified": {"level": "第 {0} 关"}})",
      error);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->text("ChineseSimplified", "level", "7"), "第 7 关");
  EXPECT_EQ(table->text("ChineseSimplified", "only"), "Only");
  EXPECT_EQ(table->text("Klingon", "level", "3"), "Level 3");
  EXPECT_EQ(table->text("English", "missing"), "missing");
}

TEST_F(Feedback, TheBackdropWidensToAWindowWiderThanTheArtAndStaysAsDrawnOtherwise) {
  world.platform.screen = {1280, 720};
  startGame();
  engine::GameObject& backdrop = object("Background");
  EXPECT_FLOAT_EQ(backdrop.localScale().x, 1.0f);
  world.platform.screen = {3000, 400};  // a view of 75 world units across the 24 of the art
  world.frames(1);
  EXPECT_FLOAT_EQ(backdrop.localScale().x, 75.0f / 24.0f);
  world.platform.screen = {1024, 768};
  world.frames(1);
  EXPECT_FLOAT_EQ(backdrop.localScale().x, 1.0f);
}

}  // namespace
