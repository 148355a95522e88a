// A player's input on the game as shipped, fed to the headless platform as the window would feed
// it (key, controller, finger and focus events), from the loading screen on.
//
//   Any input at any moment       EarlyInput
//   Pause, home and close         PauseHomeClose
//   The first-run guide           guide tests
//   Going to the background       Background
//   What each key does            Keys
//   Hold to fire, reload, bomb    HoldToFire
//   The README's list of keys     ReadmeKeys
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/input_binding.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/HomeUI.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {

using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::TestWorld;

// --- What the game binds -----------------------------------------------------------------------

struct Bound {
  // Both are sets, so a name bound in several scenes counts once and the README test can compare
  // the whole list with a plain ==.
  std::set<std::string> keys, pads;                      // pads: controller buttons and axes
  // Keys and controller inputs share this one map: a name that occurred on both sides would have
  // its operations merged under one entry.
  std::map<std::string, std::set<std::string>> methods;  // input name → operations it reaches
};

// Walks the whole JSON tree depth first and adds to out without clearing it, so calls for several
// files gather into one Bound.
void collectBindings(const nlohmann::json& node, Bound& out) {
  if (node.is_object()) {
    // value() works only on objects, hence the is_object test above it; an object with no type
    // gives an empty string and is simply walked through.
    if (node.value("type", "") == "InputBinding") {
      std::set<std::string> methods;
      // A binding may have one side, both or neither. The operations are gathered before the names
      // are read because each name found below is given the whole set.
      for (const char* side : {"onPress", "onRelease"})
        if (node.contains(side) && node[side].is_object())
          methods.insert(node[side].value("method", ""));
      // One binding may carry more than one of these three fields. Buttons and axes both go to
      // pads, as the README writes them the same way.
      for (const auto& [field, set] :
           {std::pair{"key", &out.keys}, std::pair{"controllerButton", &out.pads},
            std::pair{"controllerAxis", &out.pads}})
        if (node.contains(field)) {
          const std::string name = node[field].get<std::string>();
          set->insert(name);
          out.methods[name].insert(methods.begin(), methods.end());
        }
    }
    // The walk also goes on into the children of a binding, so where a binding sits in the tree
    // does not matter.
    for (const auto& [key, value] : node.items()) collectBindings(value, out);
  } else if (node.is_array()) {
    for (const auto& value : node) collectBindings(value, out);
  }
}

// Every binding of the game scene, its front end and the home menu.
Bound gameBindings() {
  Bound bound;
  const std::filesystem::path assets = IRONWAKE_SOURCE_ASSETS;
  // The results of the three files are merged. A file that cannot be opened makes the parser throw
  // on empty input, so a moved asset fails the test rather than shortening the list of bindings.
  for (const char* file :
       {"scenes/game.json", "scenes/game_frontend.json", "templates/HomeMenu.json"}) {
    std::ifstream in(assets / file);
    collectBindings(nlohmann::json::parse(in), bound);
  }
  return bound;
}

// --- The player --------------------------------------------------------------------------------

// The game from a fresh store, driven by pushed events as a window would drive it.
struct Player {
  // The flag is written before a scene is loaded. With guideDone false the store stays empty and
  // the guide comes up about 2 s into the game scene.
  explicit Player(bool guideDone = true) {
    if (guideDone) world.prefs.setInt(game::keys::GuidesDone, 1);
  }
  // An ASSERT leaves only the function it stands in, so callers wrap this and inGame() in
  // ASSERT_NO_FATAL_FAILURE to stop the test itself.
  void fromLoadingScreen() { ASSERT_FALSE(world.runtime.loadScene(0)); }
  void inGame() {
    ASSERT_FALSE(world.runtime.loadScene(1));
    // The controller starts and spawns the ship in this frame; before it, ship() has nothing to
    // give. Preferences the scene should start with must be set before inGame() is called.
    world.frames(1);
  }
  // Press and release are both queued before the one frame that handles them, so this is the
  // shortest possible tap. Tests that hold a key push the two events themselves.
  void key(const std::string& name) {
    world.platform.push(engine::KeyEvent{name, true});
    world.platform.push(engine::KeyEvent{name, false});
    world.frames(1);
  }
  void pad(const std::string& name) {
    world.platform.push(engine::ControllerButtonEvent{name, true});
    world.platform.push(engine::ControllerButtonEvent{name, false});
    world.frames(1);
  }
  // Time is counted in frames of 1/60 s. Adding 0.5 before the cut rounds to the nearest frame:
  // 1.9 s gives 114 and 0.1 s gives 6, even if the product falls a hair short.
  void play(double seconds) { world.frames(static_cast<int>(seconds * 60 + 0.5)); }

  engine::GameObject* find(const char* path) { return world.scene().findByPath(path); }
  // An object that does not exist counts as not shown, so this alone cannot tell a hidden panel
  // from a removed one; tests that care compare find() with nullptr.
  bool shows(const char* path) {
    const engine::GameObject* o = find(path);
    return o && o->activeInHierarchy();
  }
  // Dereferences without a check, so it needs the game scene to be loaded. The reference belongs
  // to that scene and must not be kept across a reload.
  CanvaScr& hud() { return *find("Hud")->getComponent<CanvaScr>(); }
  game::Battleship* ship() { return hud().batScr.get(); }
  // Not the opposite of playing(): with the home menu or the guide up, play is held by isRuning
  // while the pause panel stays hidden, and both answer false.
  bool paused() { return shows("Hud/PauseMenu") && world.runtime.clock().timeScale() == 0; }
  // isRuning is a static of CanvaScr, so unlike the clock and the preferences it is shared by all
  // Players alive at once.
  bool playing() {
    return !shows("Hud/PauseMenu") && world.runtime.clock().timeScale() == 1 && CanvaScr::isRuning;
  }

  // Each Player owns a world with its own platform, preferences and clock, which lets a test run
  // two games side by side.
  TestWorld world{gameOptions()};
};

class PlayerInput : public testing_support::GameTest {};

// --- Any input at any moment ---------------------------------------------------------------------

// Every key and controller button the game binds, pressed and let go in every frame from the
// loading screen on: through the scene change, the first frame of the game scene (before its
// controller has started and spawned the ship), the level-start cover, the guide, and a reload.
TEST_F(PlayerInput, EveryBoundInputInEveryFrameFromLaunchDoesNoHarm) {
  const Bound bound = gameBindings();
  std::vector<std::pair<bool, std::string>> inputs;
  for (const std::string& k : bound.keys) inputs.emplace_back(true, k);
  // pad() sends button events, and leftx is an axis, so it is left out here.
  for (const std::string& p : bound.pads)
    if (p != "leftx") inputs.emplace_back(false, p);
  // Without this, an empty list of bindings would skip the loop and the test would pass having
  // tried nothing.
  ASSERT_GT(inputs.size(), 10u);
  for (const auto& [isKey, name] : inputs) {
    SCOPED_TRACE(name);
    // A fresh game for each input, with the guide still to come, so that the input also meets the
    // guide panel.
    Player player(false);
    ASSERT_NO_FATAL_FAILURE(player.fromLoadingScreen());
    bool reloaded = false;
    // 300 frames are 5 s: the reload is asked for at frame 180, 3 s in, which leaves 2 s of input
    // on the newly loaded scene.
    for (int frame = 0; frame < 60 * 5; ++frame) {
      if (isKey)
        player.key(name);
      else
        player.pad(name);
      // Only this one frame asks for the reload, and only if the game scene has been reached by
      // then.
      if (frame == 60 * 3 && player.world.runtime.sceneIndex() == 1 && !reloaded) {
        reloaded = true;  // between scenes: a ship change loads the game scene afresh
        player.world.runtime.requestSceneLoad(1);
      }
      // Frames after a quit request would not happen in the real game, so the loop ends here. The
      // checks below still hold at that point.
      if (player.world.runtime.quitRequested()) break;  // the home menu's quit, reached by keys
    }
    ASSERT_EQ(player.world.runtime.sceneIndex(), 1);
    EXPECT_NE(player.ship(), nullptr);
  }
}

// A finger on every heads-up control in the first frame of the game scene.
TEST_F(PlayerInput, AFingerOnAnyControlInTheFirstFrameDoesNoHarm) {
  for (const char* control :
       {"Hud/Left", "Hud/Right", "Hud/Fire", "Hud/Bomb", "Hud/Pause", "Hud/Home"}) {
    SCOPED_TRACE(control);
    Player player;
    // Loads the scene directly, as inGame() would already run the first frame, the one under test.
    ASSERT_FALSE(player.world.runtime.loadScene(1));
    const engine::UiLayout layout(player.world.scene(), player.world.platform.screen);
    const engine::UiNode* node = layout.find(*player.find(control));
    ASSERT_NE(node, nullptr);
    // min and max are in the layout's own units, so the midpoint goes through toPixels to get the
    // screen position a finger reports. A control from (10, 20) to (50, 60) is aimed at (30, 40)
    // before that step.
    const engine::Vec2 centre = node->toPixels.apply((node->min + node->max) * 0.5f);
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Down, 1, centre});
    // Only the press falls in the first frame. The release comes in the next one, with the same
    // pointer number so that it counts as the same finger.
    player.world.frames(1);
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Up, 1, centre});
    player.play(1);
    EXPECT_NE(player.ship(), nullptr);
    EXPECT_FALSE(player.shows("Hud/PauseMenu")) << "a press before the scene start is dropped";
    EXPECT_TRUE(CanvaScr::isRuning);
  }
}

// A tap on pause while the level-start cover shows stops the clock that the cover waits on: the
// pause panel shows above the cover, and its resume answers a tap, so a touch player is never
// left before a black screen.
TEST_F(PlayerInput, PauseDuringTheLevelCoverShowsAPanelThatResumes) {
  Player player;
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  // Half a second is inside the cover's time; the assertion below makes sure of it, as the rest of
  // the test means nothing once the cover has gone.
  player.play(0.5);
  ASSERT_TRUE(player.shows("Hud/StartBlack"));
  // The layout is built anew for each tap, since the pause panel is not laid out until the first
  // tap has opened it.
  const auto tap = [&](const char* path) {
    const engine::UiLayout layout(player.world.scene(), player.world.platform.screen);
    const engine::UiNode* node = layout.find(*player.find(path));
    ASSERT_NE(node, nullptr) << path;
    const engine::Vec2 centre = node->toPixels.apply((node->min + node->max) * 0.5f);
    // Checks what lies on top at that point. Without it, a cover that swallowed the tap would show
    // only as a puzzling failure later on.
    EXPECT_EQ(layout.hitTest(centre), player.find(path)->getComponent<engine::Button>())
        << path << " is not the control a finger there reaches";
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Down, 1, centre});
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Up, 1, centre});
    player.world.frames(1);
  };
  tap("Hud/Pause");
  // Three seconds of frames are more than the cover needs in play, so finding it still there shows
  // that it does not run on while the clock stands still.
  player.play(3);
  ASSERT_TRUE(player.paused());
  EXPECT_TRUE(player.shows("Hud/StartBlack")) << "the cover waits on game time";
  const engine::UiLayout layout(player.world.scene(), player.world.platform.screen);
  // A place in the node list stands for draw order: a later node is painted over an earlier one,
  // so the larger index is on top.
  const auto drawnAt = [&](const char* path) {
    const auto& nodes = layout.nodes();
    const engine::GameObject* o = player.find(path);
    return std::find_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.object == o; }) -
           nodes.begin();
  };
  EXPECT_GT(drawnAt("Hud/PauseMenu"), drawnAt("Hud/StartBlack")) << "the panel is drawn above";
  tap("Hud/PauseMenu/Resume");
  // With the clock running again the cover finishes its wait and goes away by itself.
  player.play(2);
  EXPECT_FALSE(player.shows("Hud/StartBlack"));
  EXPECT_TRUE(player.playing());
}

// A moving finger lays out only its control's branch: the same place as the whole layout gives.
TEST_F(PlayerInput, OneBranchIsLaidOutWhereTheWholeLayoutPutsIt) {
  Player player;
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  // Opening the home menu adds its deeply nested panels to the layout, which gives the comparison
  // more than the flat heads-up controls.
  player.hud().OpenAndCloseHomeUI(true);
  player.world.frames(1);
  // Two shapes of screen, 16:9 and the wider 20:9, so that anchoring and scaling are compared
  // where they come out differently.
  for (engine::ScreenSize screen :
       {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080}}) {
    const engine::UiLayout layout(player.world.scene(), screen);
    // Makes sure the menu's inner nodes are in the layout; if they were missing, the loop below
    // would compare less and still pass.
    ASSERT_NE(layout.find(*player.find("Hud/HomeMenu/Panel/Ships/Ship1/New")), nullptr);
    for (const engine::UiNode& whole : layout.nodes()) {
      // place() gives an empty optional for something that is not laid out, so each object the
      // whole layout lists must yield a value here.
      const std::optional<engine::UiNode> alone = engine::UiLayout::place(*whole.object, screen);
      ASSERT_TRUE(alone) << whole.object->path();
      EXPECT_EQ(alone->min, whole.min) << whole.object->path();
      EXPECT_EQ(alone->max, whole.max) << whole.object->path();
      // The transforms are compared by what they do to one corner. The equality is exact, so both
      // paths must come to the same numbers, not just to close ones.
      const engine::Vec2 corner = whole.toPixels.apply(whole.max);
      EXPECT_EQ(alone->toPixels.apply(whole.max), corner) << whole.object->path();
    }
  }
  EXPECT_FALSE(engine::UiLayout::place(*player.find("Hud/PauseMenu"), {1280, 720}))
      << "a hidden panel is not laid out";
}

// --- Pause, home and close in any order --------------------------------------------------------

struct OrderCase {
  // Doubles as the last part of the test's name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  // Each entry must be a key of the step map in the test; at() throws on a name it does not know.
  std::vector<std::string> steps;
  // True where a pause asked for in the steps must outlive the home menu; the test then resumes
  // with Escape.
  bool endsPaused;
};
// GoogleTest finds this by overload and prints the name when a case fails, instead of the raw
// bytes of the struct.
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class PauseHomeClose : public PlayerInput, public ::testing::WithParamInterface<OrderCase> {};

// Runs the case's steps, then asks for one of two clean ends, paused or playing. Either way the
// game must be playing afterwards and the helm must answer, so a hold left behind by some order of
// steps is caught.
TEST_P(PauseHomeClose, LeavesAPlayableOrPausedGameWithWorkingControls) {
  Player player;
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(2.5);
  CanvaScr& hud = player.hud();
  // The steps call the handlers directly, so an order can be tried that the panels would not let a
  // finger make. The lambdas hold hud by reference, so no step may reload the scene before a later
  // one uses it.
  const std::map<std::string, std::function<void()>> step{
      {"pause", [&] { hud.OnPauseAndPlay(true); }},
      {"resume", [&] { hud.OnPauseAndPlay(false); }},
      {"home", [&] { hud.OpenAndCloseHomeUI(true); }},
      {"close",
       [&] {
         // The menu may already have gone when close comes a second time, so a missing menu makes
         // the step do nothing.
         if (auto* o = player.find("Hud/HomeMenu")) o->getComponent<game::HomeUI>()->OnMenuBut(1);
       }},
      {"same ship",
       [&] {
         if (auto* o = player.find("Hud/HomeMenu")) o->getComponent<game::HomeUI>()->OnSwtchBat(0);
       }},
  };
  for (const std::string& s : GetParam().steps) {
    step.at(s)();
    // Two frames are far less than the full second given at the end, so a step may land while the
    // one before it is still playing out.
    player.world.frames(2);
  }
  player.play(1);
  EXPECT_EQ(player.find("Hud/HomeMenu"), nullptr) << "the home menu has gone";
  if (GetParam().endsPaused) {
    EXPECT_TRUE(player.paused());
    // Checks that the pause can also be left: a panel that stayed up with a dead resume would pass
    // the line above.
    player.key("Escape");
  }
  EXPECT_TRUE(player.playing());
  // Only the press is sent, with no release, so the helm is still held over when it is looked at.
  player.world.platform.push(engine::KeyEvent{"Right", true});
  player.world.frames(1);
  EXPECT_TRUE(player.ship()->isDisRight) << "the helm answers";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PauseHomeClose,
    ::testing::Values(
        OrderCase{"PauseHomeClose", {"pause", "home", "close"}, true},
        OrderCase{"PauseHomeCloseTwice", {"pause", "home", "close", "close"}, true},
        OrderCase{"PauseHomeSameShip", {"pause", "home", "same ship"}, true},
        OrderCase{"HomePauseClose", {"home", "pause", "close"}, true},
        OrderCase{"HomeCloseThenPause", {"home", "close", "pause"}, true},
        OrderCase{"PauseHomeCloseResume", {"pause", "home", "close", "resume"}, false},
        OrderCase{"PauseResumeHomeClose", {"pause", "resume", "home", "close"}, false},
        OrderCase{"HomeClose", {"home", "close"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// --- The first-run guide
// ---------------------------------------------------------------------------

TEST_F(PlayerInput, TheGuideHoldsPlayUntilGotIt) {
  // The first frame and 1.9 s make 115 frames, about 1.92 s; 0.2 s more makes 127, about 2.12 s.
  // The 2 s mark lies between the two checks.
  Player player(false);
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(1.9);
  EXPECT_TRUE(CanvaScr::isRuning);
  EXPECT_FALSE(player.shows("GuideCanvas/Guide"));
  player.play(0.2);
  ASSERT_TRUE(player.shows("GuideCanvas/Guide")) << "shown at 2 s";
  EXPECT_FALSE(CanvaScr::isRuning) << "held as while the home menu is open";
  // Health and the number of submarines are noted before a long wait; if play went on beneath the
  // guide, 20 s of it would change them.
  const int hp = player.ship()->HP;
  const std::size_t submarines = player.find("Enemys")->children().size();
  player.key("Escape");
  EXPECT_FALSE(player.shows("Hud/PauseMenu")) << "keys do not reach the controls beneath";
  player.play(20);
  EXPECT_EQ(player.ship()->HP, hp);
  EXPECT_EQ(player.find("Enemys")->children().size(), submarines) << "the wave waits";
  player.key("Return");
  player.world.frames(1);
  EXPECT_EQ(player.find("GuideCanvas/Guide"), nullptr);
  EXPECT_EQ(player.world.prefs.getInt(game::keys::GuidesDone), 1);
  EXPECT_TRUE(CanvaScr::isRuning) << "GOT IT resumes play";
}

TEST_F(PlayerInput, TheGuideOverTheHomeMenuLeavesPlayHeldUntilTheMenuCloses) {
  // The menu opens at about 1 s and the guide comes up over it at 2 s, so two things hold play at
  // once. Finishing the guide must not set isRuning while the menu still needs it off.
  Player player(false);
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(1);
  player.key("H");
  player.play(1.5);
  ASSERT_TRUE(player.shows("GuideCanvas/Guide"));
  player.key("Return");  // the guide is on top: GOT IT
  player.world.frames(1);
  EXPECT_EQ(player.find("GuideCanvas/Guide"), nullptr);
  ASSERT_NE(player.find("Hud/HomeMenu"), nullptr);
  EXPECT_FALSE(CanvaScr::isRuning);
  player.key("H");
  // Half a second lets the menu play its closing and be removed; only then is play expected to
  // run.
  player.play(0.5);
  EXPECT_EQ(player.find("Hud/HomeMenu"), nullptr);
  EXPECT_TRUE(CanvaScr::isRuning);
}

// --- Going to the background -------------------------------------------------------------------

struct AwayCase {
  const char* name;
  const char* before;  // what holds the screen when the app goes away
  // False where something else already holds play: then the clock and the pause panel must be left
  // as they were.
  bool pausesPlay;
};
void PrintTo(const AwayCase& c, std::ostream* os) {
  *os << c.name;
}

class Background : public PlayerInput, public ::testing::WithParamInterface<AwayCase> {};

// Sends the app away and back, then checks the state a second later. In the already paused case
// this shows that going away sets the pause rather than toggling it.
TEST_P(Background, PausesAsThePauseControlDoesUnlessSomethingHoldsPlay) {
  const AwayCase c = GetParam();
  // Only the guide case starts with the guide still to do; the 2.5 s below then take it past the 2
  // s at which the guide shows.
  Player player(std::string(c.before) != "guide");
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(std::string(c.before) == "cover" ? 0.5 : 2.5);
  const std::string before = c.before;
  if (before == "home") player.key("H");
  // The panel is switched on by hand rather than through OnVictory, so none of the steps of a real
  // win run in the background of this case.
  if (before == "victory") player.find("Hud/Victory")->setActive(true);
  if (before == "paused") player.key("P");
  // Taken before the app goes away, so the cases that must not pause are compared with the clock
  // they had, whatever it was.
  const float scale = player.world.runtime.clock().timeScale();
  // True means gone to the background and false means back, as the check of away() below confirms.
  player.world.platform.push(engine::AppFocusEvent{true});
  player.world.frames(1);
  EXPECT_TRUE(player.world.platform.away());
  player.world.platform.push(engine::AppFocusEvent{false});
  player.play(1);
  if (c.pausesPlay) {
    EXPECT_TRUE(player.paused()) << "still paused on return, until the player resumes";
    EXPECT_FALSE(player.hud().backgroundMusic->isPlaying());
    player.key("Escape");
    EXPECT_TRUE(player.playing());
  } else {
    EXPECT_FALSE(player.shows("Hud/PauseMenu"));
    EXPECT_EQ(player.world.runtime.clock().timeScale(), scale);
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, Background,
                         ::testing::Values(AwayCase{"DuringPlay", "play", true},
                                           AwayCase{"UnderTheCover", "cover", true},
                                           AwayCase{"AlreadyPaused", "paused", true},
                                           AwayCase{"HomeMenuOpen", "home", false},
                                           AwayCase{"GuideShown", "guide", false},
                                           AwayCase{"VictoryShown", "victory", false}),
                         [](const auto& p) { return std::string(p.param.name); });

// --- What each key does ------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  const char* screen;             // play, paused, home, guide, victory, portrait
  std::vector<std::string> keys;  // "pad:x" for a controller button
  // Looks at the game after the last key and one more frame; it takes a Player& because the
  // queries it uses are not const.
  std::function<bool(Player&)> expected;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class Keys : public PlayerInput, public ::testing::WithParamInterface<KeyCase> {};

// Brings up the screen the case names, sends its keys one frame apart and asks the case whether
// the result is right. Screens are opened through the handlers, so a case depends on no keys but
// its own.
TEST_P(Keys, DoWhatThePlayerExpectsOnTheTopMostPanel) {
  const KeyCase& c = GetParam();
  const std::string screen = c.screen;
  Player player(screen != "guide");
  // The screen is turned before the scene loads. These cases expect paused() though no line here
  // pauses them: it is the portrait screen that stops play.
  if (screen == "portrait") player.world.platform.screen = {720, 1280};
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(2.5);
  if (screen == "paused") player.hud().OnPauseAndPlay(true);
  if (screen == "home") player.hud().OpenAndCloseHomeUI(true);
  if (screen == "victory") {
    player.hud().OnVictory(3);
    // The panel's controls show 1.5 s after the win, so 2 s are enough for a key to have a button
    // to press.
    player.play(2);  // the war end shows Next
  }
  player.world.frames(1);
  for (const std::string& k : c.keys) {
    // rfind with position 0 tests for a prefix; the four characters of pad: are cut off to leave
    // the button's name.
    if (k.rfind("pad:", 0) == 0)
      player.pad(k.substr(4));
    else
      player.key(k);
  }
  player.world.frames(1);
  EXPECT_TRUE(c.expected(player));
}

// The menu object lives on while its closing animation plays, so being in the CloseHome state
// counts as closed. Without that, a case that looks two frames after the key would still find the
// menu.
bool homeOpen(Player& p) {
  return p.find("Hud/HomeMenu") != nullptr &&
         p.find("Hud/HomeMenu")->getComponent<engine::AnimationPlayer>()->currentState() !=
             "CloseHome";
}

// nextFire stays 0 until the first volley, which is how these cases tell whether Space reached the
// gun. In PadChoosesTheLastShip the first right undoes the left, and the next two go from ship 0
// to 1 to 2.
INSTANTIATE_TEST_SUITE_P(
    Table, Keys,
    ::testing::Values(
        KeyCase{"EscapePauses", "play", {"Escape"}, [](Player& p) { return p.paused(); }},
        KeyCase{"PPauses", "play", {"P"}, [](Player& p) { return p.paused(); }},
        KeyCase{"StartPauses", "play", {"pad:start"}, [](Player& p) { return p.paused(); }},
        KeyCase{"EscapeResumes", "paused", {"Escape"}, [](Player& p) { return p.playing(); }},
        KeyCase{"PResumes", "paused", {"P"}, [](Player& p) { return p.playing(); }},
        KeyCase{"StartResumes", "paused", {"pad:start"}, [](Player& p) { return p.playing(); }},
        KeyCase{"ReturnPressesResume", "paused", {"Return"}, [](Player& p) { return p.playing(); }},
        KeyCase{"SpacePressesResumeAndDoesNotFire",
                "paused",
                {"Space"},
                [](Player& p) { return p.playing() && p.ship()->nextFire == 0; }},
        KeyCase{"HelmDoesNotReachBeneathThePause",
                "paused",
                {"Left"},
                [](Player& p) { return !p.ship()->isDisLeft; }},
        KeyCase{"SpaceFiresInPlay",
                "play",
                {"Space"},
                [](Player& p) { return p.ship()->nextFire > 0; }},
        KeyCase{"HOpensHome", "play", {"H"}, [](Player& p) { return homeOpen(p); }},
        KeyCase{"HClosesHome",
                "home",
                {"H"},
                [](Player& p) { return !homeOpen(p) && CanvaScr::isRuning; }},
        KeyCase{"EscapeClosesHomeAndDoesNotPause",
                "home",
                {"Escape"},
                [](Player& p) { return !homeOpen(p) && !p.shows("Hud/PauseMenu"); }},
        KeyCase{"ReturnOnTheShipInUseClosesHome",
                "home",
                {"Return"},
                [](Player& p) { return !homeOpen(p) && p.world.runtime.sceneIndex() == 1; }},
        KeyCase{"ArrowsChooseAnotherShip",
                "home",
                {"Right", "Return"},
                [](Player& p) {
                  return p.world.prefs.getInt(game::keys::BattleshipIndex) == 1 &&
                         p.find("Hud/HomeMenu") == nullptr;  // the scene was loaded afresh
                }},
        KeyCase{"PadChoosesTheLastShip",
                "home",
                {"pad:dpleft", "pad:dpright", "pad:dpright", "pad:dpright", "pad:a"},
                [](Player& p) { return p.world.prefs.getInt(game::keys::BattleshipIndex) == 2; }},
        KeyCase{"SpaceDoesNotFireBeneathHome",
                "home",
                {"Right", "Right", "Right", "Space"},
                [](Player& p) {  // the music button, pressed: the menu stays
                  // All three parts matter: the gun did not fire, the menu did not close, and the
                  // volume fell to 0, which proves that Space pressed the chosen button instead of
                  // being dropped.
                  return p.ship()->nextFire == 0 && homeOpen(p) &&
                         p.world.prefs.getFloat(game::keys::MusicVolume) == 0;
                }},
        KeyCase{
            "ReturnFinishesTheGuide",
            "guide",
            {"Return"},
            [](Player& p) { return p.find("GuideCanvas/Guide") == nullptr && CanvaScr::isRuning; }},
        KeyCase{"PadAFinishesTheGuide",
                "guide",
                {"pad:a"},
                [](Player& p) { return p.find("GuideCanvas/Guide") == nullptr; }},
        KeyCase{"EscapeDoesNotPauseBeneathTheGuide",
                "guide",
                {"Escape"},
                [](Player& p) { return !p.shows("Hud/PauseMenu"); }},
        KeyCase{"ReturnPressesNext",
                "victory",
                {"Return"},
                [](Player& p) { return !p.shows("Hud/Victory"); }},
        KeyCase{"HOpensHomeOverTheVictory",
                "victory",
                {"H"},
                [](Player& p) { return homeOpen(p) && p.shows("Hud/Victory"); }},
        KeyCase{"SpacePressesNext",
                "victory",
                {"Space"},
                [](Player& p) { return !p.shows("Hud/Victory"); }},
        // The turn-your-phone cover hides the pause panel: nothing beneath it is pressed.
        KeyCase{"ReturnDoesNotResumeBeneathThePortraitCover",
                "portrait",
                {"Return"},
                [](Player& p) { return p.paused(); }},
        KeyCase{"EscapeDoesNotResumeBeneathThePortraitCover",
                "portrait",
                {"Escape"},
                [](Player& p) { return p.paused(); }},
        KeyCase{"PadStartDoesNotResumeBeneathThePortraitCover",
                "portrait",
                {"pad:start"},
                [](Player& p) { return p.paused(); }},
        KeyCase{"HDoesNotOpenHomeBeneathThePortraitCover",
                "portrait",
                {"H"},
                [](Player& p) { return p.paused() && !homeOpen(p); }}),
    [](const auto& p) { return std::string(p.param.name); });

// A key held through a panel is let go where it was pressed: the ship does not sail on.
// The victory credits the crews at once and raises the level 0.5 s later. A ship picked in that
// half second reloads the scene before the level is raised, and the same level would credit its
// crews again: so the home menu is out of reach, by key and by finger, until the panel's own
// controls show (1.5 s in).
class HomeOverAWin : public PlayerInput, public ::testing::WithParamInterface<const char*> {};

// Tries to open the home menu and change ship early in a win, then checks that crews and level
// were both saved once.
TEST_P(HomeOverAWin, WaitsForThePanelsControlsSoTheWinIsRecordedWhole) {
  Player player;
  // Set before inGame(), so the scene starts from them: level 3 with 100 in merit.
  player.world.prefs.setInt(game::keys::Level, 3);
  player.world.prefs.setInt(game::keys::Merit, 100);
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(2.5);
  player.hud().OnVictory(20);
  // Six frames are 0.1 s, well before the level is raised at 0.5 s.
  player.world.frames(6);
  // The parameter is a const char*, so it is wrapped in a string: a bare == would compare
  // addresses. Any value other than key takes the finger's way.
  if (std::string(GetParam()) == "key") {
    player.key("H");
  } else {
    const engine::UiLayout layout(player.world.scene(), player.world.platform.screen);
    const engine::UiNode* node = layout.find(*player.find("Hud/Home"));
    ASSERT_NE(node, nullptr);
    const engine::Vec2 centre = node->toPixels.apply((node->min + node->max) * 0.5f);
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Down, 1, centre});
    player.world.platform.push(engine::PointerEvent{engine::PointerEvent::Kind::Up, 1, centre});
    player.world.frames(1);
  }
  player.world.frames(6);
  // Does what a quick player would if the menu had opened. With six frames, one for the input and
  // six more, only about 0.22 s have passed, so a reload here would come before the level is
  // raised. When the menu stays out of reach, nothing is done.
  if (engine::GameObject* menu = player.find("Hud/HomeMenu"))
    menu->getComponent<game::HomeUI>()->OnSwtchBat(1);
  player.play(2.0);
  // 100 and the 20 of this win give 120; crediting the crews twice would give 140.
  EXPECT_EQ(player.world.prefs.getInt(game::keys::Merit), 120);
  EXPECT_EQ(player.world.prefs.getInt(game::keys::Level), 4) << "the level the crews were won at";

  ASSERT_TRUE(player.shows("Hud/Victory/Home"));
  // The same key that had to be dropped early now works, so the block is a wait and not a menu
  // lost for good.
  player.key("H");
  EXPECT_NE(player.find("Hud/HomeMenu"), nullptr) << "with the controls, the menu is there";
}

INSTANTIATE_TEST_SUITE_P(Ways, HomeOverAWin, ::testing::Values("key", "tap"));

// A panel keeps new presses from the helm, but the release of a key pressed before it opened must
// still arrive. Otherwise isDisLeft would stay set and the ship would go on turning left after the
// pause.
TEST_F(PlayerInput, AHelmKeyLetGoWhilePausedStillStopsTheShip) {
  Player player;
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(2.5);
  player.world.platform.push(engine::KeyEvent{"Left", true});
  player.world.frames(1);
  ASSERT_TRUE(player.ship()->isDisLeft);
  player.key("P");
  player.world.platform.push(engine::KeyEvent{"Left", false});
  player.world.frames(1);
  EXPECT_FALSE(player.ship()->isDisLeft);
}

// --- Hold to fire
// ---------------------------------------------------------------------------------

// Volleys that leave in `seconds` while `ask` is called every frame.
int volleys(Player& player, double seconds, const std::function<void()>& ask) {
  int count = 0;
  for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
    // Read before ask(), because a direct call to Fireing() may move nextFire at once, before the
    // frame runs. One frame adds at most one to the count.
    const float before = player.ship()->nextFire;  // each volley moves the next one on
    ask();
    player.world.frames(1);
    count += player.ship()->nextFire != before;
  }
  return count;
}

struct HoldCase {
  const char* name;
  // Called once with true and once with false; it only queues an event, which the next frame
  // handles.
  std::function<void(Player&, bool)> hold;  // down (true) or up
};
void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class HoldToFire : public PlayerInput, public ::testing::WithParamInterface<HoldCase> {};

// Two games are brought to the same moment, 2.5 s in, and given the same 240 frames. One is asked
// to fire in each frame, the other gets a single press and no further events, so equal counts mean
// that holding neither loses nor gains a volley.
TEST_P(HoldToFire, LeavesAsManyVolleysAsTappingEveryFrameAndStopsOnRelease) {
  Player tapping, holding;
  ASSERT_NO_FATAL_FAILURE(tapping.inGame());
  ASSERT_NO_FATAL_FAILURE(holding.inGame());
  tapping.play(2.5);
  holding.play(2.5);
  const int tapped = volleys(tapping, 4, [&] { tapping.hud().Fireing(); });
  GetParam().hold(holding, true);
  const int held = volleys(holding, 4, [] {});
  EXPECT_EQ(held, tapped) << "the three-volley rhythm and its reset decide, not the hold";
  // Keeps the equality from being met by two games that do not fire at all.
  EXPECT_GE(held, 6);
  GetParam().hold(holding, false);
  // The release is still in the queue when this starts; it has to take effect in the first frame,
  // before another volley can leave.
  EXPECT_EQ(volleys(holding, 2, [] {}), 0) << "let go: no more volleys";
}

INSTANTIATE_TEST_SUITE_P(
    Controls, HoldToFire,
    ::testing::Values(HoldCase{"SpaceKey",
                               [](Player& p, bool down) {
                                 p.world.platform.push(engine::KeyEvent{"Space", down});
                               }},
                      HoldCase{"PadA",
                               [](Player& p, bool down) {
                                 p.world.platform.push(engine::ControllerButtonEvent{"a", down});
                               }},
                      HoldCase{"Finger",
                               [](Player& p, bool down) {
                                 // Built again for the release, which lands on the same spot as
                                 // the press. Both carry the pointer number 5, so they belong to
                                 // one finger.
                                 const engine::UiLayout layout(p.world.scene(),
                                                               p.world.platform.screen);
                                 const engine::UiNode* node = layout.find(*p.find("Hud/Fire"));
                                 const engine::Vec2 at =
                                     node->toPixels.apply((node->min + node->max) * 0.5f);
                                 p.world.platform.push(
                                     engine::PointerEvent{down ? engine::PointerEvent::Kind::Down
                                                               : engine::PointerEvent::Kind::Up,
                                                          5, at});
                               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PlayerInput, TheFireRingShowsTheReloadAndTheBombGreysOutAtNone) {
  Player player;
  // Exactly one bomb, so that a single use brings the count to none.
  player.world.prefs.setInt(game::keys::NuclearBombAmount, 1);
  ASSERT_NO_FATAL_FAILURE(player.inGame());
  player.play(2.5);
  const engine::Image& ring = *player.find("Hud/Fire/Reload")->getComponent<engine::Image>();
  EXPECT_FLOAT_EQ(ring.fillAmount, 0) << "ready to fire";
  player.key("Space");  // the first volley of three: 0.23 s to the next
  // Reading the ring as the share of the wait still left, one frame of 0.23 s leaves about 0.93.
  // After 0.1 s more it is near a half, and after another 0.2 s the wait is over and the ring is
  // empty.
  EXPECT_GT(ring.fillAmount, 0.8f);
  player.play(0.1);
  EXPECT_GT(ring.fillAmount, 0.2f);
  EXPECT_LT(ring.fillAmount, 0.8f);
  player.play(0.2);
  EXPECT_FLOAT_EQ(ring.fillAmount, 0);

  const engine::Image& bomb = *player.find("Hud/Bomb")->getComponent<engine::Image>();
  // A copy, not a reference like bomb itself, so the first colour is still there to compare with
  // after the button changes.
  const engine::Color own = bomb.color;
  player.key("B");
  EXPECT_EQ(player.hud().NuclearBombAmountText->text, "x0");
  EXPECT_LT(bomb.color.r, own.r) << "greyed out";
  // Gaining a bomb must bring back the whole colour, including its alpha, not just a lighter grey.
  player.hud().NuclearBombBuff();
  EXPECT_EQ(bomb.color.r, own.r);
  EXPECT_EQ(bomb.color.a, own.a);
}

// --- The README's list of keys -------------------------------------------------------------------

// The "Playing" section lists the bindings one action a line: keys as `Name`, controller inputs
// as `pad name`. Every input the game binds is listed, nothing else is, and the inputs on one line
// share an operation.
TEST(ReadmeKeys, ListExactlyTheBindingsThatExist) {
  // The README is looked for beside the assets folder, in its parent directory.
  std::ifstream in(std::filesystem::path(IRONWAKE_SOURCE_ASSETS).parent_path() / "README.md");
  ASSERT_TRUE(in);
  std::string line;
  bool inPlaying = false;
  std::vector<std::vector<std::string>> lines;
  while (std::getline(in, line)) {
    // Each second-level heading switches the section on or off, and the title must match exactly.
    // Deeper headings start with more marks and leave it as it is.
    if (line.rfind("## ", 0) == 0) inPlaying = line == "## Playing";
    // Only a bullet's first line is read, so the names of one action must all stand on that line.
    if (!inPlaying || line.rfind("- ", 0) != 0) continue;
    std::vector<std::string> names;
    // Captures the text between a pair of backticks; group 1 is the name without them.
    const std::regex code("`([^`]+)`");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), code);
         it != std::sregex_iterator(); ++it)
      names.push_back((*it)[1]);
    // Bullets that quote no name are plain prose and are passed over.
    if (!names.empty()) lines.push_back(names);
  }
  ASSERT_FALSE(lines.empty()) << "no list of keys under ## Playing";

  const Bound bound = gameBindings();
  std::set<std::string> keys, pads;
  for (const auto& names : lines) {
    std::set<std::string> shared;
    bool first = true;
    for (const std::string& name : names) {
      // The prefix decides the side: pad start is the controller input start, while a name without
      // it is a key.
      const bool pad = name.rfind("pad ", 0) == 0;
      const std::string input = pad ? name.substr(4) : name;
      (pad ? pads : keys).insert(input);
      const auto found = bound.methods.find(input);
      // Only the name is looked up here, not its side; a key listed as a controller input is
      // caught by the two comparisons at the end.
      ASSERT_NE(found, bound.methods.end()) << "README lists `" << name << "`, bound nowhere";
      std::set<std::string> common;
      // Narrows the operations to those that all inputs so far have in common: {A, B} and then {B,
      // C} leave {B}. The first input is intersected with itself, as starting from the empty
      // shared set would leave it empty for good. The result needs a set of its own, since shared
      // is being read.
      std::set_intersection(first ? found->second.begin() : shared.begin(),
                            first ? found->second.end() : shared.end(), found->second.begin(),
                            found->second.end(), std::inserter(common, common.begin()));
      shared = common;
      first = false;
    }
    EXPECT_FALSE(shared.empty()) << "the inputs on the line with `" << names.front()
                                 << "` do different things";
  }
  // Listed names that are not bound have already failed above, so a difference here is a binding
  // the README leaves out or puts on the wrong side.
  EXPECT_EQ(keys, bound.keys);
  EXPECT_EQ(pads, bound.pads);
}

}  // namespace
