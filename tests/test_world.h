#pragma once
// A headless runtime for tests: fixed frame time, fixed seed, preferences in memory.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"

namespace testing_support {

struct TestWorld {
  explicit TestWorld(engine::RuntimeOptions options = {})
      : runtime(std::move(options), platform, prefs) {}

  /// Runs `count` frames of 1/`fps` seconds each.
  void frames(int count, double fps = 60) {
    for (int i = 0; i < count; ++i) runtime.frame(1.0 / fps);
  }
  engine::Scene& scene() { return runtime.scene(); }

  engine::HeadlessPlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime;
};

}  // namespace testing_support
