// Any bytes as a scenario: it parses or names the bad line; a parsed one plays a few frames
// against a small scene without crashing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const std::map<std::string, std::vector<std::string>> aliases = {
      {"fire", {"call type:Camera Camera.fire"}}};
  auto scenario = app::Scenario::parse(text, aliases, error);
  if (!scenario) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  engine::Preferences prefs;
  if (!scenario->applyPreferences(prefs, error)) return 0;
  engine::HeadlessPlatform platform;
  engine::Runtime runtime(engine::RuntimeOptions{}, platform, prefs);
  engine::GameObject& box = runtime.scene().createObject("Box");
  box.setTag("Player");
  box.addComponent("Camera");
  std::ostringstream out;
  app::ScenarioPlayer player(std::move(*scenario), out);
  runtime.addInputHandler([&player](engine::Runtime& rt) { player.step(rt); });
  for (int i = 0; i < 20 && !player.finished() && !player.quitRequested(); ++i)
    runtime.frame(1.0 / 30);
  return 0;
}
