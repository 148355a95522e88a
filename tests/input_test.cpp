/*
 * Feeds made-up pointer, key, controller and application events into the engine and compares the
 * exact, ordered list of operations they set off. Controls and bindings are wired through noteOn
 * to an InputLog, which gathers operation names and pause changes in one list, so the order
 * between the two is checked as well. The first tests call the pointer router and the dispatch
 * functions directly on a TestWorld. The later ones push events into SDL's queue, where they wait
 * until runtime.frame reads them. Each test runs one frame between building its objects and
 * sending input, because operations answer only once their targets have started.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/input_binding.h"
#include "engine/object.h"
#include "engine/pointer_router.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"
#include "test_world.h"

namespace {
using engine::PointerEvent;
using engine::Vec2;
using testing_support::TestWorld;
using Kind = PointerEvent::Kind;

// Writes down every operation called on it, and application pauses.
class InputLog : public engine::Component {
 public:
  // The registered name is the string noteOn puts into its bindings, so the two must change
  // together.
  static void declare(engine::ClassBuilder<InputLog>& c) { c.method("note", &InputLog::note); }
  void note(std::string what) { entries.push_back(std::move(what)); }
  void onApplicationPause(bool paused) override {
    entries.push_back(paused ? "paused" : "resumed");
  }
  std::vector<std::string> entries;
};
IRONWAKE_COMPONENT(InputLog)

engine::OperationBinding noteOn(engine::GameObject& logObject, std::string what) {
  // The target is found by component and method name, as strings: the compiler won't catch a
  // misspelling here, only a missing log entry will. The last value is the argument note receives.
  return {logObject.ref(), "InputLog", "note", std::move(what)};
}

// A 1920 × 1080 reference canvas with two 200-unit controls: Left at the bottom left, Fire at the
// bottom right. On a 1280 × 720 screen: Left spans x 0..133, Fire 1147..1280, both y 587..720.
struct Controls {
  explicit Controls(engine::Scene& scene)
      : log(scene.createObject("Log").addComponent<InputLog>()) {
    auto& canvas = scene.createObject("Hud");
    canvas.addComponent<engine::Canvas>();
    auto& scaler = canvas.addComponent<engine::CanvasScaler>();
    scaler.referenceResolution = {1920, 1080};
    // With 1 the scale follows the height alone: 720 / 1080 = 2/3, so a 200-unit control is 200 ×
    // 2/3 = 133 pixels wide and high.
    scaler.matchWidthOrHeight = 1;
    add(scene, canvas, "left", {0, 0});
    add(scene, canvas, "fire", {1, 0});
  }
  void add(engine::Scene& scene, engine::GameObject& canvas, const std::string& name, Vec2 corner) {
    auto& node = scene.createObject(name);
    node.setParent(&canvas, false);
    auto& rect = node.addComponent<engine::UiRect>();
    // Anchors and pivot share one corner, so the control lies wholly inside the screen against it.
    // For {1, 0} the right edge is at 1280 and the left at 1280 - 133 = 1147.
    rect.anchorMin = rect.anchorMax = rect.pivot = corner;
    rect.size = {200, 200};
    auto& button = node.addComponent<engine::Button>();
    button.onPress = noteOn(log.object(), name + " press");
    button.onClick = noteOn(log.object(), name + " click");
    button.onRelease = noteOn(log.object(), name + " release");
  }
  InputLog& log;
};

// Screen pixels with y growing downwards, valid for a 1280 × 720 screen only. Both control points
// leave room for small moves: kOnLeft shifted by {5, -5} is {65, 645}, still inside Left.
constexpr Vec2 kOnLeft{60, 650}, kOnFire{1200, 650}, kNowhere{640, 300};

struct PointerCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  bool multiTouch;
  std::vector<PointerEvent> events;
  // The whole log in order: an extra entry fails the case just as a missing one does.
  std::vector<std::string> expected;
};

class PointerRouting : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerRouting, FingersPressAndReleaseTheirOwnControls) {
  TestWorld world;
  Controls controls(world.scene());
  world.frames(1);  // controls answer once their targets have started
  // One router serves the whole case, since it has to remember between events which finger holds
  // which control.
  engine::PointerRouter router;
  router.setMultiTouch(GetParam().multiTouch);
  for (const PointerEvent& e : GetParam().events) router.handle(world.scene(), {1280, 720}, e);
  EXPECT_EQ(controls.log.entries, GetParam().expected);
}

// A click is logged with the press, not on the lift: in the sliding case finger 8 never lifts, yet
// "left click" is expected. In that same case finger 7 presses Fire, releases it by moving to
// kNowhere, and gets nothing more by sliding back onto Fire and lifting there.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointerRouting,
    ::testing::Values(
        PointerCase{"HeldHelmWhileAnotherFingerTapsFire",
                    true,
                    {{Kind::Down, 1, kOnLeft},
                     {Kind::Move, 1, kOnLeft + Vec2{5, -5}},
                     {Kind::Down, 2, kOnFire},
                     {Kind::Up, 2, kOnFire},
                     {Kind::Down, 2, kOnFire},
                     {Kind::Up, 2, kOnFire},
                     {Kind::Up, 1, kOnLeft}},
                    {"left press", "left click", "fire press", "fire click", "fire release",
                     "fire press", "fire click", "fire release", "left release"}},
        PointerCase{"SlidingOffReleasesAtOnceAndTheLiftIsQuiet",
                    true,
                    {{Kind::Down, 7, kOnFire},
                     {Kind::Move, 7, kNowhere},
                     {Kind::Down, 8, kOnLeft},
                     {Kind::Move, 7, kOnFire},
                     {Kind::Up, 7, kOnFire}},
                    {"fire press", "fire click", "fire release", "left press", "left click"}},
        PointerCase{"LiftingAnywhereReleases",
                    true,
                    {{Kind::Down, 0, kOnLeft}, {Kind::Up, 0, kNowhere}},
                    {"left press", "left click", "left release"}},
        PointerCase{"MissingControlAndStrayLiftDoNothing",
                    true,
                    {{Kind::Down, 3, kNowhere}, {Kind::Up, 3, kNowhere}, {Kind::Up, 4, kOnFire}},
                    {}},
        PointerCase{"SingleTouchIgnoresASecondFinger",
                    false,
                    {{Kind::Down, 1, kOnLeft},
                     {Kind::Down, 2, kOnFire},
                     {Kind::Up, 2, kOnFire},
                     {Kind::Up, 1, kOnLeft}},
                    {"left press", "left click", "left release"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(InputBinding, KeysAndControllerInputsReachTheirOperations) {
  TestWorld world;
  auto& log = world.scene().createObject("Log").addComponent<InputLog>();
  auto& helm = world.scene().createObject("Helm");
  // All the bindings sit on the one helm object, while the log is on another, so switching the
  // helm off later silences the bindings but leaves the log in place.
  auto add = [&](auto configure, const std::string& name) {
    auto& b = helm.addComponent<engine::InputBinding>();
    configure(b);
    b.onPress = noteOn(log.object(), name + " press");
    b.onRelease = noteOn(log.object(), name + " release");
  };
  add([](engine::InputBinding& b) { b.key = "Left"; }, "left");
  add([](engine::InputBinding& b) { b.key = "A"; }, "a");
  add([](engine::InputBinding& b) { b.controllerButton = "dpleft"; }, "dpad");
  add([](engine::InputBinding& b) { b.controllerAxis = "leftx", b.axisSign = -1; }, "stick");
  world.frames(1);  // bindings answer once their targets have started

  engine::Scene& scene = world.scene();
  engine::dispatchKey(scene, "left", true);  // names match whatever their case
  engine::dispatchKey(scene, "Left", false);
  // No binding names this key, so it must add nothing to the log.
  engine::dispatchKey(scene, "Space", true);
  engine::dispatchControllerButton(scene, "dpleft", true);
  engine::dispatchControllerButton(scene, "dpleft", false);
  // Six readings must give a single press and a single release: going deeper from -0.6 to -0.9
  // doesn't press again, and 0.9 is a push the other way, which a binding with axisSign -1
  // ignores.
  for (float x : {-0.2f, -0.6f, -0.9f, -0.4f, -0.1f, 0.9f})
    engine::dispatchControllerAxis(scene, "leftx", x);
  helm.setActive(false);
  // This would log "a press" if the inactive helm still answered; the expected list has no such
  // entry.
  engine::dispatchKey(scene, "A", true);
  EXPECT_EQ(log.entries,
            (std::vector<std::string>{"left press", "left release", "dpad press", "dpad release",
                                      "stick press", "stick release"}));
}

// The SDL side: events pushed into SDL's queue reach the same controls through an offscreen
// platform, and the app going to the background pauses every live component.
TEST(SdlPlatformInput, PushedFingersPressControlsAndBackgroundingPauses) {
  std::ostringstream diagnostics;
  engine::SdlPlatformOptions options;
  options.offscreen = true;
  options.language = "ChineseTraditional";
  auto platform = engine::SdlPlatform::create(options, diagnostics);
  ASSERT_TRUE(platform) << diagnostics.str();
  EXPECT_EQ(platform->systemLanguage(), "ChineseTraditional");
  engine::Preferences prefs;
  engine::Runtime runtime({}, *platform, prefs);
  Controls controls(runtime.scene());
  runtime.frame(1.0 / 60);
  // Drops whatever the first frame logged, so that the comparison begins with the fingers.
  controls.log.entries.clear();

  auto finger = [](Uint32 type, SDL_FingerID id, Vec2 pixel) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // SDL gives finger positions as fractions of the window, so pixels are divided by the screen
    // size the constants assume: x 60 becomes 60 / 1280 = 0.047.
    e.tfinger.x = pixel.x / 1280;
    e.tfinger.y = pixel.y / 720;
    SDL_PushEvent(&e);
  };
  auto push = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_PushEvent(&e);
  };
  // Finger 10 is never lifted in this test, so the "left release" in the expected list can come
  // only from the move to the background.
  finger(SDL_FINGERDOWN, 10, kOnLeft);
  finger(SDL_FINGERDOWN, 11, kOnFire);
  finger(SDL_FINGERUP, 11, kOnFire);
  runtime.frame(1.0 / 60);
  push(SDL_APP_WILLENTERBACKGROUND);  // the held helm lets go before the pause
  runtime.frame(1.0 / 60);
  EXPECT_TRUE(platform->paused());
  push(SDL_APP_DIDENTERFOREGROUND);
  runtime.frame(1.0 / 60);
  EXPECT_FALSE(platform->paused());
  EXPECT_EQ(controls.log.entries,
            (std::vector<std::string>{"left press", "left click", "fire press", "fire click",
                                      "fire release", "left release", "paused", "resumed"}));
  EXPECT_FALSE(platform->shouldClose());
  // The request shows only after the next frame has read the queue.
  push(SDL_QUIT);
  runtime.frame(1.0 / 60);
  EXPECT_TRUE(platform->shouldClose());
}

// Keys through the window's own events: repeats are dropped, and the Android back button is the
// game's Escape.
TEST(SdlPlatformInput, KeysReachTheirBindingsAndBackIsEscape) {
  std::ostringstream diagnostics;
  engine::SdlPlatformOptions options;
  options.offscreen = true;
  auto platform = engine::SdlPlatform::create(options, diagnostics);
  ASSERT_TRUE(platform) << diagnostics.str();
  engine::Preferences prefs;
  engine::Runtime runtime({}, *platform, prefs);
  auto& log = runtime.scene().createObject("Log").addComponent<InputLog>();
  auto& escape = log.object().addComponent<engine::InputBinding>();
  escape.key = "Escape";
  escape.onPress = noteOn(log.object(), "escape press");
  escape.onRelease = noteOn(log.object(), "escape release");
  // The log isn't cleared after this frame, so the final comparison also proves that starting up
  // logs nothing.
  runtime.frame(1.0 / 60);

  auto key = [](Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
  };
  key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  // Marked as a repeat while the key is still down: the expected list has one press for this and
  // the event before it.
  key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
  key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
  key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, false);
  key(SDL_KEYUP, SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, false);
  // All five events are read in this one frame, and both press and release pairs must still come
  // through in order.
  runtime.frame(1.0 / 60);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"escape press", "escape release", "escape press",
                                                   "escape release"}));
}

// A browser tab sent to the background shows up as a hidden window: the same pause as a focus
// loss, lifted when the focus comes back.
TEST(SdlPlatformInput, AHiddenWindowPausesUntilTheFocusReturns) {
  std::ostringstream diagnostics;
  engine::SdlPlatformOptions options;
  options.offscreen = true;
  auto platform = engine::SdlPlatform::create(options, diagnostics);
  ASSERT_TRUE(platform) << diagnostics.str();
  engine::Preferences prefs;
  engine::Runtime runtime({}, *platform, prefs);
  Controls controls(runtime.scene());
  runtime.frame(1.0 / 60);
  controls.log.entries.clear();

  auto window = [](Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  };
  // Sent without a focus loss, so hiding alone has to bring the pause.
  window(SDL_WINDOWEVENT_HIDDEN);
  runtime.frame(1.0 / 60);
  EXPECT_TRUE(platform->paused());
  window(SDL_WINDOWEVENT_SHOWN);
  // Two events arrive in the same frame, but "resumed" must be logged only once.
  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  runtime.frame(1.0 / 60);
  EXPECT_FALSE(platform->paused());
  EXPECT_EQ(controls.log.entries, (std::vector<std::string>{"paused", "resumed"}));
}

}  // namespace
