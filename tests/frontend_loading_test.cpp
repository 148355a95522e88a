// The loading screen as shipped (scenes/loading.json): the bar's three jumps and the move on to
// the game scene, frame by frame at 60 fps.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/object.h"
#include "engine/scene_data.h"
#include "engine/ui.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

// Writes a one-object scene into a temporary folder, then steps the runtime through the loading
// scene in fixed 1/60 s frames and compares the bar with a table of checkpoints. SetUp has to
// write that second scene before the test body runs, because the loading screen moves on to it by
// itself. The suite repeats under several seeds, since the bar's middle value is drawn at random.
class LoadingScreen : public ::testing::TestWithParam<std::uint64_t> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "scenes");
    std::ofstream(root_ / "scenes/after.json") << R"({"objects": [{"name": "Game"}]})";
  }
  testing_support::TempFolder root_;
};

TEST_P(LoadingScreen, ShowsTheBarFillsItInThreeJumpsAndLoadsTheGameAfterOnePointSixSeconds) {
  engine::RuntimeOptions options;
  options.seed = GetParam();
  // Both roots are needed: SetUp writes only after.json, so loading.json has to come from the
  // second.
  options.assetRoots = {root_, IRONWAKE_SOURCE_ASSETS};
  options.scenes = {"scenes/loading.json", "scenes/after.json"};
  testing_support::TestWorld world(options);
  auto error = world.runtime.loadScene(0);
  ASSERT_FALSE(error) << error->describe();
  engine::GameObject* bar = world.scene().findByPath("Canvas/Bar");
  ASSERT_NE(bar, nullptr);
  // The raw pointers below are good only while scene 0 lives. This reference can still be tested
  // after the switch, which is why the last checkpoint skips every read through bar and progress.
  const engine::ObjectRef barRef = bar->ref();
  auto* progress = bar->getComponent<engine::ProgressBar>();
  ASSERT_NE(progress, nullptr);
  ASSERT_TRUE(progress->fill);
  EXPECT_FALSE(bar->activeSelf());

  // State after each frame: 0.5 s is frame 30, 1.0 s frame 60, 1.5 s frame 90, 1.6 s frame 96.
  enum class Value { Zero, Random, One };
  struct Checkpoint {
    int frame;
    bool shown;
    Value value;
    int scene;
  };
  const Checkpoint timeline[] = {
      {1, false, Value::Zero, 0}, {29, false, Value::Zero, 0},  {30, true, Value::Zero, 0},
      {59, true, Value::Zero, 0}, {60, true, Value::Random, 0}, {89, true, Value::Random, 0},
      {90, true, Value::One, 0},  {95, true, Value::One, 0},    {96, false, Value::One, 1},
  };
  int frame = 0;
  // Negative until frame 60 stores the drawn value; frame 89 must then read exactly the same
  // number.
  float drawn = -1;
  for (const Checkpoint& c : timeline) {
    // frame carries over between checkpoints, so going from 30 to 59 runs 29 more frames.
    for (; frame < c.frame; ++frame) world.runtime.frame(1.0 / 60);
    SCOPED_TRACE("after frame " + std::to_string(c.frame));
    ASSERT_EQ(world.runtime.sceneIndex(), c.scene);
    if (c.scene == 1) {
      EXPECT_FALSE(barRef) << "the loading screen's objects end with it";
      EXPECT_NE(world.scene().findByPath("Game"), nullptr);
      continue;
    }
    EXPECT_EQ(bar->activeSelf(), c.shown);
    switch (c.value) {
      case Value::Zero:
        EXPECT_EQ(progress->value, 0.0f);
        break;
      case Value::Random:
        EXPECT_GE(progress->value, 0.5f);
        EXPECT_LE(progress->value, 0.8f);
        if (drawn < 0) drawn = progress->value;
        EXPECT_EQ(progress->value, drawn) << "drawn once";
        break;
      case Value::One:
        EXPECT_EQ(progress->value, 1.0f);
        break;
    }
  }
  EXPECT_FALSE(world.runtime.quitRequested());
}

INSTANTIATE_TEST_SUITE_P(Seeds, LoadingScreen, ::testing::Values(1u, 2u, 7u, 20240601u));

}  // namespace
