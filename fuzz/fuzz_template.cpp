// Any bytes as a template and as an included part of a scene, read with the game's components:
// the load succeeds or names what is wrong, and never crashes.
// The input is the template, a line "----", then the part (all template when there is no line).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/component.h"
#include "engine/fields.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"

// Refers to the template, so that the scene loads it.
class FuzzHolder : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<FuzzHolder>& c) {
    c.required("held", &FuzzHolder::held);
  }
  engine::ObjectRef held;
};
IRONWAKE_COMPONENT(FuzzHolder)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ironwake-fuzz-template-" + std::to_string(getpid()));
    fs::create_directories(r / "scenes");
    fs::create_directories(r / "templates");
    // The scene spawns nothing itself: it holds the part and refers to the template.
    std::ofstream(r / "scenes/fuzz.json") << R"({"objects": [{"include": "scenes/part.json"},
        {"name": "Holder", "components": [{"type": "FuzzHolder", "held": "@fuzz"}]}]})";
    return r;
  }();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line = input.find("\n----\n");
  const std::string_view templ = input.substr(0, line);
  const std::string_view part =
      line == std::string_view::npos ? R"({"objects": []})" : input.substr(line + 6);
  std::ofstream(root / "templates/fuzz.json", std::ios::binary)
      .write(templ.data(), static_cast<std::streamsize>(templ.size()));
  std::ofstream(root / "scenes/part.json", std::ios::binary)
      .write(part.data(), static_cast<std::streamsize>(part.size()));
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::RuntimeOptions options;
  options.assetRoots = {root, IRONWAKE_SOURCE_ASSETS, IRONWAKE_GENERATED_ASSETS};
  options.scenes = {"scenes/fuzz.json"};
  engine::Runtime runtime(options, platform, prefs);
  if (auto error = runtime.loadScene(0))
    if (error->describe().empty()) __builtin_trap();
  return 0;
}
