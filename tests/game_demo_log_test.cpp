// The headless demo's commentary on the game as shipped, played by the autopilot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/demo_log.h"
#include "game/Autopilot.h"
#include "game/CanvaScr.h"
#include "game_scene.h"
#include "test_world.h"

namespace {

TEST(DemoLog, SaysEachEventOnALineWithTheGameTime) {
  game::CanvaScr::isRuning = true;
  testing_support::TestWorld world{testing_support::gameOptions()};
  std::ostringstream out;
  world.runtime.addInputHandler(game::Autopilot(1));
  world.runtime.addInputHandler(app::makeDemoLog(out));
  ASSERT_FALSE(world.runtime.loadScene(0));
  world.frames(60 * 200);
  const std::string log = out.str();
  // As the headless demo with seed 1 plays the first two levels.
  for (const char* line : {"     1.6 s  level 1 started, kill target 11\n", " s  boss in sight\n",
                           " s  bomb used, 2 left\n", " s  level 1 won in 1'", ": 12 sunk, crew ",
                           " of 1000 left\n", " s  level 2 started, kill target 12\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin:\n" << log;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    EXPECT_EQ(line.find(" s  "), 8u) << "the game time first: " << line;
}

}  // namespace
