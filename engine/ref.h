#pragma once
// Generation-checked handles: a reference to a removed object or component reads as empty.
#include <cstdint>

namespace engine {

class Scene;
class GameObject;
class Component;

/// A handle to a scene object (or a template root). Reads as empty once the object is removed,
/// because the slot's generation has moved on. Cheap to copy; never dangles.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(Scene* scene, std::uint32_t index, std::uint32_t generation)
      : scene_(scene), index_(index), generation_(generation) {}

  /// The object, or nullptr when the handle is empty or the object has been removed.
  GameObject* get() const;
  GameObject* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
  /// The slot the object lives in (meaningful while the handle is not empty).
  std::uint32_t index() const { return index_; }
  /// Tells this object from earlier and later ones in the same slot.
  std::uint32_t generation() const { return generation_; }

 private:
  Scene* scene_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

/// A handle to a component, by its object's handle and the component's serial number.
/// Reads as empty once the component or its object is removed.
class ComponentRef {
 public:
  ComponentRef() = default;
  ComponentRef(ObjectRef object, std::uint32_t serial) : object_(object), serial_(serial) {}
  explicit ComponentRef(const Component* component);

  Component* get() const;
  ObjectRef object() const { return object_; }
  friend bool operator==(const ComponentRef&, const ComponentRef&) = default;

 private:
  ObjectRef object_;
  std::uint32_t serial_ = 0;
};

/// A typed component handle, as scene-data fields hold them (`batScr`, `levelText`, ...).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* component) : ref_(component) {}  // NOLINT: implicit like a pointer
  explicit Ref(ComponentRef ref) : ref_(ref) {}

  /// The component, or nullptr when it or its object is gone.
  T* get() const { return static_cast<T*>(ref_.get()); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  ComponentRef untyped() const { return ref_; }
  friend bool operator==(const Ref&, const Ref&) = default;

 private:
  ComponentRef ref_;
};

}  // namespace engine
