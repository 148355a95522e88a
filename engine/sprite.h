#pragma once
// Sprites: a picture drawn at its object's world placement. Every renderer also has bounds,
// from which visibility events are raised, with a window or without one.
#include <string>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace engine {

/// A world-space rectangle in world units.
struct Rect {
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool overlaps(const Rect& o) const { return minX <= o.maxX && o.minX <= maxX && minY <= o.maxY && o.minY <= maxY; }
};

/// Base of everything the camera sees. Visibility uses worldBounds().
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
  Vec2 size{1, 1};        ///< world units, before the node's scale
  Vec2 pivot{0.5f, 0.5f}; ///< 0..1 within the picture; (0.5, 0.5) centres it on the node
  Color color;            ///< tint and alpha
  bool flipX = false;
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
};

}  // namespace engine
