// The floating message as shipped (templates/Msg.json): texts, colours, its end and removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/animation.h"
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "game/msgText.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

// Holds a template reference, so that a test scene can load the shipped template.
class MsgSlot : public engine::Component {
 public:
  // Ties the scene key "original" to the member; the "@Msg" that SetUp writes under that key
  // arrives here as the reference to copy from.
  static void declare(engine::ClassBuilder<MsgSlot>& c) { c.field("original", &MsgSlot::original); }
  engine::ObjectRef original;
};
IRONWAKE_COMPONENT(MsgSlot)

class FloatingMessage : public ::testing::Test {
 protected:
  // Loads a scene whose only object refers to the template, then spawns a copy for the tests to
  // act on. A fatal assertion in here keeps the test body from running, so the tests use message_
  // without a null check.
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    std::ofstream(root_ / "scenes/msg.json")
        << R"({"objects": [{"name": "Slot", "components": [{"type": "MsgSlot", "original": "@Msg"}]}]})";
    engine::RuntimeOptions options;
    options.assetRoots = {root_, IRONWAKE_SOURCE_ASSETS};
    options.scenes = {"scenes/msg.json"};
    world_ = std::make_unique<testing_support::TestWorld>(options);
    auto error = world_->runtime.loadScene(0);
    ASSERT_FALSE(error) << error->describe();
    const engine::GameObject* original =
        world_->scene().findByPath("Slot")->getComponent<MsgSlot>()->original.get();
    ASSERT_NE(original, nullptr);
    message_ = &world_->scene().instantiate(*original, {0, 0, 0}, {0, 0, 0});
  }
  // Ends the world while its temporary asset folder still exists. message_ dangles from here on.
  void TearDown() override { world_.reset(); }

  testing_support::TempFolder root_;
  std::unique_ptr<testing_support::TestWorld> world_;
  engine::GameObject* message_ = nullptr;
};

TEST_F(FloatingMessage, ShowsTheTextOnBothCopiesAndColoursOnlyTheFront) {
  auto* msg = message_->getComponent<game::msgText>();
  ASSERT_NE(msg, nullptr);
  // Read from the copy rather than written as a constant, so the check holds whatever colour the
  // template gives the back text.
  const engine::Color backBefore = msg->backText->color;
  const engine::Color red{1, 0.25f, 0, 1};
  msg->msg("+12", red);
  EXPECT_EQ(msg->showText->text, "+12");
  EXPECT_EQ(msg->backText->text, "+12");
  EXPECT_EQ(msg->showText->color, red);
  EXPECT_EQ(msg->backText->color, backBefore);
  // Without this, one label referenced twice would satisfy both text checks above.
  EXPECT_NE(msg->backText.get(), msg->showText.get());
}

// The six frames before the call separate a delay counted from msg from one counted from the
// spawn: the latter would start the ending at frame 114 and fail the checkpoint at 119.
TEST_F(FloatingMessage, PlaysItsEndAfterTwoSecondsAndIsGoneAfterThree) {
  world_->frames(6);  // the message was called some time after it was spawned
  const double calledAt = world_->runtime.clock().timeExact();
  message_->getComponent<game::msgText>()->msg("Hello", {1, 1, 1, 1});
  const engine::ObjectRef ref = message_->ref();
  auto* player = message_->getComponent<engine::AnimationPlayer>();
  ASSERT_NE(player, nullptr);

  // Checkpoints in frames after the call (60 fps): 2 s is frame 120, 3 s frame 180.
  struct Checkpoint {
    int frame;
    bool ending;
    bool present;
  };
  const Checkpoint timeline[] = {{1, false, true},
                                 {119, false, true},
                                 {120, true, true},
                                 {179, true, true},
                                 {180, false, false}};
  int frame = 0;
  for (const Checkpoint& c : timeline) {
    // Runs only the frames still missing, so 119 to 120 is a single step and pins the change to
    // that frame.
    for (; frame < c.frame; ++frame) world_->runtime.frame(1.0 / 60);
    SCOPED_TRACE("frame " + std::to_string(c.frame) + " after msg, " +
                 std::to_string(world_->runtime.clock().timeExact() - calledAt) + " s");
    // Has to stop the test on a mismatch: player belongs to the message, so it may be read only
    // while ref still holds. At frame 180 both are gone.
    ASSERT_EQ(static_cast<bool>(ref), c.present);
    if (c.present) {
      EXPECT_EQ(player->currentState() == "msgEnd", c.ending);
    }
  }
}

}  // namespace
