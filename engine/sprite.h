#pragma once
// Sprites: a picture drawn at its object's world placement. Every renderer also has bounds,
// from which visibility events are raised, with a window or without one.
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace engine {

class Scene;

/// A 2D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty. Used for world units or canvas
/// units to screen pixels (y down).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  /// This map after `inner`: (this * inner).apply(p) == apply(inner.apply(p)).
  Affine2 operator*(const Affine2& inner) const;
  /// The map back; a singular map inverts to all zeros.
  Affine2 inverse() const;
  /// The mean length one unit takes: sqrt(|determinant|).
  float scale() const;
  static Affine2 translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  /// Rotation counter-clockwise by `degrees` (in a y-up space), then scale.
  static Affine2 rotationScale(float degrees, Vec2 scale);
};

/// A world-space rectangle in world units.
struct Rect {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool overlaps(const Rect& o) const {
    return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY;
  }
};

/// Base of everything the camera sees. Visibility uses worldBounds(). The renderer draws by
/// sortingLayer, then order, then depth (a larger z lies further back and is drawn first), then
/// creation.
class Renderer : public Component {
 public:
  /// Axis-aligned bounds of what it draws, in world units.
  virtual Rect worldBounds() const = 0;
  /// Draw order: by sortingLayer, then order, then creation.
  int sortingLayer = 0;
  int order = 0;
  /// Set by the visibility pass; true while the camera sees it.
  bool isVisible = false;
};

/// Draws an SVG picture ("art/world/ship0.svg") scaled to `size` world units at its node.
class SpriteRenderer : public Renderer {
 public:
  static void declare(ClassBuilder<SpriteRenderer>& c);
  Rect worldBounds() const override;

  std::string picture;
  Vec2 size{1, 1};         ///< world units, before the node's scale
  Vec2 pivot{0.5f, 0.5f};  ///< 0..1 within the picture; (0.5, 0.5) centres it on the node
  Color color;             ///< tint and alpha
  bool flipX = false;      ///< mirrors the picture about the pivot
  bool flipY = false;
};

/// The orthographic camera. Its view is `orthographicSize` world units from centre to top and
/// bottom, and as wide as the screen's shape makes it.
class Camera : public Component {
 public:
  static void declare(ClassBuilder<Camera>& c);
  float orthographicSize = 5;
  Color background{0, 0, 0, 1};
  /// The view in world units for a screen of `widthPixels` × `heightPixels`.
  Rect view(int widthPixels, int heightPixels) const;
  /// World units to screen pixels (origin top left, y down) for a screen of that size.
  Affine2 worldToPixels(int widthPixels, int heightPixels) const;
};

/// The camera the scene is seen through: the first live Camera in hierarchy order, or nullptr.
Camera* findCamera(const Scene& scene);

/// A node's world placement (position x/y, rotation about z, scale) as a map from its local units.
Affine2 nodeToWorld(const GameObject& node);

}  // namespace engine
