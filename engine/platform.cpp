#include "engine/platform.h"

namespace engine {

void HeadlessPlatform::pollInput(Runtime& runtime) {
  // Taken first: an event's operation may push more, and those belong to the next frame.
  const std::vector<InputEvent> events = std::move(pending);
  pending.clear();
  for (const InputEvent& event : events) input_.route(runtime, event);
}

}  // namespace engine
