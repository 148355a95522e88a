// Loads a scene, runs it for a number of frames through the SDL backend and writes a PNG: how
// the renderer's look is checked at phone sizes without a phone.
//
//   showcase_shot [--scene scenes/showcase.json] [--size 2400x1080] [--frames 3] [--window]
//                 [--hold SECONDS] [--lang NAME] [--activate PATH]... [--out shot.png]
//
// --window opens a real window (under Xvfb, say) and keeps drawing it for --hold seconds;
// --activate switches on an object that the scene keeps off (the pause overlay). Every material
// gets the blur size the game's scene set-up would give it for the screen height.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_data.h"
#include "engine/sdl/sdl_platform.h"
#include "engine/ui.h"

namespace {

void setBlurSizes(engine::GameObject& object, float size) {
  for (const auto& c : object.components())
    if (auto* m = dynamic_cast<engine::Material*>(c.get())) m->setFloat("_Size", size);
  for (engine::GameObject* child : object.children()) setBlurSizes(*child, size);
}

int usage() {
  std::cerr << "usage: showcase_shot [--scene PATH] [--size WxH] [--frames N] [--window] [--hold "
               "SECONDS]\n"
               "                     [--lang NAME] [--activate PATH]... [--out FILE.png]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene = "scenes/showcase.json", out = "showcase.png";
  engine::SdlPlatformOptions options;
  options.offscreen = true;
  int frames = 3;
  double holdSeconds = 0;
  std::vector<std::string> activate;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--window")
      options.offscreen = false;
    else if (arg == "--scene" && hasValue)
      scene = argv[++i];
    else if (arg == "--out" && hasValue)
      out = argv[++i];
    else if (arg == "--frames" && hasValue)
      frames = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--hold" && hasValue)
      holdSeconds = std::atof(argv[++i]);
    else if (arg == "--lang" && hasValue)
      options.language = argv[++i];
    else if (arg == "--activate" && hasValue)
      activate.emplace_back(argv[++i]);
    else if (arg == "--size" && hasValue &&
             std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) == 2)
      continue;
    else
      return usage();
  }

  auto platform = engine::SdlPlatform::create(options, std::cerr);
  if (!platform) return 1;
  engine::RuntimeOptions runtimeOptions;
  runtimeOptions.assetRoots = {IRONWAKE_SOURCE_ASSETS};
  runtimeOptions.scenes = {scene};
  engine::Preferences prefs;
  engine::Runtime runtime(runtimeOptions, *platform, prefs);
  if (auto error = runtime.loadScene(0)) {
    std::cerr << error->describe() << "\n";
    return 1;
  }
  for (const std::string& path : activate) {
    engine::GameObject* object = runtime.scene().findByPath(path);
    if (!object) {
      std::cerr << "no object " << path << " in " << scene << "\n";
      return 1;
    }
    object->setActive(true);
  }
  const float blurSize = std::min(static_cast<float>(platform->screenSize().height) / 83.6f, 20.0f);
  for (engine::GameObject* root : runtime.scene().roots()) setBlurSizes(*root, blurSize);

  const int total =
      options.offscreen ? frames : std::max(frames, static_cast<int>(holdSeconds * 60));
  for (int i = 0; i < total && !platform->shouldClose(); ++i) {
    runtime.frame(1.0 / 60);
    if (!options.offscreen) SDL_Delay(16);  // a window is watched in real time
  }
  return platform->saveScreenshot(out) ? 0 : 1;
}
