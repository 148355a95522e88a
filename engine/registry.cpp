/*
 * Holds the process-wide table of component classes and answers questions about it by name, with
 * linear scans that return null when nothing matches. Registration hands each finished ClassInfo
 * to the table, which owns it from then on. A call by name needs coerceArgument first, because the
 * stored wrappers for plain values unpack the variant with std::get, which throws on another type.
 * CloneMap stands apart: it redirects handles after a template copy.
 */
#include "engine/registry.h"

#include <algorithm>
#include <cstdlib>

#include "engine/check.h"
#include "engine/component.h"
#include "engine/object.h"

namespace engine {

// A function-local static is built on the first call, so registrations run by static initializers
// in other files find the table ready whatever their order.
ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

const ClassInfo* ComponentRegistry::find(std::string_view name) const {
  for (const auto& info : classes_)
    if (info->name == name) return info.get();
  return nullptr;
}

// Each entry has its own heap allocation, so the returned reference stays valid while the vector
// grows; registerComponent keeps its address for classInfoOf.
ClassInfo& ComponentRegistry::add(std::unique_ptr<ClassInfo> info) {
  IRONWAKE_CHECK_MSG(!find(info->name), "component class " + info->name + " registered twice");
  classes_.push_back(std::move(info));
  return *classes_.back();
}

const FieldInfo* ClassInfo::field(std::string_view fieldName) const {
  for (const auto& f : fields)
    if (f->name() == fieldName) return f.get();
  return nullptr;
}

const StateInfo* ClassInfo::stateOf(std::string_view stateName) const {
  for (const auto& s : state)
    if (s->name() == stateName) return s.get();
  return nullptr;
}

const MethodInfo* ClassInfo::method(std::string_view methodName) const {
  for (const auto& m : methods)
    if (m.name == methodName) return &m;
  return nullptr;
}

// Compares resolved objects, not handles, with the recorded pairs one by one, so remapping a
// reference takes time in proportion to the copied tree.
ObjectRef CloneMap::map(ObjectRef from) const {
  const GameObject* source = from.get();
  for (const auto& [original, copy] : objects_)
    if (original == source) return copy->ref();
  return from;
}

ComponentRef CloneMap::map(ComponentRef from) const {
  const Component* source = from.get();
  for (const auto& [original, copy] : components_)
    if (original == source) return ComponentRef(copy);
  return from;
}

void detail::unregistered(const char* typeName) {
  checkFailed("registered", __FILE__, __LINE__,
              std::string("component class ") + typeName +
                  " used before registration (missing IRONWAKE_COMPONENT?)");
  std::abort();
}

namespace {

const char* argumentWord(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "number";
    case ArgKind::String:
      return "text";
    case ArgKind::Object:
      return "object";
  }
  return "";
}

}  // namespace

std::string componentReference() {
  std::vector<const ClassInfo*> sorted;
  for (const auto& info : ComponentRegistry::instance().classes()) sorted.push_back(info.get());
  // The language does not fix the registration order across source files, so sorting keeps the
  // output stable; only these pointers move, not the registry's entries.
  std::sort(sorted.begin(), sorted.end(),
            [](const ClassInfo* a, const ClassInfo* b) { return a->name < b->name; });
  std::string out;
  for (const ClassInfo* info : sorted) {
    out += "### " + info->name + "\n\n";
    if (info->fields.empty() && info->state.empty() && info->methods.empty())
      out += "Nothing to set.\n";
    for (const auto& field : info->fields)
      out += "- `" + field->name() + "`: " + field->kind() +
             (field->required() ? ", required" : "") + "\n";
    for (const auto& part : info->state)
      out += "- `" + part->name() + "`: " + part->kind() + ", state (read only)\n";
    for (const MethodInfo& m : info->methods)
      out += "- `" + m.name + "(" + argumentWord(m.arg) + ")`: operation\n";
    out += "\n";
  }
  return out;
}

bool coerceArgument(ArgKind kind, MethodArg& arg) {
  switch (kind) {
    case ArgKind::None:
      return std::holds_alternative<std::monostate>(arg);
    case ArgKind::Bool:
      return std::holds_alternative<bool>(arg);
    case ArgKind::Int:
      return std::holds_alternative<int>(arg);
    case ArgKind::Float:
      // Rewrites the variant in place: int 3 becomes 3.0f, the type the wrapper unpacks. The
      // reverse is refused, so a float does not fit Int.
      if (const int* i = std::get_if<int>(&arg)) arg = static_cast<float>(*i);
      return std::holds_alternative<float>(arg);
    case ArgKind::String:
      return std::holds_alternative<std::string>(arg);
    case ArgKind::Object:
      // No argument fits too: the wrapper then passes nullptr to the method.
      return std::holds_alternative<ObjectRef>(arg) || std::holds_alternative<std::monostate>(arg);
  }
  return false;
}

}  // namespace engine
