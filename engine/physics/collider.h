#pragma once
// 2D colliders: box, circle and polygon, solid or trigger, with an offset from their object.
// A collider belongs to the nearest rigid body on its object or above it; with none, it is static.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace engine {

class Rigidbody2D;

/// Base of the collider shapes. Contacts are reported to the components of its object.
/// The shape is scaled by its node's scale. Fields may change at any time; the shape follows at
/// the next step. A collider with no live body on its object or above it is static, until game
/// code moves its node: from then on it is carried along as a kinematic body.
class Collider2D : public Component {
 public:
  /// Hands the collider to the physics world, which makes its fixture at its next step.
  void onEnable() override;
  /// Takes the fixture down at once; the trigger contacts it had end (both sides are told).
  void onDisable() override;

  /// A trigger reports onTriggerEnter/onTriggerExit and pushes nothing; a solid collider reports
  /// onCollisionEnter.
  bool isTrigger = false;
  Vec2 offset{};  ///< in the object's local units

  /// The body this collider belongs to (on its object or an ancestor), or nullptr.
  Rigidbody2D* attachedRigidbody() const;

 protected:
  template <class C>
  static void declareCommon(ClassBuilder<C>& c) {
    c.field("isTrigger", &C::isTrigger).field("offset", &C::offset);
  }

 private:
  friend class PhysicsWorld;
  int physicsIndex_ = -1;  // the physics world's record of this collider while it is live
};

class BoxCollider2D : public Collider2D {
 public:
  static void declare(ClassBuilder<BoxCollider2D>& c);
  Vec2 size{1, 1};  ///< in the object's local units; a box with no area touches nothing
};

class CircleCollider2D : public Collider2D {
 public:
  static void declare(ClassBuilder<CircleCollider2D>& c);
  float radius = 0.5f;  ///< in the object's local units
};

class PolygonCollider2D : public Collider2D {
 public:
  static void declare(ClassBuilder<PolygonCollider2D>& c);
  /// Convex outline in the object's local units, 3 to 8 points; an outline with more points or
  /// with no area has no shape (it touches nothing).
  std::vector<Vec2> points;
};

}  // namespace engine
