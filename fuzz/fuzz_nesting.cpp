// Deep nesting, which random bytes seldom reach: the input says which reader gets the document,
// how deep it nests and what it nests, and the document is built from that. Every reader refuses
// what is too deep with an error, and none runs off its stack.
//   byte 0: the reader (a scene's children, a field's value, a template's children with an
//           animation, an animation alone, a save)
//   bytes 1-3: the depth, up to 2^24; byte 4: arrays or objects; the rest: the innermost value
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/animation_clip.h"
#include "engine/component.h"
#include "engine/fields.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene_data.h"

namespace {

constexpr std::size_t kMostDepth = 200000;

std::string nested(std::size_t depth, bool objects, std::string_view inner) {
  std::string text;
  text.reserve(depth * 6 + inner.size());
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? '}' : ']';
  return text;
}

// An object with `depth` generations of children below it.
std::string chain(std::size_t depth, std::string_view inner) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += R"({"name": "O", "children": [)";
  text += inner.empty() ? R"({"name": "Leaf"})" : std::string(inner);
  for (std::size_t i = 0; i < depth; ++i) text += "]}";
  return text;
}

// Refers to a template, so that the scene loads it.
class FuzzHolder : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<FuzzHolder>& c) { c.field("held", &FuzzHolder::held); }
  engine::ObjectRef held;
};
IRONWAKE_COMPONENT(FuzzHolder)

bool loadScene(const std::filesystem::path& root) {
  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::RuntimeOptions options;
  options.assetRoots = {root};
  options.scenes = {"scenes/fuzz.json"};
  engine::Runtime runtime(options, platform, prefs);
  const auto error = runtime.loadScene(0);
  return !error || !error->describe().empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  if (size < 5) return 0;
  static const fs::path root = [] {
    fs::path r = fs::temp_directory_path() / ("ironwake-fuzz-nesting-" + std::to_string(getpid()));
    fs::create_directories(r / "scenes");
    fs::create_directories(r / "templates");
    fs::create_directories(r / "anim");
    return r;
  }();
  const std::size_t depth =
      (std::size_t{data[1]} << 16 | std::size_t{data[2]} << 8 | data[3]) % kMostDepth;
  const bool objects = data[4] & 1;
  const std::string_view inner(reinterpret_cast<const char*>(data + 5), size - 5);
  const auto write = [&](const char* file, const std::string& text) {
    std::ofstream(root / file, std::ios::binary) << text;
  };
  switch (data[0] % 5) {
    case 0:
      write("scenes/fuzz.json", R"({"objects": [)" + chain(depth, inner) + "]}");
      if (!loadScene(root)) __builtin_trap();
      break;
    case 1:
      write("scenes/fuzz.json",
            R"({"objects": [{"name": "Sub", "layer": )" + nested(depth, objects, inner) + "}]}");
      if (!loadScene(root)) __builtin_trap();
      break;
    case 2:
      write("templates/deep.json", R"({"template": )" + chain(depth, inner) + "}");
      write("scenes/fuzz.json",
            R"({"objects": [{"name": "Sub", "components": [{"type": "FuzzHolder", "held": "@deep"},
          {"type": "AnimationPlayer", "clip": "anim/deep.json"}]}]})");
      write("anim/deep.json", R"({"states": {"run": {"length": 1, "tracks": )" +
                                  nested(depth, objects, inner) + "}}}");
      if (!loadScene(root)) __builtin_trap();
      break;
    case 3: {
      std::string error;
      engine::AnimationClip::parse("anim/fuzz.json", nested(depth, objects, inner), error);
      break;
    }
    default: {
      write("prefs.json",
            R"({"ironwake-prefs": 1, "values": {"k": )" + nested(depth, objects, inner) + "}}");
      std::ostringstream diagnostics;
      engine::Preferences::open(root / "prefs.json", diagnostics);
      fs::remove(root / "prefs.json.damaged-1");
      break;
    }
  }
  return 0;
}
