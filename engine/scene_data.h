#pragma once
// Scene data: scenes and templates as JSON files, turned into objects and components.
//
// A scene file:   {"objects": [OBJECT, ...]}          (scenes/NAME.json)
//                 an entry {"include": "scenes/part.json"} stands for the objects of that file
// A template:     {"template": OBJECT}                (templates/NAME.json, "@NAME" in references)
// OBJECT:         {"name": "Hud", "tag": "Player", "layer": 5, "active": true,
//                  "position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z],
//                  "components": [{"type": "CanvaScr", "enabled": true, FIELD: VALUE, ...}],
//                  "children": [OBJECT, ...]}
// References are paths of names from the file's top level ("Hud/Panel/Bar"; in a template the
// path starts with the template root's name), "@NAME" for a template, or null.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Runtime;

/// Bad scene data: which file, which object, which field, and what is wrong.
struct LoadError {
  std::string file;
  std::string objectPath;
  std::string field;
  std::string message;
  /// One line for the player or developer: file, object path, field, message.
  std::string describe() const;
};

/// Loads the scene file `relativePath` into the runtime's (empty) scene: creates every object,
/// fills every field, then activates the objects (awake and onEnable run; start comes with the
/// next frame). Templates referenced on the way are loaded once each. On error the scene is left
/// empty and the error says where.
std::optional<LoadError> loadSceneFile(Runtime& runtime, std::string_view relativePath);

}  // namespace engine
