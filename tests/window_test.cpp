// A window on an X display (IRONWAKE_TEST_DISPLAY, else DISPLAY; scripts/test starts an Xvfb):
// what opening one leaves behind. Without a display the tests skip and say so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include "engine/sdl/sdl_platform.h"

namespace {

std::string displayName() {
  for (const char* name : {"IRONWAKE_TEST_DISPLAY", "DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// The window opens without the locale's compose table, but a browser the game opens later
// (the store link) must find the player's setting as it was, set or not.
TEST(Window, LeavesThePlayersComposeSettingAsItWas) {
  const std::string display = displayName();
  if (display.empty()) GTEST_SKIP() << "no X display (set DISPLAY or IRONWAKE_TEST_DISPLAY)";
  const std::optional<std::string> driver = variable("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", display.c_str(), 1);
  for (const std::optional<std::string>& players :
       {std::optional<std::string>(), std::optional<std::string>("/home/player/.XCompose")}) {
    SCOPED_TRACE(players.value_or("unset"));
    if (players)
      setenv("XCOMPOSEFILE", players->c_str(), 1);
    else
      unsetenv("XCOMPOSEFILE");
    engine::SdlPlatformOptions options;
    options.width = 320;
    options.height = 180;
    std::ostringstream diagnostics;
    auto window = engine::SdlPlatform::create(options, diagnostics);
    ASSERT_TRUE(window) << diagnostics.str();
    EXPECT_EQ(variable("XCOMPOSEFILE"), players);
  }
  unsetenv("XCOMPOSEFILE");
  if (driver)
    setenv("SDL_VIDEODRIVER", driver->c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
