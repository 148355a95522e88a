#pragma once
// The state dump: the whole scene as JSON, for tests, scripts and bug reports.
#include <nlohmann/json_fwd.hpp>

namespace engine {

class GameObject;
class Runtime;

/// {"frame", "time", "timeScale", "objects": [OBJECT...]} with, for each object, its name, tag,
/// layer, active flags, world position, rotation and scale, its components with their declared
/// fields, and its children. Templates are left out.
nlohmann::json dumpScene(Runtime& runtime);
/// One object and its subtree, in the same form.
nlohmann::json dumpObject(const GameObject& object);

}  // namespace engine
