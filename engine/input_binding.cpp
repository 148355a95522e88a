#include "engine/input_binding.h"

#include <cctype>
#include <vector>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

void InputBinding::declare(ClassBuilder<InputBinding>& c) {
  c.field("key", &InputBinding::key)
      .field("controllerButton", &InputBinding::controllerButton)
      .field("controllerAxis", &InputBinding::controllerAxis)
      .field("axisSign", &InputBinding::axisSign)
      .field("onPress", &InputBinding::onPress)
      .field("onRelease", &InputBinding::onRelease);
}

namespace {

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void collect(const GameObject& object, std::vector<Ref<InputBinding>>& out) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* binding = dynamic_cast<InputBinding*>(c.get());
        binding && binding->isActiveAndEnabled())
      out.emplace_back(binding);
  for (const GameObject* child : object.children()) collect(*child, out);
}

// The bindings are gathered before any is called: an operation may switch objects on or off.
std::vector<Ref<InputBinding>> liveBindings(const Scene& scene) {
  std::vector<Ref<InputBinding>> out;
  for (const GameObject* root : scene.roots()) collect(*root, out);
  return out;
}

template <class Matches>
void dispatch(Scene& scene, bool down, Matches matches) {
  for (const Ref<InputBinding>& ref : liveBindings(scene)) {
    const InputBinding* binding = ref.get();
    if (!binding || !matches(*binding)) continue;
    (down ? binding->onPress : binding->onRelease).call();
  }
}

}  // namespace

void dispatchKey(Scene& scene, std::string_view keyName, bool down) {
  dispatch(scene, down, [&](const InputBinding& b) { return sameName(b.key, keyName); });
}

void dispatchControllerButton(Scene& scene, std::string_view buttonName, bool down) {
  dispatch(scene, down,
           [&](const InputBinding& b) { return sameName(b.controllerButton, buttonName); });
}

void dispatchControllerAxis(Scene& scene, std::string_view axisName, float value) {
  constexpr float kPressAt = 0.5f, kReleaseBelow = 0.3f;
  for (const Ref<InputBinding>& ref : liveBindings(scene)) {
    InputBinding* binding = ref.get();
    if (!binding || !sameName(binding->controllerAxis, axisName)) continue;
    const float along = value * (binding->axisSign < 0 ? -1.0f : 1.0f);
    if (!binding->axisHeld_ && along >= kPressAt) {
      binding->axisHeld_ = true;
      binding->onPress.call();
    } else if (binding->axisHeld_ && along < kReleaseBelow) {
      binding->axisHeld_ = false;
      binding->onRelease.call();
    }
  }
}

IRONWAKE_COMPONENT(InputBinding)

}  // namespace engine
