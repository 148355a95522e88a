#include "engine/input_router.h"

#include <cmath>
#include <vector>

#include "engine/input_binding.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {

namespace {

// A stick pushed this far is the player's hand on the controller, not a resting stick's drift.
constexpr float kStickPushed = 0.5f;
constexpr const char* kBackKey = "Escape";

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

void collectLive(const GameObject& object, std::vector<ComponentRef>& out) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components())
    if (c->isActiveAndEnabled()) out.emplace_back(c.get());
  for (const GameObject* child : object.children()) collectLive(*child, out);
}

}  // namespace

void InputRouter::route(Runtime& runtime, const InputEvent& event) {
  Scene& scene = runtime.scene();
  std::visit(Overloaded{
                 [&](const KeyEvent& e) {
                   if (e.repeat) return;
                   // Escape is also a phone's back gesture or button, a touch player's: it
                   // closes and pauses, and moves no focus that a ring would have to show.
                   if (e.down && e.key != kBackKey) runtime.setKeysInUse(true);
                   dispatchKey(scene, e.key, e.down);
                 },
                 [&](const ControllerButtonEvent& e) {
                   if (e.down) runtime.setKeysInUse(true);
                   dispatchControllerButton(scene, e.button, e.down);
                 },
                 [&](const ControllerAxisEvent& e) {
                   if (std::fabs(e.value) >= kStickPushed) runtime.setKeysInUse(true);
                   dispatchControllerAxis(scene, e.axis, e.value);
                 },
                 [&](const PointerEvent& e) {
                   if (e.kind == PointerEvent::Kind::Down) runtime.setKeysInUse(false);
                   pointers_.handle(scene, runtime.platform().screenSize(), e);
                 },
                 [&](const AppFocusEvent& e) { setAway(runtime, e.away); },
             },
             event);
}

void InputRouter::setAway(Runtime& runtime, bool away) {
  if (away == away_) return;
  away_ = away;
  // Lifts that happen while away are never seen: let go of the held controls now.
  if (away) pointers_.releaseAll();
  std::vector<ComponentRef> live;
  for (const GameObject* root : runtime.scene().roots()) collectLive(*root, live);
  for (const ComponentRef& ref : live)
    if (Component* c = ref.get(); c && c->isActiveAndEnabled()) c->onApplicationPause(away);
}

}  // namespace engine
