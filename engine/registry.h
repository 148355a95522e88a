#pragma once
// The component registry: each component class declares its fields and operations once, and the
// same declaration serves scene-data loading, template copying, the state dump, scenarios,
// deferred calls by name and buttons bound in the scene data. Fields come from scene data; state
// is what the component keeps while it plays, shown but never loaded.
//
//   void Battleship::declare(engine::ClassBuilder<Battleship>& c) {
//     c.field("IniHP", &Battleship::IniHP).state("nextFire", &Battleship::nextFire)
//         .method("intervalReset", &Battleship::intervalReset);
//   }
//   IRONWAKE_COMPONENT(Battleship)   // in Battleship.cpp
//
// The table is filled while the program starts (static registration from each component's own
// file) and only read afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ref.h"

namespace engine {

class Collider2D;
class Component;
struct Collision2D;
class GameObject;

/// Thrown by field readers for bad data; the loader adds the file, object path and field name.
struct FieldError {
  std::string message;
};

/// What a field reader needs from the loader: resolving references by path ("Hud/Bar") or by
/// template name ("@torpedo").
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// The object at `path`, or the root of the template `@name`; throws FieldError when missing.
  virtual ObjectRef resolveObject(std::string_view path) = 0;
};

/// Source objects and components of a template copy mapped to their copies.
class CloneMap {
 public:
  void add(const GameObject* from, GameObject* to) { objects_.emplace_back(from, to); }
  void add(const Component* from, Component* to) { components_.emplace_back(from, to); }
  /// The copy of `from` when it lies inside the copied tree, else `from` itself.
  ObjectRef map(ObjectRef from) const;
  ComponentRef map(ComponentRef from) const;
  /// Empty again, keeping its room for the next copy.
  void clear() {
    objects_.clear();
    components_.clear();
  }

 private:
  std::vector<std::pair<const GameObject*, GameObject*>> objects_;
  std::vector<std::pair<const Component*, Component*>> components_;
};

/// One declared field of a component class.
class FieldInfo {
 public:
  FieldInfo(std::string name, bool required) : name_(std::move(name)), required_(required) {}
  virtual ~FieldInfo() = default;
  const std::string& name() const { return name_; }
  bool required() const { return required_; }
  virtual void load(Component& target, const nlohmann::json& value, LoadContext& ctx) const = 0;
  virtual nlohmann::json dump(const Component& source) const = 0;
  /// What the field holds, in words ("int", "list of object").
  virtual std::string kind() const = 0;
  virtual void copy(const Component& source, Component& target, const CloneMap& map) const = 0;

 private:
  std::string name_;
  bool required_;
};

/// One declared piece of a component's run-time state: what the game keeps while it plays
/// (counters, timers, flags). Dumped and readable by scenarios; never read from scene data or
/// copied with a template, since a copy starts afresh.
class StateInfo {
 public:
  explicit StateInfo(std::string name) : name_(std::move(name)) {}
  virtual ~StateInfo() = default;
  const std::string& name() const { return name_; }
  virtual nlohmann::json dump(const Component& source) const = 0;
  virtual std::string kind() const = 0;

 private:
  std::string name_;
};

/// The argument of an operation called by name (at most one: none, bool, int, float, string or
/// object).
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, ObjectRef>;

enum class ArgKind { None, Bool, Int, Float, String, Object };

/// One declared operation of a component class.
struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MethodArg&)> call;
};

/// A registered component class.
class ClassInfo {
 public:
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<std::unique_ptr<FieldInfo>> fields;
  std::vector<std::unique_ptr<StateInfo>> state;
  std::vector<MethodInfo> methods;
  bool hasUpdate = false;
  /// Whether the class has contact callbacks of its own: a contact is told only to those.
  bool hearsCollisions = false, hearsTriggers = false;

  const FieldInfo* field(std::string_view fieldName) const;
  const StateInfo* stateOf(std::string_view stateName) const;
  const MethodInfo* method(std::string_view methodName) const;
};

/// The table of component classes by name.
class ComponentRegistry {
 public:
  static ComponentRegistry& instance();
  const ClassInfo* find(std::string_view name) const;
  ClassInfo& add(std::unique_ptr<ClassInfo> info);
  const std::vector<std::unique_ptr<ClassInfo>>& classes() const { return classes_; }

 private:
  std::vector<std::unique_ptr<ClassInfo>> classes_;
};

template <class T>
struct FieldTraits;  // defined in engine/fields.h for every supported field type

namespace detail {
/// A class used as a component before (or without) its IRONWAKE_COMPONENT: a failed check.
[[noreturn]] void unregistered(const char* typeName);

/// What a value of type M is, in words, for the component reference; defined in engine/fields.h.
template <class M>
std::string kindOf();

template <class T>
const ClassInfo*& classInfoSlot() {
  static const ClassInfo* info = nullptr;
  return info;
}

template <class C, class M>
class MemberState final : public StateInfo {
 public:
  MemberState(std::string name, M C::*member) : StateInfo(std::move(name)), member_(member) {}
  nlohmann::json dump(const Component& source) const override;
  std::string kind() const override { return kindOf<M>(); }

 private:
  M C::*member_;
};

/// State worked out by a function of the component (what it holds in a form of its own).
template <class C, class M>
class ReadState final : public StateInfo {
 public:
  ReadState(std::string name, M (*read)(const C&)) : StateInfo(std::move(name)), read_(read) {}
  nlohmann::json dump(const Component& source) const override;
  std::string kind() const override { return kindOf<M>(); }

 private:
  M (*read_)(const C&);
};

/// State the class keeps for the whole process (a static member).
template <class M>
class SharedState final : public StateInfo {
 public:
  SharedState(std::string name, const M* value) : StateInfo(std::move(name)), value_(value) {}
  nlohmann::json dump(const Component& source) const override;
  std::string kind() const override { return kindOf<M>() + ", one for the whole game"; }

 private:
  const M* value_;
};

template <class C, class M>
class MemberField final : public FieldInfo {
 public:
  MemberField(std::string name, bool required, M C::*member)
      : FieldInfo(std::move(name), required), member_(member) {}
  void load(Component& target, const nlohmann::json& value, LoadContext& ctx) const override {
    FieldTraits<M>::load(value, static_cast<C&>(target).*member_, ctx);
  }
  nlohmann::json dump(const Component& source) const override;
  std::string kind() const override { return kindOf<M>(); }
  void copy(const Component& source, Component& target, const CloneMap& map) const override {
    FieldTraits<M>::copy(static_cast<const C&>(source).*member_, static_cast<C&>(target).*member_,
                         map);
  }

 private:
  M C::*member_;
};
}  // namespace detail

/// The registered class of T; T must have been registered with IRONWAKE_COMPONENT.
template <class T>
const ClassInfo& classInfoOf() {
  const ClassInfo* info = detail::classInfoSlot<T>();
  if (!info) detail::unregistered(typeid(T).name());
  return *info;
}

/// Declares the fields and operations of component class C.
template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  /// A field filled from scene data, copied with templates and dumped.
  /// (`member` may belong to a base class of C.)
  template <class M, class B>
  requires std::is_base_of_v<B, C> ClassBuilder& field(std::string name, M B::*member) {
    M C::*own = member;
    info_.fields.push_back(
        std::make_unique<detail::MemberField<C, M>>(std::move(name), false, own));
    return *this;
  }
  /// A field that scene data must give.
  template <class M, class B>
  requires std::is_base_of_v<B, C> ClassBuilder& required(std::string name, M B::*member) {
    M C::*own = member;
    info_.fields.push_back(std::make_unique<detail::MemberField<C, M>>(std::move(name), true, own));
    return *this;
  }

  /// Run-time state: dumped and readable by scenarios, never loaded or copied.
  template <class M, class B>
  requires std::is_base_of_v<B, C> ClassBuilder& state(std::string name, M B::*member) {
    M C::*own = member;
    info_.state.push_back(std::make_unique<detail::MemberState<C, M>>(std::move(name), own));
    return *this;
  }
  /// Run-time state that `read` works out (a captureless lambda will do).
  template <class M>
  ClassBuilder& state(std::string name, M (*read)(const C&)) {
    info_.state.push_back(std::make_unique<detail::ReadState<C, M>>(std::move(name), read));
    return *this;
  }
  /// Run-time state held by the class for the whole process.
  template <class M>
  ClassBuilder& state(std::string name, const M* shared) {
    info_.state.push_back(std::make_unique<detail::SharedState<M>>(std::move(name), shared));
    return *this;
  }

  ClassBuilder& method(std::string name, void (C::*m)()) {
    return add(std::move(name), ArgKind::None,
               [m](Component& c, const MethodArg&) { (static_cast<C&>(c).*m)(); });
  }
  ClassBuilder& method(std::string name, void (C::*m)(bool)) {
    return add(std::move(name), ArgKind::Bool, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(std::get<bool>(a));
    });
  }
  ClassBuilder& method(std::string name, void (C::*m)(int)) {
    return add(std::move(name), ArgKind::Int, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(std::get<int>(a));
    });
  }
  ClassBuilder& method(std::string name, void (C::*m)(std::uint8_t)) {
    return add(std::move(name), ArgKind::Int, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(static_cast<std::uint8_t>(std::get<int>(a)));
    });
  }
  ClassBuilder& method(std::string name, void (C::*m)(float)) {
    return add(std::move(name), ArgKind::Float, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(std::get<float>(a));
    });
  }
  ClassBuilder& method(std::string name, void (C::*m)(std::string)) {
    return add(std::move(name), ArgKind::String, [m](Component& c, const MethodArg& a) {
      (static_cast<C&>(c).*m)(std::get<std::string>(a));
    });
  }
  ClassBuilder& method(std::string name, void (C::*m)(GameObject*)) {
    return add(std::move(name), ArgKind::Object, [m](Component& c, const MethodArg& a) {
      const ObjectRef* ref = std::get_if<ObjectRef>(&a);
      (static_cast<C&>(c).*m)(ref ? ref->get() : nullptr);
    });
  }

 private:
  ClassBuilder& add(std::string name, ArgKind kind,
                    std::function<void(Component&, const MethodArg&)> call) {
    info_.methods.push_back(MethodInfo{std::move(name), kind, std::move(call)});
    return *this;
  }
  ClassInfo& info_;
};

/// Registers component class C under `name`; used through IRONWAKE_COMPONENT.
template <class C>
const ClassInfo& registerComponent(const char* name) {
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->create = [] { return std::make_unique<C>(); };
  // A class whose update() is its own gets per-frame calls; others are not visited at all.
  info->hasUpdate = !std::is_same_v<decltype(&C::update), void (Component::*)()>;
  // Likewise for contacts: a crowd's first step tells thousands, each to every component of
  // both objects.
  info->hearsCollisions =
      !std::is_same_v<decltype(&C::onCollisionEnter), void (Component::*)(const Collision2D&)>;
  info->hearsTriggers =
      !std::is_same_v<decltype(&C::onTriggerEnter), void (Component::*)(Collider2D&)> ||
      !std::is_same_v<decltype(&C::onTriggerExit), void (Component::*)(Collider2D&)>;
  ClassBuilder<C> builder(*info);
  C::declare(builder);
  const ClassInfo& stored = ComponentRegistry::instance().add(std::move(info));
  detail::classInfoSlot<C>() = &stored;
  return stored;
}

/// Every registered class with its fields, state and operations, as Markdown, by class name:
/// the component reference of the scene-data documentation.
std::string componentReference();

/// Checks a method argument against the kind an operation takes, converting ints to floats and
/// bytes; returns false when it does not fit.
bool coerceArgument(ArgKind kind, MethodArg& arg);

}  // namespace engine

#define IRONWAKE_COMPONENT(Class)                                                  \
  [[maybe_unused]] static const ::engine::ClassInfo& ironwake_registered_##Class = \
      ::engine::registerComponent<Class>(#Class);
