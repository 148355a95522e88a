/*
 * Switches components on and off with their lifecycle callbacks, and passes the conveniences for
 * game code on to the scene and the runtime. Both are reached through the owning object, so those
 * calls need object_ to be set; setEnabled tests for it. The handles at the end look their target
 * up at every get(), which is why callers must expect nullptr.
 */
#include "engine/component.h"

#include <string>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {

// Stops at the first empty entry, counting from 0: with entries 1 and 3 empty it reports "entry 1
// is empty". An empty list is no problem.
std::optional<DataProblem> emptyEntryIn(std::string_view field,
                                        const std::vector<ObjectRef>& refs) {
  for (std::size_t i = 0; i < refs.size(); ++i)
    if (!refs[i])
      return DataProblem{std::string(field), "entry " + std::to_string(i) + " is empty"};
  return std::nullopt;
}

Component::~Component() = default;

Runtime& Component::runtime() const {
  return object_->scene().runtime();
}

std::string_view Component::typeName() const {
  return classInfo_->name;
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is kept even when there is no object or it is inactive; no callback runs then and
  // live_ stays as it was.
  if (!object_ || !object_->activeInHierarchy()) return;
  if (enabled && !live_) {
    if (!awoken_) {
      // Set before the call, so awake isn't run a second time if it leads back into this method.
      awoken_ = true;
      awake();
    }
    // live_ changes before the callbacks on both paths: onEnable already sees isActiveAndEnabled()
    // true, and onDisable sees it false.
    live_ = true;
    object_->scene().componentBecameLive(*this);
    onEnable();
  } else if (!enabled && live_) {
    live_ = false;
    object_->scene().runtime().visibility().hierarchyChanged();
    onDisable();
  }
}

const GameClock& Component::clock() const {
  return runtime().clock();
}
GameClock& Component::mutableClock() const {
  return runtime().clock();
}
Random& Component::random() const {
  return runtime().random();
}
Preferences& Component::prefs() const {
  return runtime().prefs();
}

void Component::startRoutine(Routine routine) {
  // A routine asked of a component on an inactive object never runs, as the object could not
  // keep it alive.
  if (!object_->activeInHierarchy()) return;
  runtime().routines().start(*this, std::move(routine));
}

void Component::invoke(std::string_view name, float delaySeconds) {
  runtime().deferred().schedule(*this, name, delaySeconds);
}

void Component::invokeRepeating(std::string_view name, float firstDelaySeconds,
                                float periodSeconds) {
  runtime().deferred().schedule(*this, name, firstDelaySeconds, periodSeconds);
}

void Component::cancelInvoke(std::string_view name) {
  runtime().deferred().cancel(*this, name);
}

bool Component::isInvoking(std::string_view name) const {
  return runtime().deferred().pending(*this, name);
}

GameObject* Component::spawn(ObjectRef original, Vec3 position, Vec3 eulerDegrees) {
  GameObject* source = original.get();
  // A handle that is empty or whose object is gone spawns nothing, so callers have to test the
  // result.
  if (!source) return nullptr;
  return &object_->scene().instantiate(*source, position, eulerDegrees);
}

void Component::destroy(ObjectRef target, float delaySeconds, TimeBase base) {
  object_->scene().destroy(target, delaySeconds, base);
}

void Component::destroyComponent(ComponentRef target, float delaySeconds) {
  object_->scene().destroyComponent(target, delaySeconds);
}

GameObject* Component::findWithTag(std::string_view tag) const {
  return object_->scene().findWithTag(tag);
}

// A null component gives an empty object handle and serial 0 instead of being dereferenced.
ComponentRef::ComponentRef(const Component* component)
    : object_(component ? component->object().ref() : ObjectRef()),
      serial_(component ? component->serial() : 0) {}

// Resolves in two steps, first the object and then the component on it by serial, and gives
// nullptr if the object no longer resolves.
Component* ComponentRef::get() const {
  GameObject* object = object_.get();
  return object ? object->findComponent(serial_) : nullptr;
}

GameObject* ObjectRef::get() const {
  return scene_ ? scene_->resolve(index_, generation_) : nullptr;
}

}  // namespace engine
