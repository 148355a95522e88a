/*
 * Gives each field type a FieldTraits specialisation with the same four operations: a readable
 * kind, a load from JSON, a dump to JSON and a copy for cloning. Plain values inherit their copy,
 * while references pass theirs through a CloneMap. Lists apply the traits of their element type to
 * each entry, so they nest. The templates at the end connect this to the registry: its member and
 * state classes dump through the traits of the type they hold. Loads report bad data by throwing a
 * FieldError.
 */
#pragma once
// How each kind of field is read from scene data, copied with a template and dumped.
// Include this (with registry.h) in the file that registers a component class.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ref.h"
#include "engine/registry.h"

namespace engine {

namespace fields {
// Marked noreturn because callers go on as if the check had passed: after a failed type test the
// next line reads the value as that type.
[[noreturn]] void fail(const std::string& message);
std::string describe(const nlohmann::json& value);
nlohmann::json dumpRef(ObjectRef ref);
ObjectRef loadRef(const nlohmann::json& value, LoadContext& ctx);
float loadFloat(const nlohmann::json& value);
}  // namespace fields

/// Plain values copy as they are and dump as JSON scalars.
template <class T>
struct PlainFieldTraits {
  // The map is ignored because these values hold no reference to another object. A type that does
  // hold one needs its own copy, as ObjectRef and Ref have below.
  static void copy(const T& from, T& to, const CloneMap&) { to = from; }
};

template <>
struct FieldTraits<bool> : PlainFieldTraits<bool> {
  static std::string kind() { return "true or false"; }
  static void load(const nlohmann::json& v, bool& out, LoadContext&) {
    if (!v.is_boolean()) fields::fail("expected true or false, got " + fields::describe(v));
    out = v.get<bool>();
  }
  static nlohmann::json dump(bool v) { return v; }
};

template <>
struct FieldTraits<int> : PlainFieldTraits<int> {
  static std::string kind() { return "int"; }
  static void load(const nlohmann::json& v, int& out, LoadContext&);
  static nlohmann::json dump(int v) { return v; }
};

template <>
struct FieldTraits<std::uint8_t> : PlainFieldTraits<std::uint8_t> {
  static std::string kind() { return "byte (0 to 255)"; }
  static void load(const nlohmann::json& v, std::uint8_t& out, LoadContext&);
  static nlohmann::json dump(std::uint8_t v) { return v; }
};

template <>
struct FieldTraits<float> : PlainFieldTraits<float> {
  static std::string kind() { return "number"; }
  static void load(const nlohmann::json& v, float& out, LoadContext&) {
    out = fields::loadFloat(v);
  }
  // JSON keeps numbers as doubles, so the dump shows the float's exact neighbour: 0.1f comes out
  // as 0.10000000149011612. Loading that gives the same float again.
  static nlohmann::json dump(float v) { return v; }
};

template <>
struct FieldTraits<std::string> : PlainFieldTraits<std::string> {
  static std::string kind() { return "text"; }
  static void load(const nlohmann::json& v, std::string& out, LoadContext&) {
    if (!v.is_string()) fields::fail("expected a string, got " + fields::describe(v));
    out = v.get<std::string>();
  }
  static nlohmann::json dump(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec2> : PlainFieldTraits<Vec2> {
  static std::string kind() { return "[x, y]"; }
  static void load(const nlohmann::json& v, Vec2& out, LoadContext&);
  // The braces build a JSON array, not an object, because the entries are numbers and not key and
  // value pairs.
  static nlohmann::json dump(Vec2 v) { return {v.x, v.y}; }
};

template <>
struct FieldTraits<Vec3> : PlainFieldTraits<Vec3> {
  static std::string kind() { return "[x, y, z]"; }
  static void load(const nlohmann::json& v, Vec3& out, LoadContext&);
  static nlohmann::json dump(Vec3 v) { return {v.x, v.y, v.z}; }
};

template <>
struct FieldTraits<Color> : PlainFieldTraits<Color> {
  static std::string kind() { return "colour"; }
  /// [r, g, b] or [r, g, b, a] with channels 0 to 1, or "#rrggbb" / "#rrggbbaa".
  static void load(const nlohmann::json& v, Color& out, LoadContext&);
  static nlohmann::json dump(Color v) { return {v.r, v.g, v.b, v.a}; }
};

template <>
struct FieldTraits<Color32> : PlainFieldTraits<Color32> {
  static std::string kind() { return "colour (channels 0 to 255)"; }
  /// [r, g, b, a] with channels 0 to 255, or "#rrggbb" / "#rrggbbaa".
  static void load(const nlohmann::json& v, Color32& out, LoadContext&);
  static nlohmann::json dump(Color32 v) { return {v.r, v.g, v.b, v.a}; }
};

/// A node, scene object or template: a path ("Hud/Bar"), a template ("@torpedo") or null.
template <>
struct FieldTraits<ObjectRef> {
  static std::string kind() { return "object"; }
  static void load(const nlohmann::json& v, ObjectRef& out, LoadContext& ctx) {
    out = fields::loadRef(v, ctx);
  }
  static nlohmann::json dump(ObjectRef v) { return fields::dumpRef(v); }
  // A plain assignment would leave the copy pointing at whatever the source pointed at; the map
  // decides which object the copy refers to.
  static void copy(ObjectRef from, ObjectRef& to, const CloneMap& map) { to = map.map(from); }
};

/// A component: the path of its object; the first component of type T there is taken.
template <class T>
struct FieldTraits<Ref<T>> {
  // The class name comes from the registry, so an error or listing names the component as scene
  // data does.
  static std::string kind() { return classInfoOf<T>().name + " (an object that has one)"; }
  static void load(const nlohmann::json& v, Ref<T>& out, LoadContext& ctx) {
    // The object is resolved first and the component looked up on it at once, so the component
    // must already exist when this field loads.
    ObjectRef object = fields::loadRef(v, ctx);
    if (!object) {
      out = Ref<T>();
      return;
    }
    T* component = object->template getComponent<T>();
    if (!component)
      fields::fail("object \"" + object->path() + "\" has no " + classInfoOf<T>().name +
                   " component");
    out = Ref<T>(component);
  }
  // Only the object is written, not which component on it. If an object has two of type T, a
  // reference to the second dumps the same path as the first, and loading takes the first.
  static nlohmann::json dump(const Ref<T>& v) { return fields::dumpRef(v.untyped().object()); }
  static void copy(const Ref<T>& from, Ref<T>& to, const CloneMap& map) {
    // The component reference is mapped in its untyped form and then given its type back, so the
    // map needs to know nothing about T.
    to = Ref<T>(map.map(from.untyped()));
  }
};

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::string kind() { return "list of " + detail::kindOf<T>(); }
  static void load(const nlohmann::json& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.is_array()) fields::fail("expected an array, got " + fields::describe(v));
    // Clearing first makes entries start from T's default and not from an old value, and the list
    // in the data replaces the previous one. If an entry fails, the list stays partly loaded.
    out.clear();
    out.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      try {
        FieldTraits<T>::load(v[i], out[i], ctx);
      } catch (FieldError& e) {
        // Each level of nesting puts its index in front while the same exception travels outwards.
        // A bad number in the first place of the third inner list reads "entry 2: entry 0:
        // expected a number, got ...".
        e.message = "entry " + std::to_string(i) + ": " + e.message;
        throw;
      }
    }
  }
  static nlohmann::json dump(const std::vector<T>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (const T& item : v) out.push_back(FieldTraits<T>::dump(item));
    return out;
  }
  static void copy(const std::vector<T>& from, std::vector<T>& to, const CloneMap& map) {
    // Resizing also drops surplus entries in the target, so both lists end at the same length.
    // Entries are copied one by one so that references inside the list are mapped too.
    to.resize(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) FieldTraits<T>::copy(from[i], to[i], map);
  }
};

// Raw JSON is tested first, since it needs no traits. The requires test lets a type whose traits
// have no `kind` still compile and be listed as "value".
template <class M>
std::string detail::kindOf() {
  if constexpr (std::is_same_v<M, nlohmann::json>)
    return "value";
  else if constexpr (requires { FieldTraits<M>::kind(); })
    return FieldTraits<M>::kind();
  else
    return "value";
}

// Defined here and not beside the class because it needs the FieldTraits specialisations above.
// The cast is unchecked: `source` must really be a C, the class the member was registered for.
template <class C, class M>
nlohmann::json detail::MemberField<C, M>::dump(const Component& source) const {
  return FieldTraits<M>::dump(static_cast<const C&>(source).*member_);
}

template <class C, class M>
nlohmann::json detail::MemberState<C, M>::dump(const Component& source) const {
  return FieldTraits<M>::dump(static_cast<const C&>(source).*member_);
}

template <class C, class M>
nlohmann::json detail::ReadState<C, M>::dump(const Component& source) const {
  // A reader that returns JSON has already built its own form, so it is passed on untouched; other
  // results go through their traits.
  if constexpr (std::is_same_v<M, nlohmann::json>)
    return read_(static_cast<const C&>(source));
  else
    return FieldTraits<M>::dump(read_(static_cast<const C&>(source)));
}

// The component plays no part: the value lives outside it and is read at the moment of the dump.
// `value_` is not checked and must point at a live value.
template <class M>
nlohmann::json detail::SharedState<M>::dump(const Component&) const {
  return FieldTraits<M>::dump(*value_);
}

}  // namespace engine
