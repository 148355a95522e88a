#include "engine/pointer_router.h"

#include "engine/object.h"
#include "engine/scene.h"

namespace engine {

namespace {
void callIfReady(const OperationBinding& binding) {
  if (binding.ready()) binding.call();
}
// A control whose targets have not started yet (the first frame of a scene) is not pressed.
bool answers(const Button& button) {
  for (const OperationBinding* b : {&button.onPress, &button.onClick})
    if (!b->empty() && !b->ready()) return false;
  return true;
}
}  // namespace

void PointerRouter::release(std::size_t index) {
  const Ref<Button> button = held_[index].second;
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  if (const Button* b = button.get()) callIfReady(b->onRelease);
}

void PointerRouter::releaseAll() {
  while (!held_.empty()) release(held_.size() - 1);
}

void PointerRouter::handle(const Scene& scene, ScreenSize screen, const PointerEvent& event) {
  std::size_t index = held_.size();
  for (std::size_t i = 0; i < held_.size(); ++i)
    if (held_[i].first == event.pointer) index = i;
  const bool holding = index < held_.size();

  switch (event.kind) {
    case PointerEvent::Kind::Down: {
      if (holding) release(index);  // its lift was lost
      if (!multiTouch_ && !held_.empty()) return;
      // Laid out afresh: an earlier press this frame may have opened or closed a panel.
      Button* button = UiLayout(scene, screen).hitTest(event.pixel);
      if (!button || !answers(*button)) return;
      held_.emplace_back(event.pointer, Ref<Button>(button));
      callIfReady(button->onPress);
      callIfReady(button->onClick);
      return;
    }
    case PointerEvent::Kind::Move: {
      if (!holding) return;
      // Only the held control's own branch is laid out: a finger moves every frame.
      const Button* button = held_[index].second.get();
      std::optional<UiNode> node;
      if (button && button->isActiveAndEnabled()) node = UiLayout::place(button->object(), screen);
      if (!node || !node->contains(event.pixel)) release(index);
      return;
    }
    case PointerEvent::Kind::Up:
      if (holding) release(index);
      return;
  }
}

}  // namespace engine
