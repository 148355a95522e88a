// The front end on the game scene as shipped, with the game's own controller: the scene set-up
// with the first-run guide (scenes/game_frontend.json), the home menu (templates/HomeMenu.json),
// the store link and the victory panel's captions, wired into scenes/game.json as below.
//
//   The test scene                   GameScene
//   Scene set-up                     ScreenShape (match value, blur size), FirstRunGuide
//   Home menu                        ShipChoice, NewMarkers, MusicSwitch, MenuButtons,
//                                    HomeMenuTexts
//   Both overlays on screen          Taps
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/CanvaScr.h"
#include "game/ComBoScript.h"
#include "game/HomeUI.h"
#include "game/InitSets.h"
#include "game_test.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

// --- The test scene ------------------------------------------------------------------------------

// The game scene with the front end wired in: its part included, the home menu as the controller's
// overlay, the store link on the heads-up display object and the victory panel's language
// adaptation. Each is added only where the scene does not have it yet.
std::string frontEndGameScene() {
  // The scene is read from the source assets on each call, so the tests follow the shipped file.
  // If it can't be opened, the parse throws and SetUp fails instead of going on with an empty
  // scene.
  std::ifstream in(std::filesystem::path(IRONWAKE_SOURCE_ASSETS) / "scenes/game.json");
  nlohmann::json scene = nlohmann::json::parse(in);
  // A linear search through an array of objects. An entry without the key counts as "", so the
  // include entries, which carry no name or type, are passed over instead of raising an error.
  auto has = [](const nlohmann::json& list, const char* key, const char* value) {
    for (const auto& entry : list)
      if (entry.value(key, "") == value) return true;
    return false;
  };
  nlohmann::json& objects = scene["objects"];
  if (!has(objects, "include", "scenes/game_frontend.json"))
    objects.push_back({{"include", "scenes/game_frontend.json"}});
  // The include is pushed before this loop because growing the array while a range loop walks it
  // would invalidate the loop's iterators. The new entry has no name, so the first test skips it.
  for (auto& hud : objects) {
    if (hud.value("name", "") != "Hud") continue;
    // This field is assigned without a check: assigning it again just replaces the value, while a
    // second push of a component would leave two of them.
    for (auto& c : hud["components"])
      if (c["type"] == "CanvaScr") c["HomeUIT"] = "@HomeMenu";
    // The push waits until the loop over the components has ended, for the same iterator reason as
    // above.
    if (!has(hud["components"], "type", "ComBoScript"))
      hud["components"].push_back({{"type", "ComBoScript"}});
    // Only the child named Victory is touched, and its component is pushed while the loop walks
    // the children, not the components, so no iterator in use is disturbed.
    for (auto& panel : hud["children"])
      if (panel["name"] == "Victory" && !has(panel["components"], "type", "VictoryUI"))
        panel["components"].push_back({{"type", "VictoryUI"},
                                       {"VectoryTextImage", "Hud/Victory/Title"},
                                       {"killEnemysText", "Hud/Victory/Kills"},
                                       {"timeCostText", "Hud/Victory/Time"},
                                       {"vectoryTextSprs", {"art/ui/victory_title_zh.svg"}}});
  }
  return scene.dump();
}

using Prefs = std::map<std::string, float>;  // keys ending in "Volume" are floats, others ints

// Base of all the suites here. The expected order in a test is start, then optionally openHome,
// then tap or direct calls, with frames run in between so that queued work such as a scene load
// takes effect.
class GameScene : public testing_support::GameTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before start loads it.
    std::ofstream(root_ / "scenes/front_game.json") << frontEndGameScene();
  }

  // Loads the game scene (scene 1) on a screen, with saved values and a system language.
  void start(engine::ScreenSize screen = {}, const Prefs& saved = {},
             const std::string& language = "English") {
    engine::RuntimeOptions options;
    // The temporary folder holds only the composed scene. The part it includes, the templates and
    // the art have to come from the other roots.
    options.assetRoots = {root_.path(), IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
    // The order matters: the index given to loadScene and requestSceneLoad is the position in this
    // list, so 1 is the composed game scene.
    options.scenes = {"scenes/loading.json", "scenes/front_game.json"};
    world_ = std::make_unique<testing_support::TestWorld>(options);
    // Screen, language and saved values are all set before the load, so that set-up code which
    // reads them once sees the values of the case.
    world_->platform.screen = screen;
    world_->platform.language = language;
    for (const auto& [key, value] : saved) {
      // The name of the key picks the stored type, because Prefs keeps floats for both. A ship
      // number such as 2.0f becomes the int 2, while 0.3f under "_backMusicVolume" stays a float.
      if (key.ends_with("Volume"))
        world_->prefs.setFloat(key, value);
      else
        world_->prefs.setInt(key, static_cast<int>(value));
    }
    auto error = world_->runtime.loadScene(1);
    ASSERT_FALSE(error) << error->describe();
  }

  // Looks the path up in the current scene at each call and gives null when nothing is there.
  // Pointers from it belong to that scene, so look objects up again after a reload.
  engine::GameObject* find(const std::string& path) { return world_->scene().findByPath(path); }
  // Dereferences without a check, so it needs a loaded scene with Hud in it. Call it afresh after
  // a reload and don't keep the reference.
  game::CanvaScr& controller() { return *find("Hud")->getComponent<game::CanvaScr>(); }
  engine::Preferences& prefs() { return world_->prefs; }

  // Opens the home menu during play, as the heads-up home control does, and lets its first frame
  // run.
  void openHome() {
    // A freshly loaded scene needs this frame for its start code to run before the controller is
    // asked to open anything. The same holds after a reload, so the helper can be used again
    // there.
    world_->frames(1);
    controller().OpenAndCloseHomeUI(true);
    world_->frames(1);
    ASSERT_NE(find("Hud/HomeMenu"), nullptr);
  }
  // Taps a control of the home menu, as the player would: its binding from the template.
  void tap(const std::string& pathInMenu) {
    // Calls the click binding directly, without any hit test, so it works even if something covers
    // the control. The Taps suite checks what a real touch reaches. The path must name the object
    // that carries the Button, not a child of it.
    engine::GameObject* control = find("Hud/HomeMenu/" + pathInMenu);
    ASSERT_NE(control, nullptr) << pathInMenu;
    control->getComponent<engine::Button>()->onClick.call();
  }
  std::string musicPicture() {
    return find("Hud/HomeMenu/Panel/Menu/Music")->getComponent<engine::Image>()->picture;
  }
  // The music plays from the audio source on the camera, so the switch in the menu has to reach an
  // object outside its own overlay.
  float musicVolume() { return find("Main Camera")->getComponent<engine::AudioSource>()->volume; }

  // Members are destroyed in reverse order, so the world goes first, before the folder object that
  // its first asset root comes from. Keep this order.
  testing_support::TempFolder root_;
  std::unique_ptr<testing_support::TestWorld> world_;
};

// --- Scene set-up: the screen's shape
// --------------------------------------------------------------

struct ShapeCase {
  std::string name;
  engine::ScreenSize screen;
  float match;
  float blurSize;  // to two decimals
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of the raw bytes of the struct. The other case types have one for the same reason.
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenShape : public GameScene, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ScreenShape, FitsBothScalersAndSizesTheBlur) {
  start(GetParam().screen);
  for (const char* canvas : {"FrontCanvas", "GuideCanvas"})
    EXPECT_EQ(find(canvas)->getComponent<engine::CanvasScaler>()->matchWidthOrHeight,
              GetParam().match)
        << canvas;
  // The blur size is read back from the material, so this checks the value that set-up wrote there
  // and not a figure kept in a script.
  const float size =
      find("FrontCanvas/BackBlurMat")->getComponent<engine::Material>()->getFloat("_Size");
  // The table gives two decimals, so the tolerance is half a unit of the last one. The next check
  // compares with the formula itself: 720 / 83.6 is 8.612, which passes against 8.61.
  EXPECT_NEAR(size, GetParam().blurSize, 0.005f);
  EXPECT_FLOAT_EQ(size, std::min(static_cast<float>(GetParam().screen.height) / 83.6f, 20.0f));
}

// The match value changes between the two 10000-wide screens: 10000 / 5651 is 1.7696 and gives 0,
// 10000 / 5649 is 1.7702 and gives 1. For the blur, height 1672 gives exactly 20, and 2048 would
// give about 24.5 but is held at 20.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenShape,
                         ::testing::Values(ShapeCase{"Landscape16by9", {1280, 720}, 1, 8.61f},
                                           ShapeCase{"Landscape4by3", {1024, 768}, 0, 9.19f},
                                           ShapeCase{"JustAboveThreshold", {10000, 5651}, 0, 20},
                                           ShapeCase{"JustBelowThreshold", {10000, 5649}, 1, 20},
                                           ShapeCase{
                                               "TallScreenAtTheBlurLimit", {2000, 1672}, 0, 20},
                                           ShapeCase{"TallTablet", {2732, 2048}, 0, 20},
                                           ShapeCase{"WidePhone", {2400, 1080}, 1, 12.92f}),
                         [](const auto& p) { return p.param.name; });

// --- Scene set-up: the first-run guide
// ---------------------------------------------------------------

TEST_F(GameScene, FirstRunShowsTheGuideTwoSecondsInAndTheSetUpGoesAtTwoAndAHalf) {
  start();
  // The lookup has to succeed while the guide is still inactive. The pointer stays usable through
  // the timeline because the guide is only switched on there, not removed.
  engine::GameObject* guide = find("GuideCanvas/Guide");
  ASSERT_NE(guide, nullptr);
  engine::GameObject* setUp = find("FrontCanvas");
  struct Checkpoint {
    int frame;  // 60 fps from the scene load: 2 s is frame 120, 2.5 s frame 150
    bool shown;
    bool setUpPresent;
  };
  // Each change is pinned by the frame before it and the frame on which it happens: 119 and 120
  // for the guide, 149 and 150 for the set-up. Frame 400 shows that nothing changes back later.
  const Checkpoint timeline[] = {{1, false, true},  {119, false, true}, {120, true, true},
                                 {149, true, true}, {150, true, false}, {400, true, false}};
  int frame = 0;
  for (const Checkpoint& c : timeline) {
    // The checkpoints are absolute frame numbers and the counter carries over, so only the
    // difference is run: 118 frames between the checks at 1 and 119. The table must therefore be
    // in rising order.
    for (; frame < c.frame; ++frame) world_->runtime.frame(1.0 / 60);
    SCOPED_TRACE("frame " + std::to_string(c.frame));
    EXPECT_EQ(guide->activeSelf(), c.shown);
    // The component is fetched again at each checkpoint, since it is gone after frame 150 and a
    // stored pointer to it would dangle.
    EXPECT_EQ(setUp->getComponent<game::InitSets>() != nullptr, c.setUpPresent);
  }
  EXPECT_NE(setUp->getComponent<engine::CanvasScaler>(), nullptr) << "the object stays";
}

TEST_F(GameScene, AFinishedGuideIsRemovedAtEveryLoadAndNeverShowsAgain) {
  start();
  // The guide has to be on screen before its control is pressed, and it appears on frame 120.
  world_->frames(120);
  engine::GameObject* done = find("GuideCanvas/Guide/Panel/Done");
  ASSERT_TRUE(find("GuideCanvas/Guide")->activeSelf());
  done->getComponent<engine::Button>()->onClick.call();  // the guide's own control
  world_->frames(1);
  EXPECT_EQ(find("GuideCanvas/Guide"), nullptr);
  EXPECT_EQ(prefs().getInt("_guidesDone"), 1);

  // Two reloads show that the saved flag is still honoured the second time, so removing the guide
  // does not use the flag up.
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE("reload " + std::to_string(load));
    world_->runtime.requestSceneLoad(1);
    world_->frames(1);  // the load at the end of this frame
    ASSERT_NE(find("GuideCanvas/Guide"), nullptr) << "a fresh scene has its guide until set-up";
    world_->frames(1);
    EXPECT_EQ(find("GuideCanvas/Guide"), nullptr);
    // Four seconds at 60 frames per second, well past the point where the guide would have
    // appeared and the set-up gone.
    world_->frames(240);
    EXPECT_EQ(find("GuideCanvas/Guide"), nullptr);
    EXPECT_EQ(find("FrontCanvas")->getComponent<game::InitSets>(), nullptr);
  }
}

// --- Home menu: ship choice
// ------------------------------------------------------------------------

struct ShipCase {
  std::string name;
  Prefs saved;
  int pick;
  bool reloads;
  // Listed keys must be present with the given value and the others absent, so a row also catches
  // a key written by mistake.
  Prefs stored;  // afterwards, every key the choice concerns; missing means absent
};
void PrintTo(const ShipCase& c, std::ostream* os) {
  *os << c.name;
}

class ShipChoice : public GameScene, public ::testing::WithParamInterface<ShipCase> {};

TEST_P(ShipChoice, TheShipInUseClosesTheMenuAnotherIsStoredAndReloads) {
  start({}, GetParam().saved);
  openHome();
  // A reference that tests false once its object is gone. It is taken before the tap because a
  // path lookup after a reload would search the new scene and could not tell whether the old
  // overlay ended.
  const engine::ObjectRef overlay = find("Hud/HomeMenu")->ref();
  tap("Panel/Ships/Ship" + std::to_string(GetParam().pick));
  world_->frames(1);

  // No row lists firstClckBat0 as stored, so the loop also checks that picking ship 0 writes no
  // marker key of its own.
  for (const char* key : {"_BattleshipTs_Inx", "firstClckBat0", "firstClckBat1", "firstClckBat2"}) {
    const auto it = GetParam().stored.find(key);
    // Presence is compared apart from the value so that a stored 0 and a missing key stay
    // distinct. BackToShip0 needs the ship key present with 0, EmptyStoreShip0 needs it absent.
    EXPECT_EQ(prefs().hasKey(key), it != GetParam().stored.end()) << key;
    if (it != GetParam().stored.end()) {
      EXPECT_EQ(prefs().getInt(key), it->second) << key;
    }
  }
  if (GetParam().reloads) {
    EXPECT_FALSE(overlay) << "the old scene ended with the load";
    ASSERT_NE(find("Hud"), nullptr);
    world_->frames(1);  // the fresh scene's start spawns the chosen ship
    // The lookup throws if the key is missing, so a row that reloads has to list the ship among
    // its stored values.
    const int ship = static_cast<int>(GetParam().stored.at("_BattleshipTs_Inx"));
    ASSERT_TRUE(controller().batCloneT);
    EXPECT_EQ(controller().batCloneT->name(), "Battleship" + std::to_string(ship));
  } else {
    ASSERT_TRUE(overlay) << "still closing";
    EXPECT_EQ(overlay->getComponent<engine::AnimationPlayer>()->currentState(), "CloseHome");
    EXPECT_TRUE(game::CanvaScr::isRuning) << "play goes on";
    // Fifteen frames at 60 per second are the 0.25 s of the closing. After them both the overlay
    // and the controller's own handle to it must be empty.
    world_->frames(15);
    EXPECT_FALSE(overlay) << "removed 0.25 s after the close";
    EXPECT_FALSE(controller().HomeUiTClone);
  }
}

// A pick equal to the ship in use only closes the menu, and an empty store counts as ship 0 in
// use. From ship 1, picking 0 reloads and stores 0 but leaves the marker key of ship 1 in place.
INSTANTIATE_TEST_SUITE_P(
    Picks, ShipChoice,
    ::testing::Values(
        ShipCase{"EmptyStoreShip0OnlyCloses", {}, 0, false, {}},
        ShipCase{"EmptyStoreShip1", {}, 1, true, {{"_BattleshipTs_Inx", 1}, {"firstClckBat1", 1}}},
        ShipCase{"EmptyStoreShip2", {}, 2, true, {{"_BattleshipTs_Inx", 2}, {"firstClckBat2", 1}}},
        ShipCase{"ShipInUseOnlyCloses",
                 {{"_BattleshipTs_Inx", 2}, {"firstClckBat2", 1}},
                 2,
                 false,
                 {{"_BattleshipTs_Inx", 2}, {"firstClckBat2", 1}}},
        ShipCase{"BackToShip0WritesNoMarkerKey",
                 {{"_BattleshipTs_Inx", 1}, {"firstClckBat1", 1}},
                 0,
                 true,
                 {{"_BattleshipTs_Inx", 0}, {"firstClckBat1", 1}}}),
    [](const auto& p) { return p.param.name; });

// --- Home menu: NEW markers
// ------------------------------------------------------------------------

struct MarkerCase {
  std::string name;
  Prefs saved;
  // Ship 0 has no flag here because it has no marker object at all, which the test checks
  // separately.
  bool ship1New, ship2New;
};
void PrintTo(const MarkerCase& c, std::ostream* os) {
  *os << c.name;
}

class NewMarkers : public GameScene, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(NewMarkers, ShowForShipsNeverPicked) {
  start({}, GetParam().saved);
  openHome();
  EXPECT_EQ(find("Hud/HomeMenu/Panel/Ships/Ship1/New")->activeSelf(), GetParam().ship1New);
  EXPECT_EQ(find("Hud/HomeMenu/Panel/Ships/Ship2/New")->activeSelf(), GetParam().ship2New);
  EXPECT_EQ(find("Hud/HomeMenu/Panel/Ships/Ship0/New"), nullptr) << "ship 0 has no marker";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, NewMarkers,
    ::testing::Values(
        MarkerCase{"EmptyStore", {}, true, true},
        MarkerCase{"Ship1Picked", {{"firstClckBat1", 1}}, false, true},
        MarkerCase{"BothPicked", {{"firstClckBat1", 1}, {"firstClckBat2", 1}}, false, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(GameScene, APickedShipsMarkerStaysGoneAtEveryLaterOpening) {
  start();
  openHome();
  tap("Panel/Ships/Ship2");
  world_->frames(1);  // the game scene loads afresh with ship 2
  openHome();
  EXPECT_FALSE(find("Hud/HomeMenu/Panel/Ships/Ship2/New")->activeSelf());
  EXPECT_TRUE(find("Hud/HomeMenu/Panel/Ships/Ship1/New")->activeSelf());
  // Ship 2 is in use by now, so this pick differs from it and reloads the scene. It separates
  // "picked once" from "in use": the marker of ship 2 has to stay hidden although ship 0 is now
  // sailing.
  tap("Panel/Ships/Ship0");  // and back to ship 0
  world_->frames(1);
  openHome();
  EXPECT_FALSE(find("Hud/HomeMenu/Panel/Ships/Ship2/New")->activeSelf());
}

// --- Home menu: music switch
// -----------------------------------------------------------------------

struct MusicCase {
  std::string name;
  // Empty means that the key is not written at all, which is a different start from a saved 0: the
  // first opens with the music on, the second with it off.
  std::optional<float> saved;
  bool opensOff;
};
void PrintTo(const MusicCase& c, std::ostream* os) {
  *os << c.name;
}

class MusicSwitch : public GameScene, public ::testing::WithParamInterface<MusicCase> {};

TEST_P(MusicSwitch, EachPressFlipsPictureVolumeAndSavedValue) {
  Prefs saved;
  if (GetParam().saved) saved["_backMusicVolume"] = *GetParam().saved;
  start({}, saved);
  openHome();
  const std::string on = "art/ui/icon_music_on.svg", off = "art/ui/icon_music_off.svg";
  // The picture is checked before the first press, so a menu that opens with the wrong icon fails
  // here and not later in the loop.
  EXPECT_EQ(musicPicture(), GetParam().opensOff ? off : on);
  bool musicOff = GetParam().opensOff;
  // Three presses cover both directions from either start. Opened on, the volume goes 0, 0.3, 0;
  // opened off, it goes 0.3, 0, 0.3.
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE("press " + std::to_string(press));
    tap("Panel/Menu/Music");
    musicOff = !musicOff;
    const float expected = musicOff ? 0.0f : 0.3f;
    EXPECT_EQ(musicPicture(), musicOff ? off : on);
    EXPECT_EQ(musicVolume(), expected);
    // The key must exist even when the music is off, otherwise the next load could not tell a
    // saved 0 from nothing saved.
    ASSERT_TRUE(prefs().hasKey("_backMusicVolume"));
    EXPECT_EQ(prefs().getFloat("_backMusicVolume"), expected) << "saved as a float";
  }
}

INSTANTIATE_TEST_SUITE_P(Saved, MusicSwitch,
                         ::testing::Values(MusicCase{"NothingSaved", std::nullopt, false},
                                           MusicCase{"SavedOff", 0.0f, true},
                                           MusicCase{"SavedOn", 0.3f, false}),
                         [](const auto& p) { return p.param.name; });

// --- Home menu: the other buttons ----------------------------------------------------------------

struct MenuCase {
  std::string name;
  int inx;
  // Each flag is checked in both directions, so a button that also did another button's work would
  // fail its row.
  bool closes, quits, opensStore;
};
void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class MenuButtons : public GameScene, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuButtons, EachButtonDoesItsOneThing) {
  start();
  openHome();
  // Number 2 is in the map but has no row in this suite, since the music switch has its own tests
  // above.
  const std::map<int, std::string> controls = {{1, "Panel/Close"},
                                               {2, "Panel/Menu/Music"},
                                               {3, "Panel/Menu/Leaderboard"},
                                               {4, "Panel/Menu/Quit"},
                                               {5, "Panel/Menu/Store"}};
  if (auto it = controls.find(GetParam().inx); it != controls.end()) {
    tap(it->second);
  } else {
    // Numbers 0 and 6 lie just outside the controls' range of 1 to 5. They go straight to the
    // handler, which must do nothing with them.
    find("Hud/HomeMenu")
        ->getComponent<game::HomeUI>()
        ->OnMenuBut(GetParam().inx);  // no control has it
  }
  // No frame is run between the press and these checks. The overlay therefore still exists even
  // after Close, and its state shows whether the closing has begun.
  const engine::GameObject* overlay = controller().HomeUiTClone.get();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->getComponent<engine::AnimationPlayer>()->currentState() == "CloseHome",
            GetParam().closes);
  // Play resumes as soon as the closing starts, while the overlay is still on screen.
  EXPECT_EQ(game::CanvaScr::isRuning, GetParam().closes) << "held while the menu stays open";
  EXPECT_EQ(world_->runtime.quitRequested(), GetParam().quits);
  // The expected address is read from the component, so the test holds no copy of it. The whole
  // list is compared, which also proves that the other buttons opened no page.
  const std::vector<std::string> store = {
      find("Hud")->getComponent<game::ComBoScript>()->storePageUrl};
  EXPECT_EQ(world_->platform.openedUrls,
            GetParam().opensStore ? store : std::vector<std::string>{});
  EXPECT_FALSE(prefs().hasKey("_BattleshipTs_Inx"));
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuButtons,
                         ::testing::Values(MenuCase{"Close", 1, true, false, false},
                                           MenuCase{"Leaderboard", 3, false, false, false},
                                           MenuCase{"Quit", 4, false, true, false},
                                           MenuCase{"Store", 5, false, false, true},
                                           MenuCase{"Zero", 0, false, false, false},
                                           MenuCase{"Six", 6, false, false, false}),
                         [](const auto& p) { return p.param.name; });

TEST_F(GameScene, TheStoreLinkOpensItsAddressAndNothingElse) {
  start();
  auto* store = find("Hud")->getComponent<game::ComBoScript>();
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // test.
  EXPECT_EQ(store->storePageUrl.rfind("https://", 0), 0u);
  store->AppLink();
  EXPECT_EQ(world_->platform.openedUrls, std::vector<std::string>{store->storePageUrl});
  EXPECT_FALSE(world_->runtime.quitRequested());
}

// --- Both overlays on screen: what a tap reaches
// ---------------------------------------------------

enum class Overlay { None, Home, Guide, Pause };

struct TapCase {
  std::string name;
  Overlay overlay;
  std::string tapped;   // the control whose centre is tapped
  // This can differ from the tapped path: a picture or label inside a button passes the press up
  // to the button that holds it.
  std::string reached;  // the control that gets the press, or "" for none
};
void PrintTo(const TapCase& c, std::ostream* os) {
  *os << c.name;
}

class Taps : public GameScene, public ::testing::WithParamInterface<TapCase> {};

TEST_P(Taps, OverlaysShieldTheHeadsUpControlsAndKeepTheirOwn) {
  start({1280, 720});
  // With no overlay, no branch runs and the layout is taken from the scene as loaded.
  if (GetParam().overlay == Overlay::Home) openHome();
  if (GetParam().overlay == Overlay::Guide) world_->frames(120);
  if (GetParam().overlay == Overlay::Pause) {
    find("Hud")->getComponent<game::CanvaScr>()->OnPauseAndPlay(true);
    world_->frames(1);
  }
  // Built only after the overlay is up, and for the same screen the scene was started on, so the
  // hit test sees what is on screen at that moment.
  const engine::UiLayout layout(world_->scene(), world_->platform.screen);
  const engine::UiNode* node = layout.find(*find(GetParam().tapped));
  ASSERT_NE(node, nullptr) << GetParam().tapped;
  // The centre is worked out in the node's own units and then mapped to screen pixels, which is
  // what the hit test takes.
  engine::Button* reached = layout.hitTest(node->toPixels.apply((node->min + node->max) * 0.5f));
  if (GetParam().reached.empty()) {
    // GoogleTest evaluates the streamed message only when the check fails, which is when the
    // pointer is not null, so the call in it does not touch a null.
    EXPECT_EQ(reached, nullptr) << reached->object().path();
  } else {
    ASSERT_NE(reached, nullptr);
    EXPECT_EQ(reached->object().path(), GetParam().reached);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Taps,
    ::testing::Values(
        TapCase{"NoOverlayReachesTheHud", Overlay::None, "Hud/Left", "Hud/Left"},
        TapCase{"HomeShieldsTheHud", Overlay::Home, "Hud/Left", ""},
        TapCase{"HomeClose", Overlay::Home, "Hud/HomeMenu/Panel/Close", "Hud/HomeMenu/Panel/Close"},
        TapCase{"HomeShipPicture", Overlay::Home, "Hud/HomeMenu/Panel/Ships/Ship2/Picture",
                "Hud/HomeMenu/Panel/Ships/Ship2"},
        TapCase{"HomeMusic", Overlay::Home, "Hud/HomeMenu/Panel/Menu/Music",
                "Hud/HomeMenu/Panel/Menu/Music"},
        TapCase{"GuideShieldsTheHud", Overlay::Guide, "Hud/Left", ""},
        TapCase{"GuideDone", Overlay::Guide, "GuideCanvas/Guide/Panel/Done/Label",
                "GuideCanvas/Guide/Panel/Done"},
        // A paused sea takes no orders: no bomb, volley or helm spent while time stands still.
        TapCase{"PauseShieldsTheBomb", Overlay::Pause, "Hud/Bomb", ""},
        TapCase{"PauseShieldsTheFire", Overlay::Pause, "Hud/Fire", ""},
        TapCase{"PauseShieldsTheHelm", Overlay::Pause, "Hud/Right", ""},
        TapCase{"PauseResume", Overlay::Pause, "Hud/PauseMenu/Resume", "Hud/PauseMenu/Resume"},
        TapCase{"PauseHome", Overlay::Pause, "Hud/PauseMenu/Home", "Hud/PauseMenu/Home"}),
    [](const auto& p) { return p.param.name; });

// A tap on the heads-up home control is a press and a lift: the menu it opens stays open until
// the menu itself closes it.
TEST_F(GameScene, ATapOnTheHomeControlLeavesTheMenuOpen) {
  start({1280, 720});
  world_->frames(120);
  const engine::Button* home = find("Hud/Home")->getComponent<engine::Button>();
  ASSERT_NE(home, nullptr);
  // Press and release are called separately, with a frame between them, because the menu opens on
  // the press and the lift arrives when it is already up.
  home->onPress.call();
  world_->frames(1);
  home->onRelease.call();
  // Half a second, twice the time a closing takes, so a menu that the lift had started to close
  // would be gone by now.
  world_->frames(30);
  EXPECT_NE(find("Hud/HomeMenu"), nullptr);
  EXPECT_FALSE(game::CanvaScr::isRuning);
}

// --- Home menu: where its texts sit -------------------------------------------------------------

// A rectangle on the screen in pixels (y down).
struct Box {
  engine::Vec2 min, max;
};
Box onScreen(const engine::UiNode& node, engine::Vec2 a, engine::Vec2 b) {
  // The node's own y axis points up and the screen's points down, so the mapped corners can swap
  // order. Sorting them keeps min at the top left. Two opposite corners are enough as long as the
  // node is not rotated.
  const engine::Vec2 p = node.toPixels.apply(a), q = node.toPixels.apply(b);
  return {{std::min(p.x, q.x), std::min(p.y, q.y)}, {std::max(p.x, q.x), std::max(p.y, q.y)}};
}
bool inside(const Box& inner, const Box& outer) {
  // Touching edges count as inside.
  return inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}
bool apart(const Box& a, const Box& b) {
  // A gap along one axis is enough, and touching edges count as apart: a box ending at y 200 is
  // clear of one that starts at y 200.
  return a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
}

class HomeMenuTexts : public GameScene, public ::testing::WithParamInterface<std::string> {
 protected:
  const engine::UiNode& node(const engine::UiLayout& layout, const std::string& pathInMenu) {
    const engine::UiNode* found = layout.find(*find("Hud/HomeMenu/" + pathInMenu));
    EXPECT_NE(found, nullptr) << pathInMenu;
    // Stands in for a missing node so that the check above reports it and the test can run on. It
    // is static because the method returns a reference.
    static const engine::UiNode none;
    return found ? *found : none;
  }
  Box rect(const engine::UiLayout& layout, const std::string& pathInMenu) {
    const engine::UiNode& n = node(layout, pathInMenu);
    return onScreen(n, n.min, n.max);
  }
  // Where a label's letters lie, with the fixed-advance metrics: every glyph a full em high and
  // 0.6 em wide, a little more than the game's font takes.
  Box letters(const engine::UiLayout& layout, const std::string& pathInMenu) {
    const engine::UiNode& n = node(layout, pathInMenu);
    const auto* label = find("Hud/HomeMenu/" + pathInMenu)->getComponent<engine::TextLabel>();
    // Starts inside out so that the first vertex sets both corners. Without vertices it would stay
    // that way and pass both inside and apart, which is why the text is required to be non-empty
    // below.
    Box box{{1e9f, 1e9f}, {-1e9f, -1e9f}};
    for (const engine::UiVertex& v : label->buildMesh()) {
      // Vertex positions are relative to the node's lower corner, so that is added before mapping.
      // Passing the same point twice gives a box of no size, which then widens the total.
      const Box at = onScreen(n, n.min + engine::Vec2{v.position.x, v.position.y},
                              n.min + engine::Vec2{v.position.x, v.position.y});
      box = {{std::min(box.min.x, at.min.x), std::min(box.min.y, at.min.y)},
             {std::max(box.max.x, at.max.x), std::max(box.max.y, at.max.y)}};
    }
    EXPECT_FALSE(label->text.empty()) << pathInMenu;
    return box;
  }
};

// Each card's hull and speed sit inside the dark strip drawn for them, and the merit line keeps
// clear of the panel's header (its waves reach 150 units down the 700 of art/ui/home_bg.svg), of
// the ship cards and of the menu buttons: in every language, on every landscape screen.
TEST_P(HomeMenuTexts, StatsSitInTheirStripAndTheMeritLineKeepsClear) {
  start({}, {}, GetParam());
  openHome();
  world_->frames(2);
  for (const engine::ScreenSize screen :
       {engine::ScreenSize{1280, 720}, engine::ScreenSize{2400, 1080},
        engine::ScreenSize{1024, 768}}) {
    SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
    // The screen is passed to the layout directly, so one loaded scene serves all three sizes
    // without a reload.
    const engine::UiLayout layout(world_->scene(), screen);
    for (const std::string ship : {"Ship0", "Ship1", "Ship2"})
      for (const char* stat : {"Hull", "Speed"}) {
        const std::string label = "Panel/Ships/" + ship + "/" + stat;
        EXPECT_TRUE(inside(letters(layout, label), rect(layout, "Panel/Ships/" + ship + "/Stats")))
            << label << " spills out of its strip";
      }
    const Box merit = letters(layout, "Panel/Merit");
    const engine::UiNode& panel = node(layout, "Panel");
    // The panel's origin is its centre and its height 700, so its top edge is at 350 and the waves
    // end at 350 - 150 = 200. Mapping that one point gives the line in pixels.
    const float headerBottom = onScreen(panel, {0, 350 - 150}, {0, 350 - 150}).min.y;
    // In pixels y grows downwards, so a larger value means that the letters start below the waves.
    EXPECT_GE(merit.min.y, headerBottom) << "the merit line lies on the header's waves";
    for (const char* neighbour :
         {"Panel/Ships/Ship0", "Panel/Ships/Ship1", "Panel/Ships/Ship2", "Panel/Menu/Music",
          "Panel/Menu/Leaderboard", "Panel/Menu/Store", "Panel/Menu/Quit"})
      EXPECT_TRUE(apart(merit, rect(layout, neighbour)))
          << "the merit line lies over " << neighbour;
  }
}

// The language also serves as the test's name, which GoogleTest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Languages, HomeMenuTexts,
                         ::testing::Values("English", "ChineseSimplified", "ChineseTraditional"),
                         [](const auto& p) { return p.param; });

// --- The victory panel on the game scene -------------------------------------------------------

struct VictoryCase {
  std::string language;
  std::string kills, time;
  // Read only in the row with the Chinese captions. The English row leaves it empty, because there
  // the numbers must stay where the scene puts them.
  engine::Vec3 numbers;  // where the numbers sit beside their captions
};
void PrintTo(const VictoryCase& c, std::ostream* os) {
  *os << c.language;
}

class VictoryPanel : public GameScene, public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(VictoryPanel, AWonLevelShowsCaptionsAndNumbersForTheLanguage) {
  start({}, {}, GetParam().language);
  world_->frames(30);
  // Taken before the victory, while the number is still where the scene placed it, so the English
  // case needs no coordinates in the table.
  const engine::Vec3 englishAt = find("Hud/Victory/Kills/Count")->localPosition();
  controller().OnVictory(12);
  world_->frames(1);
  EXPECT_EQ(find("Hud/Victory/Kills")->getComponent<engine::TextLabel>()->text, GetParam().kills);
  EXPECT_EQ(find("Hud/Victory/Time")->getComponent<engine::TextLabel>()->text, GetParam().time);
  EXPECT_EQ(find("Hud/Victory/Kills/Count")->getComponent<engine::TextLabel>()->text, "12");
  // The expected caption decides which position applies: (221, -3, 0) for the Chinese row, the
  // position noted above for the English one.
  const engine::Vec3 expected = GetParam().kills == "杀敌数：" ? GetParam().numbers : englishAt;
  EXPECT_EQ(find("Hud/Victory/Kills/Count")->localPosition(), expected);
  // Only x is compared here, since the two numbers share a column but sit on different lines.
  EXPECT_EQ(find("Hud/Victory/Time/Count")->localPosition().x, expected.x);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, VictoryPanel,
    ::testing::Values(VictoryCase{"ChineseSimplified", "杀敌数：", "用时：", {221, -3, 0}},
                      VictoryCase{"English", "Kills:", "Time:", {}}),
    [](const auto& p) { return p.param.language; });

}  // namespace
