/*
 * Builds the subsystems of one running game and changes its scene. A load first empties the old
 * scene, then its routines, deferred calls, physics and animations, and only then reads the new
 * file, so nothing left over acts on the new objects. A load asked for during play waits as an
 * index; if it fails when applied, the error text is kept and the quit flag is set.
 */
#include "engine/runtime.h"

#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/scene_data.h"

namespace engine {

Runtime::Runtime(RuntimeOptions options, Platform& platform, Preferences& prefs)
    : options_(std::move(options)),
      platform_(platform),
      prefs_(prefs),
      assets_(options_.assetRoots, platform.files()),
      animations_(animationDiagnostics_),
      random_(options_.seed),
      routines_(clock_),
      deferred_(clock_),
      scene_(*this),
      physics_(std::make_unique<Physics>(*this)),
      visibility_(*this) {}

Runtime::~Runtime() {
  // Objects first: their components may still talk to physics while they end.
  scene_.clear();
  routines_.clear();
  deferred_.clear();
}

std::optional<LoadError> Runtime::loadScene(int index) {
  scene_.clear();
  routines_.clear();
  deferred_.clear();
  physics_->clear();
  animations_.clear();
  physicsAccumulator_ = 0;
  clock_.markSceneLoaded();
  if (index < 0 || index >= static_cast<int>(options_.scenes.size())) {
    sceneIndex_ = -1;
    return LoadError{"", "", "", "there is no scene number " + std::to_string(index)};
  }
  sceneIndex_ = index;
  return loadSceneFile(*this, options_.scenes[static_cast<std::size_t>(index)]);
}

void Runtime::applyPendingSceneLoad() {
  if (!pendingScene_) return;
  const int index = *pendingScene_;
  // Emptied before the load, so that a request made while the new scene awakes is kept.
  pendingScene_.reset();
  if (auto error = loadScene(index)) {
    fatalError_ = error->describe();
    quitRequested_ = true;
  }
}

}  // namespace engine
