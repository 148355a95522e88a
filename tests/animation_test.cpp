/*
 * Plays small JSON clips on a real scene and compares objects, player state and error output with
 * values worked out from the keys. The fixture gives a test its own asset folder and world, and
 * makeSub builds the object tree that the clips' paths name. From there a test calls play or
 * relies on the default state, advances the world by whole frames of 1/60 s, and reads the result.
 * Table-driven tests call fresh() for each case, so no time, cached clip or moved object carries
 * over. Error texts are compared in full, so a repeated or additional report fails as well.
 */
#include "engine/animation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "engine/ui.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

namespace fs = std::filesystem;
using engine::AnimationPlayer;
using engine::GameObject;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using testing_support::TestWorld;

// A hit flash and a dive on "SubHit" (once), a spin that fades a label on "Spin" (loop).
constexpr const char* kSubClip = R"({"states": {
  "SubHit": {"length": 0.3, "tracks": [
    {"path": "Hull", "property": "color",
     "keys": [[0, [1, 1, 1, 1]], [0.1, [1, 0.3, 0.3, 1]], [0.3, [1, 1, 1, 1]]]},
    {"property": "position", "keys": [[0, [0, 0, 0]], [0.3, [0, -0.3, 0]]]},
    {"path": "Hull/Light", "property": "active", "keys": [[0, true], [0.15, false]]}]},
  "Spin": {"length": 1, "loop": true, "tracks": [
    {"property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 0, 360]]]},
    {"property": "scale", "keys": [[0, [1, 1, 1]], [1, [3, 3, 1]]]},
    {"path": "Label", "property": "alpha", "keys": [[0, 1], [1, 0]]}]}
}})";

class AnimationTest : public testing::Test {
 protected:
  // A plain test gets its world here; a table test replaces it by calling fresh() again in its
  // loop.
  void SetUp() override { fresh(); }
  void TearDown() override {
    // The world goes before the folder, as its asset root lies in that folder.
    world_.reset();
    folder_.reset();
  }

  // A new world on a new asset folder holding anim/sub.json (for table cases).
  void fresh() {
    // Makes repeated calls possible: the previous world and folder are dropped first. On the first
    // call both are empty and this does nothing.
    TearDown();
    folder_.emplace();
    root_ = folder_->path();
    fs::create_directories(root_ / "anim");
    write("anim/sub.json", kSubClip);
    engine::RuntimeOptions options;
    options.assetRoots = {root_};
    world_ = std::make_unique<TestWorld>(options);
  }

  // The temporary stream closes at the end of the statement, so the file is complete before a
  // player can read it. An existing file is replaced. The file's folder must already exist;
  // fresh() makes only "anim".
  void write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }

  // Sub (the player) > Hull (sprite) > Light, and Sub > Label (text). Built switched off and
  // then switched on, as the scene loader does, so the player wakes with its fields filled.
  AnimationPlayer& makeSub(const std::string& clip = "anim/sub.json",
                           const std::string& defaultState = "", bool enabled = true) {
    GameObject& sub = world_->scene().createObject("Sub");
    sub.setActive(false);
    GameObject& hull = world_->scene().createObject("Hull");
    hull.setParent(&sub, false);
    // The sprite is what the colour track of "SubHit" writes to; Light gets no such component,
    // which a later test relies on.
    hull.addComponent<engine::SpriteRenderer>();
    world_->scene().createObject("Light").setParent(&hull, false);
    GameObject& label = world_->scene().createObject("Label");
    label.setParent(&sub, false);
    label.addComponent<engine::TextLabel>();
    auto& player = sub.addComponent<AnimationPlayer>();
    player.clip = clip;
    player.defaultState = defaultState;
    // Set while the object is still off, so a player meant to start disabled does not get its
    // first enable when the object is switched on.
    player.setEnabled(enabled);
    sub.setActive(true);
    return player;
  }

  // Asks Sub first and then Hull, which covers Light. The name must exist in one of the two, as
  // the result is dereferenced unchecked.
  static GameObject& part(AnimationPlayer& p, const char* name) {
    if (GameObject* direct = p.object().findChild(name)) return *direct;
    return *p.object().findChild("Hull")->findChild(name);
  }
  static engine::Color hullColor(AnimationPlayer& p) {
    return part(p, "Hull").getComponent<engine::SpriteRenderer>()->color;
  }

  // Declared before world_, so member destruction also ends the world before its folder.
  std::optional<testing_support::TempFolder> folder_;
  fs::path root_;
  std::unique_ptr<TestWorld> world_;
};

using Probe = std::function<std::vector<float>(AnimationPlayer&)>;

// The probes flatten what they read into floats, so one table can hold positions, colours and
// flags alike.
std::vector<float> positionOf(AnimationPlayer& p) {
  const engine::Vec3 v = p.object().localPosition();
  return {v.x, v.y, v.z};
}
std::vector<float> colorOf(AnimationPlayer& p) {
  const engine::Color c =
      p.object().findChild("Hull")->getComponent<engine::SpriteRenderer>()->color;
  return {c.r, c.g, c.b, c.a};
}
// Reads Light's own switch, the one an "active" track sets, as 1 or 0.
std::vector<float> lightOn(AnimationPlayer& p) {
  return {p.object().findChild("Hull")->findChild("Light")->activeSelf() ? 1.0f : 0.0f};
}
// The z scale is included because its keys are 1 at both ends: it must stay 1 while x grows.
std::vector<float> spinOf(AnimationPlayer& p) {
  const auto& o = p.object();
  return {o.localEulerAngles().z, o.localScale().x, o.localScale().z,
          o.findChild("Label")->getComponent<engine::TextLabel>()->color.a};
}

// One row: play `state`, advance `frames`, then compare the probe's floats with `expected`, which
// must have the same length.
struct SampleCase {
  const char* what;
  const char* state;
  int frames;  // of 1/60 s
  Probe probe;
  std::vector<float> expected;
  bool stillPlaying;
};

// Keys are joined by straight lines: at 12 frames, 0.2 s, the colour is halfway from 0.3 at 0.1 s
// to 1 at 0.3 s, so 0.65. A flag instead switches at its key: 8 frames is 0.133 s and still on, 9
// frames is 0.15 s and off. "Spin" after 75 frames is at 1.25 s, which wraps to 0.25 s: a quarter
// turn, scale 1.5, alpha 0.75.
TEST_F(AnimationTest, StatesGiveTheirKeyedValuesAtChosenTimes) {
  const SampleCase cases[] = {
      {"position halfway", "SubHit", 9, positionOf, {0, -0.15f, 0}, true},
      {"colour at a key", "SubHit", 6, colorOf, {1, 0.3f, 0.3f, 1}, true},
      {"colour between keys", "SubHit", 12, colorOf, {1, 0.65f, 0.65f, 1}, true},
      {"active before its step", "SubHit", 8, lightOn, {1}, true},
      {"active on its step", "SubHit", 9, lightOn, {0}, true},
      {"once-state holds its end", "SubHit", 30, positionOf, {0, -0.3f, 0}, false},
      {"once-state colour back to white", "SubHit", 30, colorOf, {1, 1, 1, 1}, false},
      {"loop halfway: rotation, scale, z kept, alpha", "Spin", 30, spinOf, {180, 2, 1, 0.5f}, true},
      {"loop wraps by its length", "Spin", 75, spinOf, {90, 1.5f, 1, 0.75f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    AnimationPlayer& player = makeSub();
    player.play(c.state);
    world_->frames(c.frames);
    const std::vector<float> got = c.probe(player);
    // Fatal on a mismatch, because the loop below indexes both vectors by the same count.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3) << i;
    EXPECT_EQ(player.isPlaying(), c.stillPlaying);
    EXPECT_EQ(player.currentState(), c.state);
    // State time is neither wrapped nor capped: the loop at 75 frames reads 1.25, and the finished
    // "SubHit" at 30 frames reads 0.5 despite its length of 0.3.
    EXPECT_NEAR(player.stateTime(), c.frames / 60.0, 1e-4);
  }
}

// No frame runs between the later play calls and their checks, so the starting values must be
// written by play itself. Playing the state that already runs has to restart it.
TEST_F(AnimationTest, PlayStartsFromTheBeginningAndAppliesAtOnce) {
  AnimationPlayer& player = makeSub();
  player.play("Spin");
  world_->frames(15);
  // 15 frames are 0.25 s, a quarter of the one-second turn.
  EXPECT_NEAR(player.object().localEulerAngles().z, 90, 1e-3);
  player.play("Spin");
  EXPECT_EQ(player.stateTime(), 0);
  EXPECT_NEAR(player.object().localEulerAngles().z, 0, 1e-3);
  player.play("SubHit");
  EXPECT_EQ(hullColor(player), (engine::Color{1, 1, 1, 1}));
  EXPECT_EQ(player.currentState(), "SubHit");
}

// 20 frames are about 0.33 s, just past the 0.3 s length, so the state has written its end values
// and finished.
TEST_F(AnimationTest, OnceStateLetsGoOfItsObjectsWhenDone) {
  AnimationPlayer& player = makeSub();
  player.play("SubHit");
  world_->frames(20);
  ASSERT_FALSE(player.isPlaying());
  // Game code moves the sub on afterwards; the finished state must not pull it back.
  player.object().setLocalPosition({5, 5, 0});
  world_->frames(5);
  // Exact equality is intended: a finished state must not write the position at all, not even a
  // nearby value.
  EXPECT_EQ(player.object().localPosition(), (engine::Vec3{5, 5, 0}));
  EXPECT_NEAR(player.stateTime(), 25 / 60.0, 1e-4) << "state time keeps counting";
}

// A way to hold the player and the matching way to let it go on.
struct HoldCase {
  const char* what;
  std::function<void(AnimationPlayer&)> hold, release;
};

// Both holds must freeze the state time as well as the pose. 15 frames bring the spin to 90
// degrees; had the 30 held frames counted, it would stand at 270. After release 15 more frames
// give 180, so the held time is neither caught up nor the state restarted.
TEST_F(AnimationTest, HoldsStillWhileTimeIsStoppedOrThePlayerDisabled) {
  const HoldCase cases[] = {
      {"time scale 0", [](AnimationPlayer& p) { p.mutableClock().setTimeScale(0); },
       [](AnimationPlayer& p) { p.mutableClock().setTimeScale(1); }},
      {"player disabled", [](AnimationPlayer& p) { p.setEnabled(false); },
       [](AnimationPlayer& p) { p.setEnabled(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    AnimationPlayer& player = makeSub();
    player.play("Spin");
    world_->frames(15);
    c.hold(player);
    world_->frames(30);
    EXPECT_NEAR(player.object().localEulerAngles().z, 90, 1e-3);
    EXPECT_NEAR(player.stateTime(), 0.25, 1e-4);
    c.release(player);
    world_->frames(15);
    EXPECT_NEAR(player.object().localEulerAngles().z, 180, 1e-3) << "goes on where it stopped";
  }
}

TEST_F(AnimationTest, DefaultStatePlaysOnFirstEnableEvenWhenThatComesLater) {
  AnimationPlayer& atOnce = makeSub("anim/sub.json", "Spin");
  // No frame has run yet: the default state is already current once makeSub returns.
  EXPECT_EQ(atOnce.currentState(), "Spin");
  // A mine's player stays off until the mine surfaces.
  AnimationPlayer& later = makeSub("anim/sub.json", "Spin", /*enabled=*/false);
  world_->frames(30);
  EXPECT_EQ(later.currentState(), "");
  EXPECT_FALSE(later.isPlaying());
  // Half a second has passed in the world, yet none of it may count for a player that was never
  // enabled.
  EXPECT_EQ(later.object().localEulerAngles().z, 0);
  later.setEnabled(true);
  world_->frames(15);
  EXPECT_EQ(later.currentState(), "Spin");
  EXPECT_NEAR(later.object().localEulerAngles().z, 90, 1e-3);
  // Only the first enable: switching it off and on again does not restart it.
  later.setEnabled(false);
  later.setEnabled(true);
  // No frame ran since the 15 above, so 0.25 s must still stand; a restart would read 0.
  EXPECT_NEAR(later.stateTime(), 0.25, 1e-4);
}

// A failed play is not ignored: it ends the running "Spin" and leaves no current state. The object
// keeps the pose it had, 90 degrees, instead of returning to its start.
TEST_F(AnimationTest, UnknownStateStopsAndIsReportedOnce) {
  AnimationPlayer& player = makeSub();
  player.play("Spin");
  world_->frames(15);
  CaptureStderr();
  player.play("Dive");
  // The second, identical call checks that the report is not repeated.
  player.play("Dive");
  const std::string err = GetCapturedStderr();
  EXPECT_EQ(err, "ironwake: anim/sub.json: no state \"Dive\" (played on \"Sub\")\n");
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(player.currentState(), "");
  world_->frames(15);
  EXPECT_NEAR(player.object().localEulerAngles().z, 90, 1e-3) << "a stopped player moves nothing";
}

// The overwritten file no longer has "SubHit", so a second player can only play it from the clip
// read earlier. That also shows the first read happens within makeSub, before any play call.
TEST_F(AnimationTest, EachFileIsReadOncePerScene) {
  AnimationPlayer& first = makeSub();
  write("anim/sub.json", R"({"states": {"Other": {"length": 1, "tracks": []}}})");
  AnimationPlayer& second = makeSub();
  second.play("SubHit");
  EXPECT_TRUE(second.isPlaying()) << "the second player shares the clip read for the first";
  first.play("SubHit");
  EXPECT_TRUE(first.isPlaying());
  // A new scene reads the files afresh (a scene load clears the library).
  world_->scene().clear();
  // Without this, the third player could be handed the cached clip, which has no "Other".
  world_->runtime.animations().clear();
  AnimationPlayer& third = makeSub();
  third.play("Other");
  EXPECT_TRUE(third.isPlaying());
}

// One faulty clip file and its report, without the "ironwake: " prefix and the line end that the
// test adds.
struct BadClipCase {
  const char* what;
  const char* text;  // nullptr: the file is missing
  const char* expected;
};

// Each file has one fault, and the report must point to it. Tracks and keys are counted from 0, so
// "track 1 (colour)" is the second track, after a valid one. One fault rejects the whole clip, not
// just its track.
TEST_F(AnimationTest, BadClipIsReportedOnceByFileStateTrackAndKeyAndDoesNothing) {
  const BadClipCase cases[] = {
      {"missing file", nullptr, "anim/bad.json: not found in the asset folders"},
      {"not JSON", "{\"states\": ", "anim/bad.json: not valid JSON"},
      {"no states", R"({"stats": {}})", "anim/bad.json: expected {\"states\": {NAME: STATE, ...}}"},
      {"short colour",
       R"({"states": {"SubHit": {"length": 0.3, "tracks": [{"path": "Hull", "property": "color",
           "keys": [[0, [1, 1, 1, 1]], [0.1, [1, 0.3]]]}]}}})",
       "anim/bad.json: state \"SubHit\", track 0 (color of \"Hull\"), key 1: expected [r, g, b] "
       "or [r, g, b, a], got [1,0.3]"},
      {"unknown property",
       R"({"states": {"SubHit": {"length": 0.3, "tracks": [
           {"property": "position", "keys": [[0, [0, 0, 0]]]},
           {"property": "colour", "keys": [[0, [1, 1, 1]]]}]}}})",
       "anim/bad.json: state \"SubHit\", track 1 (colour): unknown property \"colour\" "
       "(position, rotation, scale, color, alpha or active)"},
      {"key past the end",
       R"({"states": {"Sink": {"length": 0.3, "tracks": [{"property": "alpha",
           "keys": [[0, 1], [0.5, 0]]}]}}})",
       "anim/bad.json: state \"Sink\", track 0 (alpha), key 1: time 0.5 is past the state's "
       "length 0.3"},
      {"keys out of order",
       R"({"states": {"Sink": {"length": 1, "tracks": [{"property": "alpha",
           "keys": [[0.5, 1], [0.2, 0]]}]}}})",
       "anim/bad.json: state \"Sink\", track 0 (alpha), key 1: time 0.2 comes before the "
       "previous key's"},
      {"active not a flag",
       R"({"states": {"Blink": {"length": 1, "tracks": [{"path": "Hull/Light",
           "property": "active", "keys": [[0, 1]]}]}}})",
       "anim/bad.json: state \"Blink\", track 0 (active of \"Hull/Light\"), key 0: expected true "
       "or false, got 1"},
      {"loop without a length",
       R"({"states": {"Blink": {"length": 0, "loop": true, "tracks": []}}})",
       "anim/bad.json: state \"Blink\": a looping state needs a length above 0"},
      {"misspelt entry", R"({"states": {"Blink": {"length": 1, "lop": true, "tracks": []}}})",
       "anim/bad.json: state \"Blink\": unknown entry \"lop\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    // The fresh folder holds only sub.json, so skipping the write really leaves the file missing.
    if (c.text) write("anim/bad.json", c.text);
    // Capturing starts before makeSub because the default state already needs the clip when the
    // player wakes.
    CaptureStderr();
    AnimationPlayer& player = makeSub("anim/bad.json", "SubHit");
    // A second player on the same file must not bring a second report.
    makeSub("anim/bad.json", "SubHit");
    // Some rows do define "Sink" or "SubHit"; neither may play from a rejected file. Where the
    // name is absent, no additional "no state" line may appear either.
    player.play("Sink");
    world_->frames(10);
    EXPECT_EQ(GetCapturedStderr(), std::string("ironwake: ") + c.expected + "\n");
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentState(), "");
    // Exactly the origin: the failed clip has moved nothing in 10 frames.
    EXPECT_EQ(player.object().localPosition(), (engine::Vec3{}));
  }
}

// A missing target, unlike a malformed clip, costs only the track concerned. Track 0 names an
// object that does not exist; track 1 names Light, which exists but has nothing to colour. Track 2
// is sound and must still move Sub.
TEST_F(AnimationTest, TracksWithoutTheirTargetAreReportedOnceAndTheRestStillPlays) {
  write("anim/odd.json", R"({"states": {"Hit": {"length": 1, "tracks": [
      {"path": "Periscope", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 1, 0]]]},
      {"path": "Hull/Light", "property": "color", "keys": [[0, [1, 0, 0, 1]]]},
      {"property": "position", "keys": [[0, [0, 0, 0]], [1, [2, 0, 0]]]}]}}})");
  CaptureStderr();
  AnimationPlayer& player = makeSub("anim/odd.json");
  player.play("Hit");
  // Played twice, so that the comparison below also proves one report per track.
  player.play("Hit");
  world_->frames(30);
  EXPECT_EQ(GetCapturedStderr(),
            "ironwake: anim/odd.json: state \"Hit\", track 0 (position of \"Periscope\"): no such "
            "object (played on \"Sub\")\n"
            "ironwake: anim/odd.json: state \"Hit\", track 1 (color of \"Hull/Light\"): no "
            "SpriteRenderer, TextLabel or Image there (played on \"Sub\")\n");
  // 30 frames are half of the one-second state, so x is halfway from 0 to 2.
  EXPECT_NEAR(player.object().localPosition().x, 1, 1e-3);
}

// Hull is removed while "SubHit" runs, after play has begun. The tracks on Hull and Hull/Light
// lose their targets, while Sub's own dive goes on.
TEST_F(AnimationTest, AnimatedObjectThatIsRemovedIsSkipped) {
  AnimationPlayer& player = makeSub();
  player.play("SubHit");
  world_->scene().destroy(part(player, "Hull").ref());
  world_->frames(12);
  // 12 frames are 0.2 s, two thirds of the way to -0.3.
  EXPECT_NEAR(player.object().localPosition().y, -0.2f, 1e-3);
}

}  // namespace
