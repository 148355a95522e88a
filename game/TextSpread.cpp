#include "game/TextSpread.h"

#include <algorithm>
#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"

namespace game {

namespace {
// Past this many slots on each side a number stays where it is: a crowd that large is a blast,
// and the numbers fade within a second anyway.
constexpr int kSlotsEachSide = 3;
}  // namespace

void TextSpread::declare(engine::ClassBuilder<TextSpread>& c) {
  c.field("slotWidth", &TextSpread::slotWidth).field("slotHeight", &TextSpread::slotHeight);
}

bool TextSpread::taken(float x, float y) const {
  return std::any_of(shown_.begin(), shown_.end(), [&](const Shown& s) {
    return std::abs(s.x - x) < slotWidth && std::abs(s.y - y) < slotHeight;
  });
}

void TextSpread::update() {
  std::erase_if(shown_, [](const Shown& s) { return !s.text; });
  for (engine::GameObject* text : object().children()) {
    const engine::ObjectRef ref = text->ref();
    if (std::any_of(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.text == ref; }))
      continue;
    engine::Vec3 at = text->position();
    const float startX = at.x;
    for (int step = 1; step <= 2 * kSlotsEachSide && taken(at.x, at.y); ++step) {
      const float side = step % 2 == 1 ? 1.0f : -1.0f;
      at.x = startX + side * slotWidth * static_cast<float>((step + 1) / 2);
    }
    if (taken(at.x, at.y)) at.x = startX;
    text->setPosition(at);
    shown_.push_back({ref, at.x, at.y});
  }
}

IRONWAKE_COMPONENT(TextSpread)

}  // namespace game
