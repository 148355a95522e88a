#pragma once
// 2D rigid bodies: what physics moves. The physics world reads these fields before every step,
// so game code changes them directly (gravityScale, constraints) at any time.
#include <cstdint>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/registry.h"

namespace engine {

enum class BodyType : std::uint8_t { Dynamic, Kinematic, Static };

/// Locks on a body's motion; combine with |. FreezeAll holds it in place and unturned.
namespace constraints {
inline constexpr int None = 0;
inline constexpr int FreezePositionX = 1;
inline constexpr int FreezePositionY = 2;
inline constexpr int FreezeRotation = 4;
inline constexpr int FreezePosition = FreezePositionX | FreezePositionY;
inline constexpr int FreezeAll = FreezePosition | FreezeRotation;
}  // namespace constraints

/// A body on its object. Dynamic bodies fall under gravity and move their object's node; nodes
/// moved by components carry kinematic (and dynamic) bodies with them before the next step.
/// The colliders on its object and on the objects below it (down to the next body) belong to it.
/// It may be added and removed at run time: the colliders move onto it at the next step, and back
/// to a static body of their own when it goes.
class Rigidbody2D : public Component {
 public:
  static void declare(ClassBuilder<Rigidbody2D>& c);
  /// Hands the body to the physics world, which makes it at its next step.
  void onEnable() override;
  /// Takes the body out of the physics world at once; its colliders stay.
  void onDisable() override;

  BodyType bodyType = BodyType::Dynamic;
  float mass = 1;             ///< kilograms, spread over the colliders by their areas
  float drag = 0;             ///< linear damping, 1/s
  float angularDrag = 0.05f;  ///< angular damping, 1/s
  float gravityScale = 1;     ///< multiplies the world's gravity
  /// constraints:: bits. A frozen position axis keeps its coordinate and has no speed along it.
  int constraints = constraints::None;

  /// Velocity in world units per second, as of the last step (set: takes effect at the next
  /// step).
  Vec2 velocity() const { return velocity_; }
  void setVelocity(Vec2 v);

 private:
  friend class PhysicsWorld;
  Vec2 velocity_{};
  bool velocityPending_ = false;
  int physicsIndex_ = -1;  // the physics world's record of this body while it is live
};

}  // namespace engine
