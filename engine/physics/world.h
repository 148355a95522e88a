#pragma once
// Inside the physics world: the records that tie Box2D's bodies and fixtures to the scene's
// components, and the contact bookkeeping. Only the physics sources include this.
//
//   physics.cpp          records: made when components become live, taken down when not
//   bodies.cpp           body fields and placements, node to body before a step and back after
//   shapes.cpp           fixture shapes from collider fields and node scales
//   contacts.cpp         Box2D's contact callbacks, contacts carried over a rebuild, delivery
//   kinematic_pairs.cpp  contacts between bodies Box2D does not pair (kinematic and static)
#include <box2d/box2d.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision_matrix.h"
#include "engine/physics/rigidbody.h"
#include "engine/ref.h"

namespace engine {

class Collider2D;
class GameObject;

// What Box2D's user data holds: a body's record index, a fixture's collider. (Box2D 2.4 reads
// user data only through non-const objects.)
inline std::size_t recordIndexOf(const b2Body& body) {
  return const_cast<b2Body&>(body).GetUserData().pointer;
}
inline Collider2D& colliderOf(const b2Fixture& fixture) {
  return *reinterpret_cast<Collider2D*>(const_cast<b2Fixture&>(fixture).GetUserData().pointer);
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
};

struct ColliderRecord {
  Collider2D* collider = nullptr;
  ShapeKind kind = ShapeKind::None;
  bool attached = false;                 // false: waits for its fixture at the next step
  b2Fixture* fixture = nullptr;          // null while unattached, or when the shape has no area
  const GameObject* bodyNode = nullptr;  // the node of the fixture's body, while it has one
  ShapeSource source;
  int layer = 0;
  int stillProxy = -1;  // in the kinematic pass's stillProxies while on a kinematic or static body
  int candidates = 0;   // of the kinematic pass's candidates, those naming this collider
};

/// Two colliders in contact, the one created first as `a`.
struct ContactPair {
  std::uint64_t key = 0;  // both serials: orders pairs the same way every run
  Collider2D* a = nullptr;
  Collider2D* b = nullptr;
  bool trigger = false;
};

/// A fixture of a kinematic or static body in the kinematic pass: the tree of its layer holds it
/// under `id`, and `fattened` are the bounds its contacts are judged by.
struct StillProxy {
  int layer = 0;
  int id = -1;
  b2AABB fattened;
};

/// One layer's fixtures in the kinematic pass, and how many.
struct StillTree {
  b2DynamicTree tree;
  int proxies = 0;
};

/// The kinematic pass's fixtures, one tree per layer; `inUse` has bit n while layer n's tree
/// holds any, so that empty trees are not searched.
struct StillTrees {
  std::array<StillTree, CollisionMatrix::kLayers> byLayer;
  std::uint32_t inUse = 0;
};

/// Two fixtures of kinematic or static bodies, not both static, whose boxes in the kinematic
/// pass's trees overlap; `touching` while their fattened bounds and their shapes do.
struct StillCandidate {
  ContactPair pair;
  b2Fixture* a = nullptr;  // the fixture of pair.a
  b2Fixture* b = nullptr;
  int proxyA = -1, proxyB = -1;  // in stillProxies
  bool touching = false;
};

/// A contact that began or ended, waiting to be told. `partyA` and `partyB` are the objects
/// carrying the bodies (or the colliders' own objects when the colliders have no rigid body).
struct ContactEvent {
  ContactPair pair;
  ObjectRef partyA, partyB;
  bool begin = false;
};
inline ContactEvent endOf(const ContactPair& pair) {
  return {pair, {}, {}, false};
}

/// The Box2D world and everything the physics world keeps beside it.
struct PhysicsWorld final : b2ContactListener, b2ContactFilter {
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- One step and the query (physics.cpp) -----------------------------------------------
  void step(float seconds);
  void overlapCircle(Vec2 center, float radius, std::vector<Collider2D*>& out);

  // --- Records (physics.cpp) --------------------------------------------------------------
  void addBody(Rigidbody2D& rigidbody);
  void removeBody(Rigidbody2D& rigidbody);
  void addCollider(Collider2D& collider);
  void removeCollider(Collider2D& collider);
  /// Makes the Box2D side of every record still waiting for it.
  void attachPending();
  /// The record of the live body nearest above `node` (its own first), or -1.
  int nearestBody(const GameObject& node) const;
  /// The body record of `node`'s own colliders, made when it has none yet.
  int colliderBodyFor(GameObject& node);
  void attach(ColliderRecord& record);
  /// Takes a collider's fixture down; it is made again at the next step while the collider lives.
  void detach(ColliderRecord& record, bool carry);
  void eraseBodyRecord(int index);
  BodyRecord& ownerOf(const b2Fixture& fixture) {
    return bodies[recordIndexOf(*fixture.GetBody())];
  }
  ColliderRecord& recordOf(const Collider2D& collider) {
    assert(collider.physicsIndex_ >= 0 && "a collider with a fixture has a record");
    return colliders[static_cast<std::size_t>(collider.physicsIndex_)];
  }

  // --- Bodies (bodies.cpp) ---------------------------------------------------------------
  void createBody(BodyRecord& record, int index);
  /// Moves every body whose node game code moved since the last step to its node.
  void followNodes();
  /// Hands changed Rigidbody2D fields to Box2D and readies the frozen axes.
  void applyBodyFields();
  /// Writes the placements of the bodies Box2D moved back to their nodes.
  void writeBackToNodes();
  void changeType(BodyRecord& record, b2BodyType type);
  void applyMass(BodyRecord& record);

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
  bool layersMeet(const Collider2D& a, const Collider2D& b) const;
  /// The pair of two fixtures' colliders, the one created first as `a`.
  ContactPair pairOf(b2Fixture& a, b2Fixture& b);
  ContactEvent eventFor(b2Fixture& a, b2Fixture& b, bool begin);
  /// Drops the begins that only restore a contact carried over a rebuild, and ends the carried
  /// contacts that did not come back.
  void settleCarried();
  /// Ends every contact of `collider` the kinematic pass or the carried list knows of.
  void forgetContactsOf(const Collider2D& collider, bool carry);
  void wakeCarried();
  /// Tells every waiting contact to the components, in order; contacts added meanwhile too.
  void deliver();

  // --- Contacts Box2D does not make (kinematic_pairs.cpp) ---------------------------------
  void findKinematicContacts();
  /// A pair found by a query of the tree, added to the candidates after all the queries.
  void addCandidate(b2Fixture& a, int proxyA, b2Fixture& b, int proxyB);
  void mergeFreshCandidates();
  /// The box that holds a proxy's fattened bounds in its layer's tree.
  const b2AABB& stillBox(int proxy) const {
    const StillProxy& p = stillProxies[static_cast<std::size_t>(proxy)];
    return stillTrees.byLayer[static_cast<std::size_t>(p.layer)].tree.GetFatAABB(p.id);
  }
  /// Keeps the colliders' counts of candidates as a candidate joins (+1) or leaves (-1).
  void countCandidate(const StillCandidate& candidate, int change);
  /// Keeps `record`'s fixture in the pass's trees while its body is kinematic or static.
  void trackStill(ColliderRecord& record);
  void untrackStill(ColliderRecord& record);
  /// After a body's type changed: its fixtures join or leave the pass's trees.
  void retrackStill(b2Body& body);
  /// After `record`'s layer changed: its fixture moves to the tree of the new layer.
  void relayerStill(ColliderRecord& record);

  b2World world;
  CollisionMatrix matrix;
  std::vector<BodyRecord> bodies;
  std::vector<ColliderRecord> colliders;
  std::vector<Rigidbody2D*> newBodies;  // scratch of attachPending
  std::vector<GameObject*> walk;        // scratch of attachPending
  bool attachWaiting = false;

  std::vector<ContactEvent> events;
  // Contacts ended by our own rebuilding (a body added or removed, a shape changed, a static
  // collider carried along): they may begin again at the next step, which is then no news.
  std::vector<ContactPair> carried;
  bool carrying = false;  // Box2D's end callbacks now report rebuilding, not real ends
  bool delivering = false;
  std::vector<StillCandidate> candidates;       // by key
  std::vector<StillCandidate> freshCandidates;  // scratch of findKinematicContacts
  std::vector<int> movedProxies;                // proxies new or re-inserted since the last pass
  // The fixtures of kinematic and static bodies only, one tree per layer: the pass looks for
  // partners without wading through every dynamic body near a sensor, nor through fixtures of
  // layers that never meet its own. Each proxy's box in its tree holds its fattened bounds with
  // room to spare (see kinematic_pairs.cpp).
  StillTrees stillTrees;
  std::vector<StillProxy> stillProxies;  // by ColliderRecord::stillProxy; the free ones too
  std::vector<int> freeStillProxies;
};

}  // namespace engine
