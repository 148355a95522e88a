/*
 * Turns the running scene into JSON: dumpScene writes the clock's state and the scene index, and
 * calls dumpObject for each root, which calls itself for the children. The result is a tree nested
 * like the hierarchy. Component contents come from the class tables in the registry, so this code
 * needs no knowledge of single component types.
 */
#include "engine/dump.h"

#include <nlohmann/json.hpp>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace engine {

nlohmann::json dumpObject(const GameObject& object) {
  nlohmann::json o;
  // Slot and generation of the object's handle: the same object keeps it for its whole life,
  // and scenarios name it as "id:12.3".
  const ObjectRef self = object.ref();
  o["id"] = std::to_string(self.index()) + "." + std::to_string(self.generation());
  o["name"] = object.name();
  o["tag"] = object.tag();
  o["layer"] = object.layer();
  // Both flags are written because they can differ: an object whose own flag is set is still
  // inactive in the hierarchy under an inactive parent.
  o["active"] = object.activeSelf();
  o["activeInHierarchy"] = object.activeInHierarchy();
  const Vec3 p = object.position(), r = object.eulerAngles(), s = object.lossyScale();
  o["position"] = {p.x, p.y, p.z};
  o["rotation"] = {r.x, r.y, r.z};
  o["scale"] = {s.x, s.y, s.z};
  // Made an array from the start, since a default json value is null: an object without components
  // then gives [] and not null. The same goes for children and objects below.
  nlohmann::json components = nlohmann::json::array();
  for (const auto& c : object.components()) {
    nlohmann::json fields = nlohmann::json::object();
    // Keyed by name, so two fields of the same name in one class would leave only the later one.
    for (const auto& field : c->classInfo().fields) fields[field->name()] = field->dump(*c);
    nlohmann::json state = nlohmann::json::object();
    for (const auto& part : c->classInfo().state) state[part->name()] = part->dump(*c);
    components.push_back(
        {{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", fields}, {"state", state}});
  }
  o["components"] = std::move(components);
  nlohmann::json children = nlohmann::json::array();
  for (const GameObject* child : object.children()) children.push_back(dumpObject(*child));
  o["children"] = std::move(children);
  return o;
}

nlohmann::json dumpScene(Runtime& runtime) {
  nlohmann::json objects = nlohmann::json::array();
  for (const GameObject* root : runtime.scene().roots()) objects.push_back(dumpObject(*root));
  const GameClock& clock = runtime.clock();
  return {{"frame", clock.frame()},
          {"time", clock.timeExact()},
          {"timeScale", clock.timeScale()},
          {"scene", runtime.sceneIndex()},
          {"objects", std::move(objects)}};
}

}  // namespace engine
