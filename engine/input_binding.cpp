/*
 * Turns a key, controller button or axis change into calls on the InputBinding components of a
 * scene. Each dispatcher gathers references first, then matches names and calls `onPress` or
 * `onRelease`. Presses go only to bindings that `reachable` returns, while releases go to any
 * binding whose held flag was set by its press, even if it has since been switched off or covered
 * by a panel. Keys, buttons and axes have separate held flags, so one does not release another.
 */
#include "engine/input_binding.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/ui_panel.h"

namespace engine {

// The strings are the field names used in scene data, so renaming one breaks the data that sets
// it. The held flags are run-time state and are not declared.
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
  // An empty name matches nothing, not even another empty one, so a binding with no key set never
  // reacts to an unnamed key.
  if (a.size() != b.size() || a.empty()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

void collect(const GameObject& object, bool liveOnly, std::vector<Ref<InputBinding>>& out) {
  // An inactive object ends the walk for its whole subtree, as nothing below it can be active in
  // the hierarchy.
  if (liveOnly && !object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (auto* binding = dynamic_cast<InputBinding*>(c.get());
        binding && (!liveOnly || binding->isActiveAndEnabled()))
      out.emplace_back(binding);
  for (const GameObject* child : object.children()) collect(*child, liveOnly, out);
}

// An object counts as inside itself, so a binding on the panel's own object stays reachable.
bool inside(const GameObject& object, const GameObject& ancestor) {
  for (const GameObject* at = &object; at; at = at->parent())
    if (at == &ancestor) return true;
  return false;
}

// The bindings a press may reach: every live one, or while a panel shows those on the top-most
// panel and inside it. Gathered before any is called: an operation may switch objects on or off.
std::vector<Ref<InputBinding>> reachable(const Scene& scene) {
  std::vector<Ref<InputBinding>> out;
  for (const GameObject* root : scene.roots()) collect(*root, true, out);
  if (const UiPanel* top = topPanel(scene, scene.runtime().platform().screenSize()))
    std::erase_if(out,
                  [&](const Ref<InputBinding>& b) { return !inside(b->object(), top->object()); });
  return out;
}

// Every binding, live or not: a release goes to whatever its press reached.
std::vector<Ref<InputBinding>> everyBinding(const Scene& scene) {
  std::vector<Ref<InputBinding>> out;
  for (const GameObject* root : scene.roots()) collect(*root, false, out);
  return out;
}

// Presses `binding` if it is still live and its target has started; says whether it was pressed.
bool press(const InputBinding& binding) {
  // Liveness is tested again because a binding called earlier in the same dispatch may have
  // switched this one off. An empty `onPress` still counts as pressed, which lets a binding with
  // only `onRelease` work.
  if (!binding.isActiveAndEnabled() || (!binding.onPress.empty() && !binding.onPress.ready()))
    return false;
  binding.onPress.call();
  return true;
}

void release(const InputBinding& binding) {
  if (binding.onRelease.ready()) binding.onRelease.call();
}

}  // namespace

void dispatchKey(Scene& scene, std::string_view keyName, bool down) {
  for (const Ref<InputBinding>& ref : down ? reachable(scene) : everyBinding(scene)) {
    InputBinding* binding = ref.get();
    // The reference is looked up anew for each entry, since an earlier call may have removed the
    // component after the list was made.
    if (!binding || !sameName(binding->key, keyName)) continue;
    if (down) {
      // If the press was refused the flag stays false, and the later release is not passed on
      // either.
      binding->keyHeld_ = press(*binding);
    } else if (binding->keyHeld_) {
      // Cleared before the call, so an operation that dispatches the same release again does not
      // run `onRelease` twice.
      binding->keyHeld_ = false;
      release(*binding);
    }
  }
}

void dispatchControllerButton(Scene& scene, std::string_view buttonName, bool down) {
  for (const Ref<InputBinding>& ref : down ? reachable(scene) : everyBinding(scene)) {
    InputBinding* binding = ref.get();
    if (!binding || !sameName(binding->controllerButton, buttonName)) continue;
    if (down) {
      binding->buttonHeld_ = press(*binding);
    } else if (binding->buttonHeld_) {
      binding->buttonHeld_ = false;
      release(*binding);
    }
  }
}

void dispatchControllerAxis(Scene& scene, std::string_view axisName, float value) {
  // The gap between the two limits stops a stick resting near one of them from pressing
  // repeatedly. With `axisSign` -1, a value of -0.6 gives 0.6 and presses, -0.4 gives 0.4 and
  // stays held, and -0.2 gives 0.2 and releases.
  constexpr float kPressAt = 0.5f, kReleaseBelow = 0.3f;
  const std::vector<Ref<InputBinding>> open = reachable(scene);
  for (const Ref<InputBinding>& ref : everyBinding(scene)) {
    InputBinding* binding = ref.get();
    if (!binding || !sameName(binding->controllerAxis, axisName)) continue;
    const float along = value * (binding->axisSign < 0 ? -1.0f : 1.0f);
    if (!binding->axisHeld_ && along >= kPressAt) {
      // A binding that is not reachable keeps its flag false, so it can still be pressed by a
      // later axis event if it has become reachable and the stick is still pushed.
      if (std::find(open.begin(), open.end(), ref) != open.end())
        binding->axisHeld_ = press(*binding);
    } else if (binding->axisHeld_ && along < kReleaseBelow) {
      binding->axisHeld_ = false;
      release(*binding);
    }
  }
}

IRONWAKE_COMPONENT(InputBinding)

}  // namespace engine
