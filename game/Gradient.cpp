#include "game/Gradient.h"

#include <algorithm>
#include <cstdint>

#include "engine/fields.h"

namespace game {

namespace {

// Blends in single precision and truncates toward zero, so that a vertex halfway up gets the
// mean of the two channels rounded down.
std::uint8_t blend(std::uint8_t bottom, std::uint8_t top, float t) {
  const float value =
      static_cast<float>(bottom) + (static_cast<float>(top) - static_cast<float>(bottom)) * t;
  return static_cast<std::uint8_t>(static_cast<int>(value));
}

}  // namespace

void Gradient::declare(engine::ClassBuilder<Gradient>& c) {
  c.field("topColor", &Gradient::topColor).field("bottomColor", &Gradient::bottomColor);
}

void Gradient::modifyMesh(std::vector<engine::UiVertex>& vertices) {
  if (!isActiveAndEnabled() || vertices.empty()) return;
  float top = vertices.front().position.y;
  float bottom = top;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    const float y = vertices[i].position.y;
    if (y > top)
      top = y;
    else if (y < bottom)
      bottom = y;
  }
  const float height = top - bottom;
  for (engine::UiVertex& v : vertices) {
    // A flat mesh has no height to spread the colours over; t = 0 everywhere gives it the bottom
    // colour instead of a division by zero.
    const float t = height > 0 ? std::clamp((v.position.y - bottom) / height, 0.0f, 1.0f) : 0.0f;
    v.color = {blend(bottomColor.r, topColor.r, t), blend(bottomColor.g, topColor.g, t),
               blend(bottomColor.b, topColor.b, t), blend(bottomColor.a, topColor.a, t)};
  }
}

IRONWAKE_COMPONENT(Gradient)

}  // namespace game
