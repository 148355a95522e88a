/*
 * Works out where sprites and the camera's view lie in the world and how world units become screen
 * pixels. A sprite's bounds come from its corners, set out around the pivot and carried through
 * its node's world placement. The camera derives its view rectangle first and its pixel map from
 * that rectangle. Affine2 products chain such maps, the right operand acting first, so a world
 * canvas can put nodeToWorld under the camera's map. Results are computed from the components'
 * current fields on every call.
 */
#include "engine/sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/object_internal.h"
#include "engine/scene.h"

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
  // One placement for the four corners: working it out per corner was most of the cost.
  const NodeAffine toWorld = worldAffineOf(object());
  // A flip mirrors the picture about the pivot.
  const float px = flipX ? 1 - pivot.x : pivot.x, py = flipY ? 1 - pivot.y : pivot.y;
  // With size.x 4 and pivot.x 0.25 the picture spans -1 to 3; flipped, px becomes 0.75 and it
  // spans -3 to 1.
  const float x0 = -px * size.x, x1 = (1 - px) * size.x;
  const float y0 = -py * size.y, y1 = (1 - py) * size.y;
  // Starts inside out, so the first corner sets all four sides. Every corner has to be tried
  // because a rotation can make any of them the extreme one.
  Rect r{1e30f, 1e30f, -1e30f, -1e30f};
  for (Vec3 corner : {Vec3{x0, y0, 0}, Vec3{x1, y0, 0}, Vec3{x0, y1, 0}, Vec3{x1, y1, 0}}) {
    const Vec3 w = toWorld.apply(corner);
    r = {std::min(r.minX, w.x), std::min(r.minY, w.y), std::max(r.maxX, w.x),
         std::max(r.maxY, w.y)};
  }
  return r;
}

void Camera::declare(ClassBuilder<Camera>& c) {
  c.field("orthographicSize", &Camera::orthographicSize).field("background", &Camera::background);
}

Rect Camera::view(int widthPixels, int heightPixels) const {
  const Vec3 centre = object().position();
  const float aspect =
      heightPixels > 0 ? static_cast<float>(widthPixels) / static_cast<float>(heightPixels) : 1.0f;
  const float halfH = orthographicSize, halfW = orthographicSize * aspect;
  return {centre.x - halfW, centre.y - halfH, centre.x + halfW, centre.y + halfH};
}

Affine2 Camera::worldToPixels(int widthPixels, int heightPixels) const {
  const Rect v = view(widthPixels, heightPixels);
  const float ppu =
      orthographicSize > 0 ? static_cast<float>(heightPixels) / (2 * orthographicSize) : 1;
  // The negative y scale turns y-up into y-down, and the offsets send the view's top left corner
  // to pixel (0, 0). For 1280 × 720, orthographicSize 5 and a camera at the origin, ppu is 72 and
  // the world origin lands on (640, 360).
  return {ppu, 0, 0, -ppu, -v.minX * ppu, v.maxY * ppu};
}

Affine2 Affine2::operator*(const Affine2& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

Affine2 Affine2::inverse() const {
  const float det = a * d - b * c;
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

float Affine2::scale() const {
  return std::sqrt(std::fabs(a * d - b * c));
}

Affine2 Affine2::rotationScale(float degrees, Vec2 s) {
  const float r = degrees * kDegreesToRadians, cs = std::cos(r), sn = std::sin(r);
  // The scale acts along the local axes before the turn: 90 degrees with scale (2, 3) takes the x
  // axis to (0, 2) and the y axis to (-3, 0).
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, 0, 0};
}

namespace {
// Depth first, an object's own camera before its children's; an inactive object cuts off its whole
// branch.
Camera* findCameraIn(const GameObject& object) {
  if (!object.activeInHierarchy()) return nullptr;
  if (auto* camera = object.getComponent<Camera>(); camera && camera->isActiveAndEnabled())
    return camera;
  for (const GameObject* child : object.children())
    if (Camera* camera = findCameraIn(*child)) return camera;
  return nullptr;
}
}  // namespace

Camera* findCamera(const Scene& scene) {
  for (const GameObject* root : scene.roots())
    if (Camera* camera = findCameraIn(*root)) return camera;
  return nullptr;
}

Affine2 nodeToWorld(const GameObject& node) {
  // Three points through the node's own transform give the whole map, whatever the hierarchy.
  const NodeAffine toWorld = worldAffineOf(node);
  const Vec3 o = toWorld.apply({0, 0, 0});
  const Vec3 x = toWorld.apply({1, 0, 0});
  const Vec3 y = toWorld.apply({0, 1, 0});
  // Subtracting the image of the origin leaves just the turned and scaled axes; the origin itself
  // becomes the translation.
  return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

IRONWAKE_COMPONENT(SpriteRenderer)
IRONWAKE_COMPONENT(Camera)

}  // namespace engine
