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
// (the store link) must find the player's setting as it was, set or not. One window per process:
// SDL opening the display a second time in a process now and then finds it unavailable.
class WindowCompose : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowCompose, LeavesThePlayersSettingAsItWas) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "SDL's X11 video keeps a D-Bus connection that only SDL_Quit frees, which the "
                  "leak check reports: checked in the plain build";
#endif
  const std::string display = displayName();
  if (display.empty()) GTEST_SKIP() << "no X display (set DISPLAY or IRONWAKE_TEST_DISPLAY)";
  const std::optional<std::string> driver = variable("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("DISPLAY", display.c_str(), 1);
  const std::optional<std::string> players =
      *GetParam() ? std::optional<std::string>(GetParam()) : std::nullopt;
  if (players)
    setenv("XCOMPOSEFILE", players->c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
  {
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

INSTANTIATE_TEST_SUITE_P(Window, WindowCompose, ::testing::Values("", "/home/player/.XCompose"),
                         [](const ::testing::TestParamInfo<const char*>& value) {
                           return std::string(*value.param ? "Set" : "Unset");
                         });

}  // namespace
