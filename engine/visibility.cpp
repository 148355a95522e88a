#include "engine/visibility.h"

#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/sprite.h"

namespace engine {

Visibility::Kind Visibility::kindOf(const Component& component) {
  const auto [at, isNew] = kinds_.try_emplace(&component.classInfo(), Kind::Other);
  if (isNew)
    at->second = dynamic_cast<const Renderer*>(&component) ? Kind::Renderer
                 : dynamic_cast<const Camera*>(&component) ? Kind::Camera
                                                           : Kind::Other;
  return at->second;
}

void Visibility::collect(GameObject& node) {
  if (!node.activeInHierarchy()) return;
  for (const auto& component : node.components()) {
    if (!component->isActiveAndEnabled()) continue;
    const Kind kind = kindOf(*component);
    if (kind == Kind::Renderer)
      renderers_.push_back(static_cast<Renderer*>(component.get()));
    else if (kind == Kind::Camera && !camera_)
      camera_ = static_cast<const Camera*>(component.get());
  }
  for (GameObject* child : node.children()) collect(*child);
}

void Visibility::update() {
  // Gather first and tell afterwards: the callbacks may change the very hierarchy being walked.
  // Until the hierarchy changes, the renderers and the camera gathered last stay the live ones.
  const bool gathered = stale_;
  if (stale_) {
    stale_ = false;
    renderers_.clear();
    camera_ = nullptr;
    for (GameObject* root : runtime_.scene().roots()) collect(*root);
  }
  if (!screen_ || runtime_.clock().timeScale() > 0) screen_ = runtime_.platform().screenSize();
  Rect view;
  if (camera_) view = camera_->view(screen_->width, screen_->height);

  changes_.clear();
  nowVisible_.clear();
  for (Renderer* renderer : renderers_) {
    const bool seen = camera_ && renderer->worldBounds().overlaps(view);
    if (seen != renderer->isVisible) {
      renderer->isVisible = seen;
      changes_.push_back({renderer->object().ref(), seen});
    }
    if (seen) nowVisible_.push_back({ComponentRef(renderer), renderer->object().ref()});
  }
  // Those seen last time and not live now were not visited above. Without a change to the
  // hierarchy every one of them is still live.
  if (gathered) {
    for (const Seen& seen : visible_) {
      auto* renderer = static_cast<Renderer*>(seen.renderer.get());
      if (renderer && renderer->isActiveAndEnabled()) continue;
      if (renderer) renderer->isVisible = false;
      if (GameObject* object = seen.object.get(); object && object->activeInHierarchy())
        changes_.push_back({seen.object, false});
    }
  }
  visible_.swap(nowVisible_);

  for (const Change& change : changes_) {
    GameObject* object = change.object.get();
    if (!object) continue;
    for (std::size_t i = 0; i < object->components().size() && object->activeInHierarchy(); ++i) {
      Component& c = *object->components()[i];
      if (change.visible)
        c.onBecameVisible();
      else
        c.onBecameInvisible();
    }
  }
}

}  // namespace engine
