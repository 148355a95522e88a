#include "engine/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"

namespace engine {

void SpriteRenderer::declare(ClassBuilder<SpriteRenderer>& c) {
  c.field("picture", &SpriteRenderer::picture)
      .field("size", &SpriteRenderer::size)
      .field("pivot", &SpriteRenderer::pivot)
      .field("color", &SpriteRenderer::color)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY)
      .field("sortingLayer", &SpriteRenderer::sortingLayer)
      .field("order", &SpriteRenderer::order);
}

Rect SpriteRenderer::worldBounds() const {
  const GameObject& node = object();
  const float x0 = -pivot.x * size.x, x1 = (1 - pivot.x) * size.x;
  const float y0 = -pivot.y * size.y, y1 = (1 - pivot.y) * size.y;
  Rect r{1e30f, 1e30f, -1e30f, -1e30f};
  for (Vec3 corner : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}}) {
    const Vec3 w = node.transformPoint(corner);
    r = {std::min(r.minX, w.x), std::min(r.minY, w.y), std::max(r.maxX, w.x), std::max(r.maxY, w.y)};
  }
  return r;
}

void Camera::declare(ClassBuilder<Camera>& c) {
  c.field("orthographicSize", &Camera::orthographicSize).field("background", &Camera::background);
}

Rect Camera::view(int widthPixels, int heightPixels) const {
  const Vec3 centre = object().position();
  const float aspect = heightPixels > 0 ? static_cast<float>(widthPixels) / static_cast<float>(heightPixels) : 1.0f;
  const float halfH = orthographicSize, halfW = orthographicSize * aspect;
  return {centre.x - halfW, centre.y - halfH, centre.x + halfW, centre.y + halfH};
}

IRONWAKE_COMPONENT(SpriteRenderer)
IRONWAKE_COMPONENT(Camera)

}  // namespace engine
