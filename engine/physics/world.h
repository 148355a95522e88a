#pragma once
// Inside the physics world: the records that tie Box2D's bodies and fixtures to the scene's
// components, and the contact bookkeeping. Only the physics sources include this.
//
//   physics.cpp          records: made when components become live, taken down when not
//   bodies.cpp           body fields and placements, node to body before a step and back after
//   shapes.cpp           fixture shapes from collider fields and node scales
//   contacts.cpp         Box2D's contact callbacks, the kinematic pass, interrupted contacts,
//                        delivery
//   kinematic_pairs.h    the pairs Box2D does not make (kinematic and static bodies)
//   dynamic_triggers.h   the contacts of triggers on dynamic bodies, kept out of Box2D's pairs
#include <box2d/box2d.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/check.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/contact_pair.h"
#include "engine/physics/dynamic_triggers.h"
#include "engine/physics/kinematic_pairs.h"
#include "engine/physics/rigidbody.h"
#include "engine/ref.h"

namespace engine {

class Collider2D;
class GameObject;

// What a Box2D body's user data holds: its record index (a fixture's holds its collider, see
// colliderOf). Box2D 2.4 reads user data only through non-const objects.
inline std::size_t recordIndexOf(const b2Body& body) {
  return const_cast<b2Body&>(body).GetUserData().pointer;
}

/// The component as a collider or a rigid body, or null. By its registered class rather than a
/// dynamic_cast: the records' walks look at every component of the nodes they pass.
template <class C>
auto* asCollider(C& component) {
  using Result = std::conditional_t<std::is_const_v<C>, const Collider2D, Collider2D>;
  const ClassInfo* info = &component.classInfo();
  const bool collider = info == &classInfoOf<BoxCollider2D>() ||
                        info == &classInfoOf<CircleCollider2D>() ||
                        info == &classInfoOf<PolygonCollider2D>();
  return collider ? static_cast<Result*>(&component) : nullptr;
}
template <class C>
auto* asRigidbody(C& component) {
  using Result = std::conditional_t<std::is_const_v<C>, const Rigidbody2D, Rigidbody2D>;
  return &component.classInfo() == &classInfoOf<Rigidbody2D>() ? static_cast<Result*>(&component)
                                                               : nullptr;
}

/// A node's placement as Box2D sees it: world x and y, and the turn about z in degrees.
struct Placement {
  float x = 0, y = 0, degrees = 0;
  friend bool operator==(const Placement&, const Placement&) = default;
};
/// placementOf and placeNode for a node with a parent: through the placements above it.
Placement nestedPlacementOf(const GameObject& node);
void placeNestedNode(GameObject& node, float x, float y, float degrees);

// Top-level nodes, most of those physics moves, are read and written in line and without the
// trigonometry of a walk up the hierarchy: every step reads and writes hundreds of them.
inline Placement placementOf(const GameObject& node) {
  if (node.parent()) return nestedPlacementOf(node);
  const Vec3 p = node.localPosition();
  return {p.x, p.y, node.localEulerAngles().z};
}
/// Moves `node` to world x, y and turn `degrees`, keeping its depth and its x and y angles.
inline void placeNode(GameObject& node, float x, float y, float degrees) {
  if (node.parent()) {
    placeNestedNode(node, x, y, degrees);
    return;
  }
  const Vec3 angles = node.localEulerAngles();
  node.setLocalPosition({x, y, node.localPosition().z});
  node.setLocalEulerAngles({angles.x, angles.y, degrees});
}

enum class ShapeKind : std::uint8_t { None, Box, Circle, Polygon };
ShapeKind shapeKindOf(const Collider2D& collider);

/// What a fixture was built from. A difference rebuilds the fixture.
struct ShapeSource {
  bool isTrigger = false;
  Vec2 offset;
  Vec2 size;
  float radius = 0;
  std::vector<Vec2> points;
  Vec3 scale;
  const GameObject* parent = nullptr;
  Placement relative;  // the collider's node seen from its body's node
};

/// A Box2D body and what it follows: a Rigidbody2D, or the colliders of one object that has no
/// body on it or above it.
struct BodyRecord {
  b2Body* body = nullptr;            // null until made at the next step
  GameObject* object = nullptr;      // the node the body follows
  Rigidbody2D* rigidbody = nullptr;  // null for the body of colliders without one
  Placement placement;               // the node's placement as last seen or written
  // The Rigidbody2D fields as last handed to Box2D.
  BodyType type = BodyType::Static;
  float mass = 0, drag = 0, angularDrag = 0, gravityScale = 0;
  int constraints = 0;
  b2Vec2 held{0, 0};  // the coordinates frozen axes keep through a step
  bool massStale = true;
  bool moved = false;  // a kinematic or static body placed anew since the last kinematic pass
  // The disabled body that holds the triggers riding on this dynamic body, once it has had one.
  b2Body* triggerBody = nullptr;
};

struct ColliderRecord {
  Collider2D* collider = nullptr;
  ShapeKind kind = ShapeKind::None;
  bool attached = false;                 // false: waits for its fixture at the next step
  b2Fixture* fixture = nullptr;          // null while unattached, or when the shape has no area
  const GameObject* bodyNode = nullptr;  // the node of the fixture's body, while it has one
  ShapeSource source;
  int layer = 0;
  int kinematicProxy = -1;  // in the kinematic pass while on a kinematic or static body
  int triggerMember = -1;   // in the dynamic triggers' pass while a trigger of a dynamic body
  int interrupted = 0;      // how many of the interrupted contacts name it
  std::uint32_t built = 0;  // when its fixture was made, counted in fixtures: Box2D's order
};

/// A contact that began or ended, waiting to be told. `partyA` and `partyB` are the objects
/// carrying the bodies (or the colliders' own objects when the colliders have no rigid body),
/// which a collision names; a trigger contact leaves them empty.
struct ContactEvent {
  ContactPair pair;
  ObjectRef partyA, partyB;
  bool begin = false;
};
inline ContactEvent endOf(const ContactPair& pair) {
  return {pair, {}, {}, false};
}

/// The Box2D world and everything the physics world keeps beside it: the records that tie
/// Box2D's bodies and fixtures to the components, the kinematic pass and the contacts waiting
/// to be told. Behind Physics, which forwards to it; main thread only.
class PhysicsWorld final : b2ContactListener, b2ContactFilter {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// What Physics offers, as it says there.
  Vec2 gravity() const;
  void setGravity(Vec2 worldUnitsPerSecondSquared);
  const CollisionMatrix& collisionMatrix() const { return matrix_; }
  void setLayersCollide(int a, int b, bool collide);
  void step(float seconds);
  void overlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& out);
  std::size_t bodyCount() const;

  /// The components as they become live and stop being live.
  void addBody(Rigidbody2D& rigidbody);
  void removeBody(Rigidbody2D& rigidbody);
  void addCollider(Collider2D& collider);
  void removeCollider(Collider2D& collider);

 private:
  // --- Records (physics.cpp) --------------------------------------------------------------
  /// Makes the Box2D side of every record still waiting for it.
  void attachPending();
  /// The record of the live body nearest above `node` (its own first), or -1.
  int nearestBody(const GameObject& node) const;
  /// The body record of `node`'s own colliders, made when it has none yet.
  int colliderBodyFor(GameObject& node);
  void attach(ColliderRecord& record);
  /// Takes a collider's fixture down; it is made again at the next step while the collider
  /// lives. `rebuild`: its contacts are interrupted, not ended (see interrupted_).
  void detach(ColliderRecord& record, bool rebuild);
  void eraseBodyRecord(int index);
  BodyRecord& ownerOf(const b2Fixture& fixture) {
    return bodies_[recordIndexOf(*fixture.GetBody())];
  }
  ColliderRecord& recordOf(const Collider2D& collider) {
    IRONWAKE_CHECK_MSG(collider.physicsIndex_ >= 0, "a collider with a fixture has a record");
    return colliders_[static_cast<std::size_t>(collider.physicsIndex_)];
  }

  // --- Bodies (bodies.cpp) ---------------------------------------------------------------
  void createBody(BodyRecord& record, int index);
  /// The body that holds the triggers riding on `record`'s dynamic body, made when first asked.
  b2Body& triggerBodyOf(BodyRecord& record);
  /// Takes `record`'s body down with the body of its triggers.
  void destroyBodies(BodyRecord& record);
  /// Moves every body whose node game code moved since the last step to its node.
  void followNodes();
  /// Hands changed Rigidbody2D fields to Box2D and readies the frozen axes.
  void applyBodyFields();
  /// Gives Box2D's broad phase the kinematic and static bodies it can pair and keeps the others
  /// out of it.
  void admitToBroadPhase(float seconds);
  /// Writes the placements of the bodies Box2D moved back to their nodes.
  void writeBackToNodes();
  void changeType(BodyRecord& record, b2BodyType type);
  /// After a body turned dynamic or stopped being dynamic: its triggers move onto the body of
  /// triggers or back, their contacts carried over.
  void rehomeTriggers(BodyRecord& record);
  void applyMass(BodyRecord& record);
  b2MassData massWithTriggers(BodyRecord& record);

  // --- Shapes (shapes.cpp) ---------------------------------------------------------------
  /// Rebuilds fixtures whose collider fields or node scale changed, refilters changed layers.
  void refreshColliders();
  /// Makes the fixture of `record` on `owner`'s body (null: a static body of the collider's own
  /// node); false when the shape has no area.
  bool buildFixture(ColliderRecord& record, BodyRecord* owner);

  // --- Contacts (contacts.cpp) -----------------------------------------------------------
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
  ContactEvent eventFor(b2Fixture& a, b2Fixture& b, bool begin);
  /// Drops the begins that only restore an interrupted contact, and ends the interrupted
  /// contacts that did not come back.
  void settleInterrupted();
  /// Ends every contact of `record`'s collider that the kinematic pass or the interrupted list
  /// knows of, and takes its fixture out of the kinematic pass. `rebuild`: the kinematic
  /// pass's contacts are interrupted, not ended.
  void forgetContactsOf(ColliderRecord& record, bool rebuild);
  void wakeInterrupted();
  /// Adds `pair` to the interrupted contacts, and counts it for both its colliders.
  void interrupt(const ContactPair& pair);
  void countInterrupted(const ContactPair& pair, int change);
  /// Tells every waiting contact to the components, in order; contacts added meanwhile too.
  void deliver();

  // --- The kinematic pass (contacts.cpp) ---------------------------------------------------
  /// Keeps `record`'s fixture in the kinematic pass while its body is kinematic or static.
  void trackKinematic(ColliderRecord& record);
  /// After a body turned kinematic or static: its fixtures join the kinematic pass or look for
  /// partners anew. (A body leaves the pass before it turns dynamic.)
  void retrackKinematic(b2Body& body);
  /// The kinematic pass follows the kinematic and static bodies that moved.
  void followMovedBodies();
  /// The kinematic pass after Box2D's step: follows the bodies that moved, queues the contacts.
  void findKinematicContacts();
  /// The dynamic triggers' contacts at the placements the step starts from, kept for the
  /// step's events (queueTriggerContacts).
  void findTriggerContacts();
  void queueTriggerContacts();

  b2World world_;
  CollisionMatrix matrix_;
  std::vector<BodyRecord> bodies_;
  std::vector<ColliderRecord> colliders_;
  std::vector<Rigidbody2D*> newBodies_;   // scratch of attachPending
  std::vector<GameObject*> walk_;         // scratch of attachPending
  std::vector<Collider2D*> rehoming_;     // scratch of rehomeTriggers
  std::vector<b2Fixture*> massFixtures_;  // scratch of massWithTriggers
  bool attachWaiting_ = false;
  // The fixtures of kinematic and static bodies, which Box2D pairs with nothing but dynamic
  // bodies, and their contacts.
  KinematicPairs kinematic_{matrix_};
  std::vector<KinematicPairs::Change> kinematicChanges_;  // scratch of findKinematicContacts
  std::vector<ContactPair> dropped_;                      // scratch of forgetContactsOf
  std::vector<b2Fixture*> nearby_;                        // scratch of overlapCircle
  // Triggers on dynamic bodies, which Box2D's pair finding never sees, and their contacts.
  DynamicTriggers triggers_{matrix_};
  std::vector<b2Fixture*> triggerPartners_;  // scratch of findTriggerContacts
  std::vector<int> nearbyTriggers_;          // scratch of overlapCircle
  int triggerBodies_ = 0;
  std::uint32_t fixturesBuilt_ = 0;

  std::vector<ContactEvent> events_;
  // Contacts ended by our own rebuilding (a body added or removed, a shape changed, a static
  // collider carried along): they may begin again at the next step, which is then no news.
  std::vector<ContactPair> interrupted_;
  bool rebuilding_ = false;  // Box2D's end callbacks now report rebuilding, not real ends
  bool delivering_ = false;
};

}  // namespace engine
