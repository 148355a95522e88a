#pragma once
// 2D physics on Box2D: bodies and colliders of the scene, stepped in fixed steps of game time.
// 1 world unit is 1 metre. Box2D does the dynamics, the contacts and the shape tests; this
// world keeps Box2D's bodies in step with the scene's nodes and tells components of contacts.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/physics/collision_matrix.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
class Runtime;
class PhysicsWorld;

/// The physics world of the running scene. Owned by the runtime; main thread only.
///
/// Bodies and fixtures are made at the next step (or query) after their components become live
/// and are taken down at once when the components are disabled or removed. Contacts found in a
/// step are told to components after the step, so contact callbacks may remove objects, add or
/// remove components and query the world.
class Physics {
 public:
  explicit Physics(Runtime& runtime);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  /// Gravity in world units per second squared; (0, -9.81) until a scene sets another.
  Vec2 gravity() const;
  void setGravity(Vec2 worldUnitsPerSecondSquared);

  /// Which layers collide. Every layer collides with every layer until a scene or game code
  /// says otherwise.
  const CollisionMatrix& collisionMatrix() const;
  /// Lets colliders on layers `a` and `b` (0 to 31) touch, or not; contacts already made
  /// between such colliders end at the next step.
  void setLayersCollide(int a, int b, bool collide);

  /// Frame loop: one fixed step of `seconds` of game time, with its contact callbacks.
  void step(float seconds);
  /// Forgets every body and puts the settings back to their defaults (scene change, after the
  /// old scene's objects have ended).
  void clear();

  /// Every live collider, solid or trigger, on any layer, whose shape overlaps the circle of
  /// `radius` world units around `center`, by an exact shape test, in the order the colliders
  /// were created. Sees the nodes where they are now. Fills `out` (cleared first). The pointers
  /// are good until the end of the frame.
  void overlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& out);
  std::vector<Collider2D*> overlapCircle(Vec2 center, float radius);

  /// The number of Box2D bodies in the world (tests and benchmarks).
  std::size_t bodyCount() const;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  // Called by the components as they become live and stop being live.
  void rigidbodyEnabled(Rigidbody2D& body);
  void rigidbodyDisabled(Rigidbody2D& body);
  void colliderEnabled(Collider2D& collider);
  void colliderDisabled(Collider2D& collider);

  std::unique_ptr<PhysicsWorld> world_;
};

}  // namespace engine
