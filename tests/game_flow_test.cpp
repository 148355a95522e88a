// The game controller on the game scene itself: scene start from the store, level starts, the
// controls and the running flag, pause, the home overlay, the bomb stock, defeat and war end.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/EnemysParent.h"
#include "game/InstantiateEnemys.h"
#include "game/Submarines.h"
#include "game/WarEndEvent.h"
#include "game_scene.h"
#include "game_test.h"
#include "test_world.h"

namespace {
using game::CanvaScr;
using testing_support::gameOptions;
using testing_support::startGameScene;
using testing_support::TestWorld;

// Drives the game controller through its own entry points, the ones the controls and panels use,
// and checks the flag, clock, store and scene objects it changes. A test fills the store before
// startGame, because the values are read during the scene's first frame, and then steps time with
// play or by exact frame counts where a delay is being measured. Many checks come in pairs, one
// frame before a change is due and one after it. The running flag is static, so tests set it by
// hand when they need a given state. Helpers that reach the ship work only once that first frame
// has run.
class GameFlow : public testing_support::GameTest {
 protected:
  /// Loads the game scene and runs its first frame (the scene start).
  void startGame() { ASSERT_NO_FATAL_FAILURE(startGameScene(world, hud)); }
  /// Runs frames at `fps` until `seconds` of game time have passed.
  void play(double seconds, double fps = 60) {
    // Waits on game time, so it would not return while the clock is paused; tests of the pause
    // count frames instead. In slow motion it runs more frames for the same seconds.
    const double until = world.runtime.clock().timeExact() + seconds - 1e-9;
    while (world.runtime.clock().timeExact() < until) world.runtime.frame(1.0 / fps);
  }
  // Valid only after the scene's first frame; until then batScr is empty.
  game::Battleship& ship() { return *hud->batScr.get(); }
  engine::GameObject& object(const char* path) { return *world.scene().findByPath(path); }

  TestWorld world{gameOptions()};
  CanvaScr* hud = nullptr;
};

// A control held while the game scene loads reaches the controller in the input step of the
// scene's first frame, before its start has put the ship there.
TEST_F(GameFlow, ControlsBeforeTheShipIsThereDoNothing) {
  // Loaded by hand, since startGame would also run the first frame, in which the ship appears. An
  // empty result means that loading met no error.
  ASSERT_FALSE(world.runtime.loadScene(1));
  hud = world.scene().findByPath("Hud")->getComponent<CanvaScr>();
  ASSERT_FALSE(hud->batScr);
  hud->OnArrDisRight(true);
  hud->OnArrDisLeft(true);
  hud->Fireing();
  hud->FireNuclearBomb();
  // 3 is the stock that an empty store gives.
  EXPECT_EQ(hud->NuclearBombAmount, 3) << "no bomb is spent without a ship to launch it";
  EXPECT_FALSE(world.prefs.hasKey(game::keys::NuclearBombAmount));
  world.frames(1);
  EXPECT_TRUE(hud->batScr);
}

TEST_F(GameFlow, AFirstRunStartsLevelOneWithShipZeroAndSetsTheFlagInTheFirstFrame) {
  // Lowered first, so that finding it raised afterwards proves the scene start did it.
  CanvaScr::isRuning = false;
  startGame();
  EXPECT_TRUE(CanvaScr::isRuning);
  EXPECT_EQ(hud->NuclearBombAmountText->text, "x3");
  EXPECT_EQ(hud->Merit, 0);
  EXPECT_EQ(hud->batCloneT->name(), "Battleship0");
  EXPECT_EQ(hud->batCloneT->position(), object("BattleshipPos").position());
  EXPECT_EQ(ship().canScr.get(), hud);
  EXPECT_FLOAT_EQ(hud->backgroundMusic->volume, 0.3f);
  EXPECT_TRUE(world.platform.keepScreenOn);
  EXPECT_TRUE(world.platform.multiTouch);
  EXPECT_TRUE(object("Spawner").activeSelf());
  EXPECT_EQ(object("Hud/Level").getComponent<engine::TextLabel>()->text, "Lv1");
  // Timing holds the game time at which the level began.
  EXPECT_FLOAT_EQ(hud->Timing, world.runtime.clock().time());
  EXPECT_TRUE(hud->StartBlackG->activeSelf());
  EXPECT_FALSE(object("Hud/WarEnd").getComponent<game::WarEndEvent>()->enabled())
      << "the war end never runs at scene load";
  EXPECT_TRUE(object("Enemys").activeSelf());

  // These two waits bracket the first level's cover: it still shows after 1.7 s and is gone 0.1 s
  // later, when the music starts.
  play(1.7);
  EXPECT_TRUE(hud->StartBlackG->activeSelf());
  EXPECT_FALSE(hud->backgroundMusic->isPlaying());
  play(0.1);
  EXPECT_FALSE(hud->StartBlackG->activeSelf());
  EXPECT_TRUE(hud->backgroundMusic->isPlaying());
}

// What the store holds before the scene loads, against what the player then sees. An empty
// optional leaves its key unwritten, so the row also checks the default for that value.
struct StoredCase {
  const char* name;
  std::optional<int> shipIndex, bombs, merit, level;
  std::optional<float> volume;
  const char* ship;
  const char* bombLabel;
  int meritShown;
  float volumeSet;
  const char* levelLabel;
  friend void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }
};

class StoredProgress : public GameFlow, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredProgress, SceneStartReadsTheStore) {
  const StoredCase c = GetParam();
  if (c.shipIndex) world.prefs.setInt("_BattleshipTs_Inx", *c.shipIndex);
  if (c.bombs) world.prefs.setInt("_NuclearBombAmount", *c.bombs);
  if (c.merit) world.prefs.setInt("_Merit", *c.merit);
  if (c.level) world.prefs.setInt("_Level", *c.level);
  if (c.volume) world.prefs.setFloat("_backMusicVolume", *c.volume);
  startGame();
  EXPECT_EQ(hud->batCloneT->name(), c.ship);
  EXPECT_EQ(hud->NuclearBombAmountText->text, c.bombLabel);
  EXPECT_EQ(hud->Merit, c.meritShown);
  EXPECT_FLOAT_EQ(hud->backgroundMusic->volume, c.volumeSet);
  EXPECT_EQ(object("Hud/Level").getComponent<engine::TextLabel>()->text, c.levelLabel);
}

// Out-of-range values are treated in two ways. A ship index outside 0 to 2 falls back to ship 0,
// so 3 gives Battleship0 and not the last ship. Numbers are held to the nearest end: a level of -5
// becomes 1, a volume of 1e30 becomes 1, and a stock of INT_MAX becomes 1000000. A volume that is
// not a number becomes 0, since it has no nearest end.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredProgress,
    ::testing::Values(
        StoredCase{"Ship1", 1, {}, {}, {}, {}, "Battleship1", "x3", 0, 0.3f, "Lv1"},
        StoredCase{"Ship2", 2, {}, {}, {}, {}, "Battleship2", "x3", 0, 0.3f, "Lv1"},
        StoredCase{"ShipBelowRange", -1, {}, {}, {}, {}, "Battleship0", "x3", 0, 0.3f, "Lv1"},
        StoredCase{"ShipAboveRange", 3, {}, {}, {}, {}, "Battleship0", "x3", 0, 0.3f, "Lv1"},
        StoredCase{"NoBombsLeft", {}, 0, {}, {}, {}, "Battleship0", "x0", 0, 0.3f, "Lv1"},
        StoredCase{
            "MeritLevelAndMusicOff", {}, 12, 340, 7, 0.0f, "Battleship0", "x12", 340, 0.0f, "Lv7"},
        // An edited or damaged save is read within the ranges the game can play.
        StoredCase{"AllAtTheirHighest",
                   {},
                   INT_MAX,
                   INT_MAX,
                   INT_MAX,
                   1e30f,
                   "Battleship0",
                   "x1000000",
                   2'000'000'000,
                   1.0f,
                   "Lv1000000"},
        StoredCase{
            "AllBelowTheirLowest", {}, -5, -5, -5, -0.3f, "Battleship0", "x0", 0, 0.0f, "Lv1"},
        StoredCase{"LevelZeroAndNotANumber",
                   {},
                   {},
                   {},
                   0,
                   std::numeric_limits<float>::quiet_NaN(),
                   "Battleship0",
                   "x3",
                   0,
                   0.0f,
                   "Lv1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The store keeps floats and integers apart by type, yet the start must accept either: 3.0 shows
// as "Lv3", not as the default level.
TEST_F(GameFlow, ProgressSavedAsFloatsIsReadAsThoseNumbers) {
  world.prefs.setFloat("_Level", 3.0f);
  world.prefs.setFloat("_Merit", 120.0f);
  world.prefs.setFloat("_NuclearBombAmount", 5.0f);
  startGame();
  EXPECT_EQ(object("Hud/Level").getComponent<engine::TextLabel>()->text, "Lv3");
  EXPECT_EQ(hud->Merit, 120);
  EXPECT_EQ(hud->NuclearBombAmountText->text, "x5");
}

// At the top of their ranges a victory and a pickup keep merit, level and stock there instead of
// overflowing.
TEST_F(GameFlow, AVictoryAtTheTopOfTheRangesStaysThere) {
  // Read as 2,000,000,000, so the 50 that the victory adds would go past the top.
  world.prefs.setInt("_Merit", INT_MAX);
  world.prefs.setInt("_Level", INT_MAX);
  world.prefs.setInt("_NuclearBombAmount", INT_MAX);
  startGame();
  hud->NuclearBombBuff();
  hud->OnVictory(50);
  // Gives the victory time to store its results before they are read.
  play(1);
  EXPECT_EQ(world.prefs.getInt("_Merit"), 2'000'000'000);
  EXPECT_EQ(world.prefs.getInt("_Level"), 1'000'000);
  EXPECT_EQ(world.prefs.getInt("_NuclearBombAmount"), 1'000'000);
}

TEST_F(GameFlow, ALaterLevelStartSetsTheFlagAQuarterSecondAfterStartLevel) {
  startGame();
  play(2);  // the first level's start is over
  // A spent hull and a ship 3 units off its place, so that the level start has something to
  // restore.
  ship().HP = 0;
  ship().object().translate({3, 0, 0});
  hud->OnWarEnd();
  world.frames(1);
  ASSERT_FALSE(CanvaScr::isRuning);
  ASSERT_FALSE(object("Enemys").activeSelf());
  // Remembered so that the check below counts just the one playback the new level adds.
  const int ambience = hud->Underwater_Audio->playCount();

  hud->StartLevel();
  EXPECT_TRUE(hud->StartBlackG->activeSelf());
  // 14 frames are one short of 0.25 s; the 15th raises the flag.
  world.frames(14);
  EXPECT_FALSE(CanvaScr::isRuning);
  world.frames(1);
  EXPECT_TRUE(CanvaScr::isRuning);
  EXPECT_EQ(hud->batCloneT->position(), object("BattleshipPos").position());
  EXPECT_EQ(ship().HP, ship().IniHP);
  EXPECT_TRUE(object("Enemys").activeSelf());
  EXPECT_EQ(hud->Underwater_Audio->playCount(), ambience + 1);
  // With the 15 frames above this makes 119; the next is the 120th, exactly 2 s after StartLevel.
  world.frames(104);
  EXPECT_TRUE(hud->StartBlackG->activeSelf()) << "the cover shows for 2 s at later levels";
  world.frames(1);
  EXPECT_FALSE(hud->StartBlackG->activeSelf());
}

// How many frames have run since the scene loaded when the level is started, and whether that must
// bring a new scene.
struct LongPlayCase {
  int frames;
  bool reloads;
  friend void PrintTo(const LongPlayCase& c, std::ostream* os) { *os << c.frames << " frames"; }
};

class LongPlay : public GameFlow, public ::testing::WithParamInterface<LongPlayCase> {};

TEST_P(LongPlay, StartLevelReloadsTheSceneOnlyAfterMoreThan600Seconds) {
  startGame();
  hud->OnWarEnd();  // a quiet sea, so that the long wait spawns nothing
  // startGame has already run one frame, hence the minus one.
  world.frames(GetParam().frames - 1);
  engine::Ref<CanvaScr> before(hud);
  hud->StartLevel();
  world.frames(1);
  // The reference is empty exactly when the old scene was replaced; a level restarted in place
  // keeps it.
  EXPECT_EQ(!before, GetParam().reloads);
  EXPECT_EQ(world.runtime.sceneIndex(), 1);
}

// 36000 frames of 1/60 s are 600 s to the game clock's single precision.
INSTANTIATE_TEST_SUITE_P(Cases, LongPlay,
                         ::testing::Values(LongPlayCase{36000, false}, LongPlayCase{36001, true}));

TEST_F(GameFlow, HelmAndFireReachTheShipOnlyWhilePlayRuns) {
  startGame();
  hud->OnArrDisRight(true);
  const float x0 = hud->batCloneT->position().x;
  // Opening the home overlay is used here as a way to lower the flag during play.
  hud->OpenAndCloseHomeUI(true);
  ASSERT_FALSE(CanvaScr::isRuning);
  hud->OnArrDisRight(false);
  hud->OnArrDisLeft(true);
  EXPECT_TRUE(ship().isDisRight) << "a release while play stands is dropped";
  EXPECT_FALSE(ship().isDisLeft);
  // 30 frames are 0.5 s, hence half of moveSpeed: the ship goes on moving right because the
  // release was dropped.
  world.frames(30);
  EXPECT_NEAR(hud->batCloneT->position().x - x0, ship().moveSpeed * 0.5f, 1e-3f)
      << "the helm step itself does not ask for the flag";
  hud->Fireing();
  // nextCount goes up by one with each volley, so 1 means that none was fired yet.
  EXPECT_FLOAT_EQ(ship().nextCount, 1) << "no volley while play stands";
  hud->OpenAndCloseHomeUI(false);
  play(0.3);
  // The release has to be given again, since the one made while play stood was lost.
  hud->OnArrDisRight(false);
  EXPECT_FALSE(ship().isDisRight);
  hud->Fireing();
  EXPECT_FLOAT_EQ(ship().nextCount, 2);
}

TEST_F(GameFlow, PauseStopsTheClockAndResumeRestoresFullSpeedEvenInSlowMotion) {
  startGame();
  hud->OnPauseAndPlay(true);
  EXPECT_TRUE(hud->pauseUIG->activeSelf());
  EXPECT_FALSE(hud->backgroundMusic->isPlaying());
  const float t = world.runtime.clock().time();
  // Counted in frames because game time stands still here and play() would wait for ever.
  world.frames(30);
  EXPECT_EQ(world.runtime.clock().time(), t);
  EXPECT_TRUE(CanvaScr::isRuning) << "the pause leaves the flag alone";
  hud->OnPauseAndPlay(false);
  EXPECT_FALSE(hud->pauseUIG->activeSelf());
  EXPECT_TRUE(hud->backgroundMusic->isPlaying());
  EXPECT_EQ(world.runtime.clock().timeScale(), 1);

  hud->OnGameOver();
  // 0.25 s is just past the defeat's first slowdown, at 0.2 s.
  play(0.25);
  ASSERT_FLOAT_EQ(world.runtime.clock().timeScale(), 0.8f);
  hud->OnPauseAndPlay(true);
  hud->OnPauseAndPlay(false);
  // Resuming sets full speed; it does not bring back the 0.8 that was in force before the pause.
  EXPECT_EQ(world.runtime.clock().timeScale(), 1);
  // Now 0.75 s into the defeat, past its step at 0.7 s, which sets 0.7 whatever the pause left
  // behind.
  play(0.5);
  EXPECT_FLOAT_EQ(world.runtime.clock().timeScale(), 0.7f)
      << "the defeat's next step sets its own value";
}

// A visit to the home overlay, with the running flag expected before, during and after it. The
// flag before is put in place by the test, not reached by play.
struct HomeCase {
  const char* name;
  const char* resultPanel;  // shown before the visit, or nullptr
  bool flagBefore;
  bool flagDuring;
  bool flagAfter;
  friend void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }
};

class HomeOverlay : public GameFlow, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(HomeOverlay, HoldsPlayUnlessAResultShowsAndAccountsForTheVisit) {
  const HomeCase c = GetParam();
  startGame();
  if (c.resultPanel) object(c.resultPanel).setActive(true);
  play(2);  // past the war end that a result brings
  // Set after the wait, because the war end that a result brings lowers the flag and would undo an
  // earlier value.
  CanvaScr::isRuning = c.flagBefore;
  const float opened = world.runtime.clock().time();
  hud->OpenAndCloseHomeUI(true);
  // Kept as a reference that empties on removal, so it can still be asked about once the overlay
  // is gone.
  engine::ObjectRef overlay = hud->HomeUiTClone;
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->parent(), &hud->object());
  EXPECT_EQ(overlay->localPosition(), (engine::Vec3{0, 0, 0}));
  EXPECT_TRUE(hud->backgroundMusic->mute);
  EXPECT_EQ(CanvaScr::isRuning, c.flagDuring);
  play(30);
  hud->OpenAndCloseHomeUI(false);
  const float closed = world.runtime.clock().time();
  EXPECT_EQ(overlay->getComponent<engine::AnimationPlayer>()->currentState(), "CloseHome");
  EXPECT_FALSE(hud->backgroundMusic->mute);
  EXPECT_EQ(CanvaScr::isRuning, c.flagAfter);
  // The visit is measured on the game clock, about 30 s here, and kept apart so that it can be
  // told from time spent playing.
  EXPECT_FLOAT_EQ(hud->HomeStayTime, closed - opened);
  // The closed overlay still exists while its animation runs; a second close must not add the
  // visit again.
  hud->OpenAndCloseHomeUI(false);
  EXPECT_FLOAT_EQ(hud->HomeStayTime, closed - opened)
      << "a second close of the same overlay is ignored";
  // 15 frames at 1/60 s are the 0.25 s: still there after 14, gone after one more.
  world.frames(14);
  EXPECT_TRUE(overlay);
  world.frames(1);
  EXPECT_FALSE(overlay) << "removed 0.25 s after the close";
  EXPECT_FALSE(hud->HomeUiTClone);
  hud->OpenAndCloseHomeUI(false);
  EXPECT_FLOAT_EQ(hud->HomeStayTime, closed - opened) << "no overlay: nothing to close";
  EXPECT_EQ(CanvaScr::isRuning, c.flagAfter);
}

// During play the flag goes down for the visit and comes back. With a result panel showing, the
// visit leaves it as it was, which is why the defeat row stays true throughout and the victory row
// is not raised on closing.
INSTANTIATE_TEST_SUITE_P(
    Cases, HomeOverlay,
    ::testing::Values(HomeCase{"DuringPlay", nullptr, true, false, true},
                      HomeCase{"OverVictory", "Hud/Victory", false, false, false},
                      HomeCase{"OverDefeat", "Hud/GameOver", true, true, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An empty `stored` means that the control must not write the stock at all.
struct BombCase {
  const char* name;
  int stock;
  bool running;
  const char* label;
  std::optional<int> stored;
  friend void PrintTo(const BombCase& c, std::ostream* os) { *os << c.name; }
};

class BombControl : public GameFlow, public ::testing::WithParamInterface<BombCase> {};

TEST_P(BombControl, SpendsAndStoresOneBombWhilePlayRuns) {
  const BombCase c = GetParam();
  world.prefs.setInt("_NuclearBombAmount", c.stock);
  startGame();
  // The stock was read at the scene start, so clearing the store now leaves the game's count alone
  // and exposes any later write.
  world.prefs = engine::Preferences();
  CanvaScr::isRuning = c.running;
  hud->FireNuclearBomb();
  EXPECT_EQ(hud->NuclearBombAmountText->text, c.label);
  EXPECT_EQ(world.prefs.hasKey("_NuclearBombAmount"), c.stored.has_value());
  if (c.stored) {
    EXPECT_EQ(world.prefs.getInt("_NuclearBombAmount"), *c.stored);
  }
}

// Only the first row spends: 3 becomes 2 and is stored. An empty stock does not go below 0, and
// while play stands the 3 stay, with nothing written in either case.
INSTANTIATE_TEST_SUITE_P(Cases, BombControl,
                         ::testing::Values(BombCase{"Three", 3, true, "x2", 2},
                                           BombCase{"None", 0, true, "x0", {}},
                                           BombCase{"PlayStands", 3, false, "x3", {}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GameFlow, ABombPickupRaisesTheStockWithoutLimit) {
  // Going from 9 to 10 shows that the stock is not held to one digit; its ceiling of 1,000,000 is
  // checked with the other ranges above.
  world.prefs.setInt("_NuclearBombAmount", 9);
  startGame();
  hud->NuclearBombBuff();
  EXPECT_EQ(hud->NuclearBombAmountText->text, "x10");
  EXPECT_EQ(world.prefs.getInt("_NuclearBombAmount"), 10);
}

TEST_F(GameFlow, FinishingTheGuideIsStoredAndRemovesIt) {
  startGame();
  engine::ObjectRef guide = world.scene().createObject("Guide").ref();
  hud->guidesDone(guide.get());
  // The guide is removed in the course of a frame, not inside the call.
  world.frames(1);
  EXPECT_FALSE(guide);
  EXPECT_EQ(world.prefs.getInt("_guidesDone"), 1);
}

// One hit on the ship: its hull, shield and the flag before, and the hull, bar and defeat panel
// after.
struct HurtCase {
  const char* name;
  int hp;
  bool shield;
  bool running;
  int damage;
  int hpAfter;
  float bar;
  bool defeat;
  friend void PrintTo(const HurtCase& c, std::ostream* os) { *os << c.name; }
};

class ShipDamage : public GameFlow, public ::testing::WithParamInterface<HurtCase> {};

TEST_P(ShipDamage, LowersTheHullShowsTheBarAndHandsOverAtZero) {
  const HurtCase c = GetParam();
  startGame();
  ship().HP = c.hp;
  ship().isBuffShield = c.shield;
  // Set after the scene start, which raises the flag itself.
  CanvaScr::isRuning = c.running;
  ship().hurt(c.damage);
  EXPECT_EQ(ship().HP, c.hpAfter);
  EXPECT_FLOAT_EQ(hud->HPBarImageT->localScale().x, c.bar);
  EXPECT_EQ(hud->gameOverUIG->activeSelf(), c.defeat);
  if (c.defeat) {
    ship().HP = -1;  // below zero: proves the second hit is refused, not merely clamped
    ship().hurt(c.damage);
    EXPECT_EQ(ship().HP, -1) << "a sunk ship takes no more damage";
  }
}

// The bar is the hull's share of 1000: 700 left shows 0.7. The fatal row takes 300 from 200 and
// stops at 0 rather than -100. A shield or a standing game leaves hull and bar untouched.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShipDamage,
    ::testing::Values(HurtCase{"Hit", 1000, false, true, 300, 700, 0.7f, false},
                      HurtCase{"Fatal", 200, false, true, 300, 0, 0, true},
                      HurtCase{"Shielded", 1000, true, true, 300, 1000, 1, false},
                      HurtCase{"PlayStands", 1000, false, false, 300, 1000, 1, false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(GameFlow, ADefeatSinksTheShipInSlowMotionThenTheWarEndClearsTheSeaBeforeTheRetryShows) {
  world.prefs.setInt("_Level", 4);
  startGame();
  play(2);
  ASSERT_GT(object("Enemys").childCount(), 0);
  // Stands for any weapon or effect left at sea; the tag alone must be enough for the war end to
  // remove it.
  engine::ObjectRef leftover = world.scene().createObject("Leftover").ref();
  leftover->setTag("Finish");

  ship().HP = 1;
  // Helm held over, so that the stop at the first slowdown can be seen.
  ship().OnArrDisRight(true);
  ship().hurt(5);
  EXPECT_TRUE(hud->gameOverUIG->activeSelf());
  EXPECT_FALSE(hud->backgroundMusic->isPlaying());
  EXPECT_FALSE(hud->Underwater_Audio->isPlaying());
  EXPECT_FALSE(object("Spawner").activeSelf());
  EXPECT_TRUE(CanvaScr::isRuning) << "the defeat leaves the flag set";
  engine::GameObject& retry = object("Hud/GameOver/Retry");
  EXPECT_FALSE(retry.activeSelf());

  // Each change of the time scale, at the game time it took effect, until the retry shows.
  struct Change {
    double at;
    float scale;
  };
  std::vector<Change> changes;
  const double t0 = world.runtime.clock().timeExact();
  float scale = world.runtime.clock().timeScale();
  // Sampled in the very frame of the first change of scale, since the body is gone again by the
  // end of the test.
  bool bodyWithTheFirstSlowdown = false;
  // At 60 frames per second the whole sequence takes about 3.25 s of frames, some 195, because
  // slow motion stretches it; 600 is a generous stop.
  for (int i = 0; i < 600 && !retry.activeSelf(); ++i) {
    world.frames(1);
    if (world.runtime.clock().timeScale() == scale) continue;
    scale = world.runtime.clock().timeScale();
    changes.push_back({world.runtime.clock().timeExact() - t0, scale});
    if (changes.size() == 1) {
      // Null if the ship has no body yet, in which case the check below fails instead of crashing.
      auto* sinking = hud->batCloneT->getComponent<engine::Rigidbody2D>();
      bodyWithTheFirstSlowdown = sinking && sinking->mass == 500 && sinking->drag == 60 &&
                                 sinking->bodyType == engine::BodyType::Dynamic &&
                                 !ship().isDisRight;
    }
  }
  const Change expected[] = {{0.2, 0.8f}, {0.7, 0.7f}, {1.0, 0.4f}, {1.2, 0.2f}, {1.5, 1}};
  ASSERT_EQ(changes.size(), std::size(expected));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    EXPECT_NEAR(changes[i].at, expected[i].at, 1.0 / 60) << "change " << i;
    EXPECT_FLOAT_EQ(changes[i].scale, expected[i].scale) << "change " << i;
  }
  EXPECT_TRUE(bodyWithTheFirstSlowdown) << "the ship stops and gets its sinking body 0.2 s in";
  EXPECT_TRUE(retry.activeSelf()) << "the retry shows with the war end";
  EXPECT_FALSE(CanvaScr::isRuning);
  EXPECT_FALSE(object("Enemys").activeSelf());
  // The war end destroys its targets in one frame; they are counted in the next.
  world.frames(1);
  EXPECT_EQ(object("Enemys").childCount(), 0);
  EXPECT_FALSE(leftover);
  EXPECT_EQ(hud->batCloneT->getComponent<engine::Rigidbody2D>(), nullptr);

  hud->StartLevel();
  play(0.3);
  EXPECT_FALSE(hud->gameOverUIG->activeSelf());
  EXPECT_EQ(hud->insEnemys->Level, 4) << "a defeat replays the same level";
  // Passes whether the level is missing or still 4; only a different stored level fails.
  EXPECT_FALSE(world.prefs.hasKey("_Level") && world.prefs.getInt("_Level") != 4);
  EXPECT_EQ(ship().HP, ship().IniHP);
  EXPECT_TRUE(CanvaScr::isRuning);
}

TEST_F(GameFlow, TheWarEndTriggerRunsOnEnablingOnlyNotOnReactivation) {
  startGame();
  engine::GameObject& trigger = object("Hud/WarEnd");
  auto* warEnd = trigger.getComponent<game::WarEndEvent>();
  // Enabling runs the war end at once, so the checks need no frame in between.
  warEnd->setEnabled(true);
  EXPECT_FALSE(CanvaScr::isRuning);
  EXPECT_FALSE(object("Enemys").activeSelf());

  // Raised by hand as a marker: if the war end ran again, it would lower the flag.
  CanvaScr::isRuning = true;
  trigger.setActive(false);
  EXPECT_FALSE(warEnd->enabled()) << "switching its object off switches it off";
  trigger.setActive(true);
  EXPECT_TRUE(CanvaScr::isRuning) << "showing the object again does not clear the sea";
  // Works a second time because the component was switched off along with its object.
  warEnd->setEnabled(true);
  EXPECT_FALSE(CanvaScr::isRuning);
}

}  // namespace
