#pragma once
// The fixture of every test on the game's components.
#include <gtest/gtest.h>

#include "game/CanvaScr.h"

namespace testing_support {

/// The running flag is process-wide and outlives every scene, so a test that clears it would
/// leave it cleared for the next one. Each test starts with it set, as a fresh game does.
class GameTest : public ::testing::Test {
 protected:
  GameTest() { game::CanvaScr::isRuning = true; }
};

}  // namespace testing_support
