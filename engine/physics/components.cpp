// Registration of the physics components; the physics world gives them their behaviour.
#include "engine/fields.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime.h"

namespace engine {

// Stores a BodyType as one of three lower-case words; load takes back each word that dump writes.
template <>
struct FieldTraits<BodyType> : PlainFieldTraits<BodyType> {
  static std::string kind() { return "\"dynamic\", \"kinematic\" or \"static\""; }
  static void load(const nlohmann::json& v, BodyType& out, LoadContext&) {
    // The match is exact: "Dynamic" with a capital, or a number, equals none of the words and ends
    // in the failure below.
    if (v == "dynamic")
      out = BodyType::Dynamic;
    else if (v == "kinematic")
      out = BodyType::Kinematic;
    else if (v == "static")
      out = BodyType::Static;
    else
      fields::fail("expected \"dynamic\", \"kinematic\" or \"static\", got " + fields::describe(v));
  }
  static nlohmann::json dump(BodyType v) {
    // The last word is the fallback: a value that is neither Dynamic nor Kinematic is written as
    // "static".
    return v == BodyType::Dynamic ? "dynamic" : v == BodyType::Kinematic ? "kinematic" : "static";
  }
};

void Rigidbody2D::declare(ClassBuilder<Rigidbody2D>& c) {
  c.field("bodyType", &Rigidbody2D::bodyType)
      .field("mass", &Rigidbody2D::mass)
      .field("drag", &Rigidbody2D::drag)
      .field("angularDrag", &Rigidbody2D::angularDrag)
      .field("gravityScale", &Rigidbody2D::gravityScale)
      .field("constraints", &Rigidbody2D::constraints);
}

// The physics world makes the body at its next step and takes it down at once.
void Rigidbody2D::onEnable() {
  runtime().physics().rigidbodyEnabled(*this);
}
void Rigidbody2D::onDisable() {
  runtime().physics().rigidbodyDisabled(*this);
}

void Rigidbody2D::setVelocity(Vec2 v) {
  // Nothing reaches Box2D here. The flag, not the value, marks a request as waiting, so setting a
  // velocity of zero counts too, and a later call overwrites the earlier velocity.
  velocity_ = v;
  velocityPending_ = true;
}

void Collider2D::onEnable() {
  runtime().physics().colliderEnabled(*this);
}
void Collider2D::onDisable() {
  runtime().physics().colliderDisabled(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // The walk starts at the collider's own object, so a body there wins over one on a parent; it
  // ends past the root, where parent() is null.
  for (GameObject* o = &object(); o; o = o->parent())
    if (auto* body = o->getComponent<Rigidbody2D>()) return body;
  return nullptr;
}

void BoxCollider2D::declare(ClassBuilder<BoxCollider2D>& c) {
  // Adds the base's isTrigger and offset to this class's own builder, as Collider2D is not
  // registered itself.
  declareCommon(c);
  c.field("size", &BoxCollider2D::size);
}

void CircleCollider2D::declare(ClassBuilder<CircleCollider2D>& c) {
  declareCommon(c);
  c.field("radius", &CircleCollider2D::radius);
}

void PolygonCollider2D::declare(ClassBuilder<PolygonCollider2D>& c) {
  declareCommon(c);
  c.field("points", &PolygonCollider2D::points);
}

IRONWAKE_COMPONENT(Rigidbody2D)
IRONWAKE_COMPONENT(BoxCollider2D)
IRONWAKE_COMPONENT(CircleCollider2D)
IRONWAKE_COMPONENT(PolygonCollider2D)

}  // namespace engine
