/*
 * Places scene nodes, switches them on and off and gives them components. Nodes store local
 * values; world ones are worked out at each call by walking up parent_, so moving a parent needs
 * no update below it. Activation travels the other way: setActive and setParent hand the parent's
 * state to refreshActive, which stores the result in the node, runs component callbacks through
 * applyActivation and goes on to the children. Callbacks may change the object while this runs, so
 * flags are written before each call and read again after it.
 */
#include "engine/object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/check.h"
#include "engine/object_internal.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {
namespace {

float worldRotation(const GameObject& node) {
  // Mirrored parents flip the sense of rotation; the side view never mirrors, so sum the angles.
  float degrees = node.localEulerAngles().z;
  for (GameObject* p = node.parent(); p; p = p->parent()) degrees += p->localEulerAngles().z;
  return degrees;
}

}  // namespace

// The parent's map is applied after the node's own. Under a parent at (10, 0), turned 90 degrees
// and scaled by 2, a local (1, 0) lands at (10, 2).
NodeAffine worldAffineOf(const GameObject& node) {
  const NodeAffine local =
      NodeAffine::of(node.localPosition(), node.localEulerAngles().z, node.localScale());
  return node.parent() ? worldAffineOf(*node.parent()).then(local) : local;
}

GameObject::GameObject(Scene& scene, ObjectRef self, std::string name)
    : scene_(&scene), self_(self), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::missingComponent(const std::string& typeName) const {
  checkFailed("require<T>()", __FILE__, __LINE__,
              "\"" + path() + "\" has no " + typeName + " component");
  // Keeps the [[noreturn]] promise should the failed check return.
  std::abort();
}

void GameObject::setTag(std::string tag) {
  tag_ = std::move(tag);
}

void GameObject::setLayer(int layer) {
  IRONWAKE_CHECK_MSG(layer >= 0 && layer < 32, path() + ": layers run from 0 to 31");
  // Holds the range even where the check lets the call go on: 40 is stored as 31.
  layer_ = std::clamp(layer, 0, 31);
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // A top-level object has no parent to ask and counts as under an active one, unless it is a
  // template.
  refreshActive(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
}

void GameObject::refreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_ && !isTemplate_ && !removalPending_;
  // The subtree depends on this node only through this flag, so an unchanged flag ends the walk
  // here.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  scene_->runtime().visibility().hierarchyChanged();
  applyActivation(now);
  // Read anew at each step: the callbacks may add children here or move them away.
  for (std::size_t i = 0; i < children_.objects().size(); ++i)
    children_.objects()[i]->refreshActive(activeInHierarchy_);
}

void GameObject::applyActivation(bool nowActive) {
  // Index loops: a callback may add components, or switch the object off again.
  if (nowActive) {
    for (std::size_t i = 0; i < components_.size() && activeInHierarchy_; ++i) {
      Component& c = *components_[i];
      if (!c.awoken_) {
        // Set before the call, so that an awake which switches the object off and on again is not
        // run twice.
        c.awoken_ = true;
        c.awake();
      }
      // Tested again because awake may have disabled the component, switched the object off or
      // already led to onEnable.
      if (c.enabled_ && !c.live_ && activeInHierarchy_) {
        // Marked live first: if onEnable switches the object off, the nested pass sees the flag
        // and pairs it with onDisable.
        c.live_ = true;
        scene_->componentBecameLive(c);
        c.onEnable();
      }
    }
    return;
  }
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    // Routines end for components that are not live too.
    scene_->runtime().routines().stopAll(c);
    if (c.live_) {
      c.live_ = false;
      c.onDisable();
    }
  }
}

Vec3 GameObject::position() const {
  return worldAffineOf(*this).apply({});
}

// A parent scaled to zero on some axis has no inverse; applyInverse then gives the origin, which
// becomes the local position.
void GameObject::setPosition(Vec3 world) {
  localPosition_ = parent_ ? worldAffineOf(*parent_).applyInverse(world) : world;
}

Vec3 GameObject::eulerAngles() const {
  return {localEuler_.x, localEuler_.y, worldRotation(*this)};
}

void GameObject::setEulerAngles(Vec3 worldDegrees) {
  const float parentZ = parent_ ? worldRotation(*parent_) : 0.0f;
  // A world angle of 90 under a parent turned by 30 is stored as 60; angles are not wrapped to a
  // full turn.
  localEuler_ = {worldDegrees.x, worldDegrees.y, worldDegrees.z - parentZ};
}

Vec3 GameObject::lossyScale() const {
  Vec3 s = localScale_;
  for (GameObject* p = parent_; p; p = p->parent_)
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

Vec3 GameObject::transformPoint(Vec3 local) const {
  return worldAffineOf(*this).apply(local);
}

Vec3 GameObject::inverseTransformPoint(Vec3 world) const {
  return worldAffineOf(*this).applyInverse(world);
}

Vec2 GameObject::transformDirection(Vec2 local) const {
  const float r = worldRotation(*this) * kDegreesToRadians;
  const float cs = std::cos(r), sn = std::sin(r);
  return {cs * local.x - sn * local.y, sn * local.x + cs * local.y};
}

void GameObject::translate(Vec3 delta) {
  // Along the node's own axes, in world units: the step is turned by the node's rotation and
  // not stretched by any scale.
  if (!parent_) {
    // A top-level node's world turn is its own: one cosine and sine serve the step and the
    // placement (moving things this way is what most game objects do every frame).
    const float r = localEuler_.z * kDegreesToRadians;
    const float cs = std::cos(r), sn = std::sin(r);
    const Vec2 step{cs * delta.x - sn * delta.y, sn * delta.x + cs * delta.y};
    // The same map position() uses, so this branch and the general one below agree on the starting
    // point.
    const Vec3 world = NodeAffine::turned(localPosition_, cs, sn, localScale_).apply({});
    localPosition_ = {world.x + step.x, world.y + step.y, world.z + delta.z};
    return;
  }
  const Vec2 step = transformDirection({delta.x, delta.y});
  const Vec3 world = position();
  setPosition({world.x + step.x, world.y + step.y, world.z + delta.z});
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  for (GameObject* p = parent; p; p = p->parent_)
    IRONWAKE_CHECK_MSG(p != this, path() + ": an object cannot become its own descendant");
  // World values are read before parent_ changes, since they are computed through the old
  // ancestors.
  const Vec3 worldPos = position();
  const Vec3 worldEuler = eulerAngles();
  const Vec3 worldScale = lossyScale();
  if (parent_)
    parent_->children_.remove(*this);
  else if (!isTemplate_)
    scene_->unlinkRoot(*this);
  parent_ = parent;
  scene_->runtime().visibility().hierarchyChanged();
  if (parent_)
    parent_->children_.add(*this);
  else if (!isTemplate_)
    scene_->linkRoot(*this);
  if (keepWorld) {
    setPosition(worldPos);
    setEulerAngles(worldEuler);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3{1, 1, 1};
    // A zero parent scale cannot be divided out, so the world scale is kept as the local one;
    // otherwise 6 under a parent of 2 becomes 3.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  // Comes last, so that callbacks it triggers find the new parent and the final placement.
  refreshActive(parent_ ? parent_->activeInHierarchy_ : !isTemplate_);
}

void GameObject::setAsFirstSibling() {
  if (parent_)
    parent_->children_.moveToFront(*this);
  else if (!isTemplate_)
    scene_->moveRootToFront(*this);
}

GameObject* GameObject::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_.objects()[static_cast<std::size_t>(index)];
}

GameObject& GameObject::requireParent() const {
  if (!parent_) {
    checkFailed("parent()", __FILE__, __LINE__, "\"" + path() + "\" has no parent");
    std::abort();
  }
  return *parent_;
}

GameObject& GameObject::requireChild(int index) const {
  GameObject* found = child(index);
  if (!found) {
    checkFailed("child(index)", __FILE__, __LINE__,
                "\"" + path() + "\" has no child " + std::to_string(index));
    std::abort();
  }
  return *found;
}

GameObject& GameObject::root() {
  GameObject* node = this;
  while (node->parent_) node = node->parent_;
  return *node;
}

GameObject* GameObject::findChild(std::string_view childName) const {
  for (GameObject* c : children_.objects())
    if (c->name_ == childName) return c;
  return nullptr;
}

std::string GameObject::path() const {
  // Walked up once and written down once: linear in the path's length however deep it goes.
  std::vector<const std::string*> names;
  std::size_t length = 0;
  for (const GameObject* o = this; o; o = o->parent_) {
    names.push_back(&o->name_);
    // One extra per name for its slash; "A/B/C" reserves 6 and uses 5.
    length += o->name_.size() + 1;
  }
  std::string path;
  path.reserve(length);
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    // The second test writes the slash after an empty top name too: "" above "B" gives "/B".
    if (!path.empty() || name != names.rbegin()) path += '/';
    path += **name;
  }
  return path;
}

Component* GameObject::addComponent(std::string_view typeName) {
  const ClassInfo* info = ComponentRegistry::instance().find(typeName);
  if (!info) return nullptr;
  return &adopt(info->create(), *info);
}

Component* GameObject::findComponent(std::uint32_t serial) const {
  for (const auto& c : components_)
    if (c->serial_ == serial) return c.get();
  return nullptr;
}

Component* GameObject::findComponent(std::string_view typeName) const {
  for (const auto& c : components_)
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

// Takes ownership, and fills in object, class and serial before awake can use them. On an inactive
// object awake and onEnable wait for applyActivation.
Component& GameObject::adopt(std::unique_ptr<Component> component, const ClassInfo& info) {
  Component& c = *component;
  c.object_ = this;
  c.classInfo_ = &info;
  c.serial_ = scene_->nextSerial();
  hearsCollisions_ = hearsCollisions_ || info.hearsCollisions;
  hearsTriggers_ = hearsTriggers_ || info.hearsTriggers;
  // Listed before awake, so lookups made from the callback find it; `c` stays valid because only
  // the pointer moves.
  components_.push_back(std::move(component));
  if (activeInHierarchy_) {
    c.awoken_ = true;
    c.awake();
    // Awake may have switched the object off, or off and on, in which case onEnable has already
    // run.
    if (c.enabled_ && activeInHierarchy_ && !c.live_) {
      c.live_ = true;
      scene_->componentBecameLive(c);
      c.onEnable();
    }
  }
  return c;
}

}  // namespace engine
