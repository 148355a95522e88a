#include "engine/ui_panel.h"

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {

void UiPanel::declare(ClassBuilder<UiPanel>& c) {
  c.field("buttons", &UiPanel::buttons)
      .field("focusMarker", &UiPanel::focusMarker)
      .method("OnSubmit", &UiPanel::OnSubmit)
      .method("OnFocusStep", &UiPanel::OnFocusStep);
}

Button* UiPanel::pressable(std::size_t index) const {
  if (index >= buttons.size()) return nullptr;
  const GameObject* object = buttons[index].get();
  if (!object || !object->activeInHierarchy()) return nullptr;
  auto* button = object->getComponent<Button>();
  return button && button->isActiveAndEnabled() && button->interactable ? button : nullptr;
}

Button* UiPanel::focusedButton() const {
  if (Button* button = pressable(focus_)) return button;
  // The focused one went away (a control that shows later, a hidden one): the next that can.
  for (std::size_t i = 1; i < buttons.size(); ++i)
    if (Button* button = pressable((focus_ + i) % buttons.size())) return button;
  return nullptr;
}

void UiPanel::focus(std::size_t index) {
  if (index >= buttons.size()) return;
  focus_ = index;
  placeMarker();
}

void UiPanel::OnFocusStep(int step) {
  const auto count = static_cast<int>(buttons.size());
  if (count == 0 || step == 0) return;
  int at = static_cast<int>(focus_);
  for (int tries = 0; tries < count; ++tries) {
    at = ((at + (step > 0 ? 1 : -1)) % count + count) % count;
    if (pressable(static_cast<std::size_t>(at))) {
      focus_ = static_cast<std::size_t>(at);
      break;
    }
  }
  placeMarker();
}

void UiPanel::OnSubmit() {
  const Button* button = focusedButton();
  if (!button) return;
  // Copies: the click may remove the panel, and with it the button.
  const OperationBinding press = button->onPress, click = button->onClick,
                         release = button->onRelease;
  press.call();
  click.call();
  release.call();
}

void UiPanel::update() {
  placeMarker();
}

void UiPanel::placeMarker() {
  GameObject* marker = focusMarker.get();
  if (!marker) return;
  const Button* button = focusedButton();
  if (!button) {
    marker->setActive(false);
    return;
  }
  if (marker->parent() != &button->object()) {
    marker->setParent(&button->object(), false);
    marker->setLocalPosition({0, 0, 0});
    // Over the button's own picture, beneath what lies on it (its label, a badge on its corner),
    // so that those read through the ring.
    marker->setAsFirstSibling();
  }
  // Touch players point at what they press: the ring is for those who steer by keys.
  marker->setActive(runtime().keysInUse());
}

UiPanel* topPanel(const Scene& scene, ScreenSize screen) {
  UiPanel* top = nullptr;
  const UiLayout layout(scene, screen);
  for (const UiNode& node : layout.nodes())
    if (auto* panel = node.object->getComponent<UiPanel>(); panel && panel->isActiveAndEnabled())
      top = panel;
  return top;
}

IRONWAKE_COMPONENT(UiPanel)

}  // namespace engine
