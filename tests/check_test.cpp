/*
 * Checks that misuse of the engine is reported in words that name the object and the mistake.
 * Failed checks are turned into exceptions by a handler that is in place for the length of each
 * test, so their messages can be compared. Mistakes that only show while the game runs go to the
 * log instead, where repeating them must not add further lines.
 */
#include "engine/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/ui.h"
#include "log_capture.h"
#include "test_world.h"

namespace {
using testing_support::LogCapture;
using testing_support::TestWorld;

class Lamp : public engine::Component {
 public:
  // Both methods can be found by name, but only toggle works without an argument.
  static void declare(engine::ClassBuilder<Lamp>& c) {
    c.method("toggle", &Lamp::toggle).method("dim", &Lamp::dim);
  }
  void toggle() { on = !on; }
  void dim(float) {}
  bool on = false;
};
IRONWAKE_COMPONENT(Lamp)

class NeverRegistered : public engine::Component {};

struct CheckFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Turns failed checks into exceptions for the length of a test, so that it can look at them.
class Checks : public ::testing::Test {
 protected:
  Checks()
      : previous_(
            engine::setCheckHandler([](const char*, const char*, int, std::string_view message) {
              // Throwing leaves the call that failed, so the code behind the check does not run
              // with the bad value.
              throw CheckFailure(std::string(message));
            })) {}
  // Puts the former handler back before the world is destroyed, so a check that fails during the
  // teardown does not throw out of a destructor.
  ~Checks() override { engine::setCheckHandler(previous_); }

  // Gives the message of the first failed check, or a phrase no test expects, so a check that did
  // not fire shows up as a plain mismatch.
  std::string failureOf(const std::function<void()>& code) {
    try {
      code();
    } catch (const CheckFailure& failure) {
      return failure.what();
    }
    return "(no check failed)";
  }

  TestWorld world;
  LogCapture log;

 private:
  engine::CheckHandler previous_;
};

TEST_F(Checks, HoldInEveryBuildThatDoesNotTurnThemOff) {
  engine::GameObject& box = world.scene().createObject("Box");
  // The first number past the allowed range.
  EXPECT_EQ(failureOf([&] { box.setLayer(32); }), "Box: layers run from 0 to 31");
  EXPECT_EQ(failureOf([&] { box.setParent(&box); }),
            "Box: an object cannot become its own descendant");
}

TEST_F(Checks, RequireNamesTheObjectAndWhatIsMissing) {
  engine::GameObject& ship = world.scene().createObject("Ship");
  engine::GameObject& deck = world.scene().createObject("Deck");
  deck.setParent(&ship);
  deck.addComponent<Lamp>();
  EXPECT_EQ(&deck.require<Lamp>(), deck.getComponent<Lamp>());
  // The child of the ship has a Lamp, yet the ship itself has none: require looks at the object
  // alone.
  EXPECT_EQ(failureOf([&] { ship.require<Lamp>(); }), "\"Ship\" has no Lamp component");
  EXPECT_NE(
      failureOf([&] { engine::classInfoOf<NeverRegistered>(); }).find("used before registration"),
      std::string::npos);
}

TEST_F(Checks, ADeferredCallOfAnUndeclaredOperationIsSaidOnce) {
  engine::GameObject& post = world.scene().createObject("Post");
  Lamp& lamp = post.addComponent<Lamp>();
  for (int i = 0; i < 3; ++i) {
    world.runtime.deferred().schedule(lamp, "blink", 0.1);
    world.runtime.deferred().schedule(lamp, "dim", 0.1);  // takes an argument: cannot be deferred
  }
  world.frames(20);
  // Six calls were scheduled and a single line is left, the one for blink.
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].first, engine::LogLevel::error);
  EXPECT_EQ(log.messages[0].second,
            "Post: a deferred call needs an operation without argument, and Lamp declares no such "
            "\"blink\"");
  EXPECT_FALSE(lamp.on);
}

TEST_F(Checks, AControlWhoseComponentIsGoneIsSaidOnce) {
  engine::GameObject& post = world.scene().createObject("Post");
  Lamp& lamp = post.addComponent<Lamp>();
  // Holds a reference to the object and two names, not the component, so it can still be called
  // once the Lamp is gone.
  engine::OperationBinding binding{post.ref(), "Lamp", "toggle", std::monostate{}};
  binding.call();
  EXPECT_TRUE(lamp.on);
  world.scene().destroyComponent(engine::ComponentRef(&lamp));
  // Gives the removal a frame to take effect before the binding looks for the component again.
  world.frames(1);
  binding.call();
  binding.call();
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0].second,
            "Post: a control calls Lamp.toggle, but the Lamp component is gone");
}

}  // namespace
