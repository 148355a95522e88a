#pragma once
// Scene objects: name, tag, layer, active flag, a node (placement in the hierarchy), components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/node_list.h"
#include "engine/ref.h"

namespace engine {

class Scene;

/// One entity of the scene graph. Its node has a local position (x, y, depth z, world units),
/// Euler angles in degrees and a scale relative to its parent. The game is seen from the side:
/// placement composes x, y and the rotation about z as a 2D transform, and z as a plain depth;
/// the x and y angles are kept but do not turn anything. Owned by its Scene; a GameObject*
/// stays valid until the end of the frame in which the object is removed.
class GameObject {
 public:
  GameObject(Scene& scene, ObjectRef self, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  ObjectRef ref() const { return self_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag);
  /// Physics and rendering layer, 0 to 31.
  int layer() const { return layer_; }
  void setLayer(int layer);
  /// True for template trees, which never run.
  bool isTemplate() const { return isTemplate_; }

  // --- Active flags ---------------------------------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  /// Active itself and every ancestor active, and not part of a template.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  /// Activation runs awake/onEnable (or onDisable, and ends routines) across the subtree at once.
  void setActive(bool active);
  bool removalPending() const { return removalPending_; }

  // --- Node: local placement ------------------------------------------------------------------
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Vec3 localEulerAngles() const { return localEuler_; }
  void setLocalEulerAngles(Vec3 degrees) { localEuler_ = degrees; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }

  // --- Node: world placement ------------------------------------------------------------------
  Vec3 position() const;
  void setPosition(Vec3 world);
  /// World Euler angles in degrees (z composed through the ancestors; x and y are local).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 worldDegrees);
  /// The product of the scales up the hierarchy.
  Vec3 lossyScale() const;
  /// Converts a point from this node's local space to world space, and back.
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  /// Converts a direction (no translation, no scale) from local to world axes.
  Vec2 transformDirection(Vec2 local) const;
  /// Moves the node by `delta` expressed in its own axes (rotation applied, scale not).
  void translate(Vec3 delta);
  /// The node's own +y and +x axes in world space (unit length).
  Vec2 up() const { return transformDirection({0, 1}); }
  Vec2 right() const { return transformDirection({1, 0}); }

  // --- Hierarchy ------------------------------------------------------------------------------
  GameObject* parent() const { return parent_; }
  /// Re-parents the node (nullptr: top level). With `keepWorld` the world placement is kept and
  /// the local values change; without it the local values are kept.
  void setParent(GameObject* parent, bool keepWorld = true);
  /// Puts the node before its siblings (the top-level objects, for one without a parent): it is
  /// walked, and drawn, first among them.
  void setAsFirstSibling();
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* child(int index) const;
  /// The parent, and the child at `index`, that the scene data or the code promise are there;
  /// a missing one fails a check that names this object.
  GameObject& requireParent() const;
  GameObject& requireChild(int index) const;
  const std::vector<GameObject*>& children() const { return children_.objects(); }
  GameObject& root();
  /// The direct child called `name`, or nullptr.
  GameObject* findChild(std::string_view name) const;
  /// "A/B/C" from the top of the hierarchy.
  std::string path() const;

  // --- Components -----------------------------------------------------------------------------
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  /// The first component of type T, which the scene data or the code promise is there. A missing
  /// one fails a check that names this object and the type; the game does not go on past it.
  template <class T>
  T& require() const;
  template <class T>
  T* getComponentInChildren() const {
    if (auto* t = getComponent<T>()) return t;
    for (GameObject* c : children())
      if (auto* t = c->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  /// Adds a registered component at run time; it awakes and enables at once on an active object.
  template <class T>
  T& addComponent();
  /// Adds a component of a registered class by its name; nullptr when no such class.
  Component* addComponent(std::string_view typeName);
  Component* findComponent(std::uint32_t serial) const;
  /// The first component of the registered class named `typeName` ("CanvaScr"), or nullptr.
  Component* findComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  /// Whether a component it was given has collision or trigger callbacks of its own: the
  /// contacts of an object without are told to nobody on it.
  bool hearsCollisions() const { return hearsCollisions_; }
  bool hearsTriggers() const { return hearsTriggers_; }

 private:
  friend class Scene;
  friend class NodeList;
  Component& adopt(std::unique_ptr<Component> component, const ClassInfo& info);
  [[noreturn]] void missingComponent(const std::string& typeName) const;
  void refreshActive(bool parentActive);
  void applyActivation(bool nowActive);

  Scene* scene_;
  ObjectRef self_;
  std::string name_;
  std::string tag_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool isTemplate_ = false;
  bool removalPending_ = false;
  bool removalAsked_ = false;                             // queued for this frame's removals
  bool hearsCollisions_ = false, hearsTriggers_ = false;  // set by adopt, kept after removals
  std::uint32_t listPlace_ = NodeList::kNotListed;  // in its parent's children or the top level
  Vec3 localPosition_{};
  Vec3 localEuler_{};
  Vec3 localScale_{1, 1, 1};
  GameObject* parent_ = nullptr;
  NodeList children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine

#include "engine/registry.h"

template <class T>
T& engine::GameObject::require() const {
  if (T* found = getComponent<T>()) return *found;
  missingComponent(classInfoOf<T>().name);
}

template <class T>
T& engine::GameObject::addComponent() {
  const ClassInfo& info = classInfoOf<T>();
  return static_cast<T&>(adopt(info.create(), info));
}
