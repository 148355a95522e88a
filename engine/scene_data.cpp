/*
 * Reads a scene file of JSON into live objects, or reports the first fault with its file, object
 * path and field. Objects and components are built detached first and their fields filled
 * afterwards, so a field may refer to an object that comes later in the file. A reference to a
 * template loads that template's file in the middle of filling, by the same two steps. Rules
 * between fields are checked when everything is filled, and only then does loadSceneFile join the
 * trees to the scene and switch them on. A failure is thrown up to loadSceneFile, which clears the
 * scene.
 */
#include "engine/scene_data.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "engine/runtime.h"
#include "engine/scene.h"

namespace engine {

// With file scenes/game.json, path A/B, field layer and message "layers run from 0 to 31" this
// gives: scenes/game.json: object "A/B", field "layer": layers run from 0 to 31. An empty path or
// field is left out.
std::string LoadError::describe() const {
  std::string text = file.empty() ? std::string("scene data") : file;
  if (!objectPath.empty()) text += ": object \"" + objectPath + "\"";
  if (!field.empty()) text += ", field \"" + field + "\"";
  return text + ": " + message;
}

namespace {

using nlohmann::json;

// Carries a finished error up to loadSceneFile. A FieldError brings only its message, so the code
// reading the key catches it and throws this instead, with file and path added.
struct LoadFailure {
  LoadError error;
};

// The scene's physics settings: "physics": {"gravity": [x, y], "ignore": [[layerA, layerB], ...]}.
struct PhysicsSettings {
  std::optional<Vec2> gravity;
  std::vector<std::pair<int, int>> ignoredLayerPairs;
};

// One data file being read: where its references start from, and the components still to fill.
struct FileContext {
  std::string file;
  std::vector<GameObject*> roots;
  struct Pending {
    Component* component;
    // Points into document or documents, so those must stay alive and unmoved until fill is done.
    const json* data;
    std::string objectPath;
    std::string file;  // the file the component's data came from
  };
  std::vector<Pending> pending;
  json document;
  std::vector<std::unique_ptr<json>> documents;  // included parts; pending entries point into them
};

class Loader final : public LoadContext {
 public:
  explicit Loader(Runtime& runtime) : runtime_(runtime), scene_(runtime.scene()) {}

  std::vector<GameObject*> loadScene(std::string_view relativePath, PhysicsSettings& physics) {
    FileContext file;
    file.file = std::string(relativePath);
    file.document = parse(file.file);
    physics = readPhysics(file);
    readObjects(file, file.document, 0);
    fill(file);
    checkRules();
    return file.roots;
  }

  // The top-level objects of a scene file, with {"include": "scenes/part.json"} entries replaced
  // by the objects of that file: one scene split over several files shares one set of paths.
  void readObjects(FileContext& file, const json& document, int depth) {
    const json& objects = member(file, "", document, "objects", true);
    if (!objects.is_array()) fail(file, "", "objects", "expected an array of objects");
    for (const json& o : objects) {
      if (!o.is_object() || !o.contains("include")) {
        file.roots.push_back(&build(file, o, nullptr, ""));
        continue;
      }
      if (!o["include"].is_string()) fail(file, "", "include", "expected a scene file name");
      // The scene file is depth 0, so eight files can nest below it and a ninth fails. This also
      // ends a file that includes itself.
      if (depth >= 8) fail(file, "", "include", "included files nest too deep");
      const std::string outer = file.file;
      file.file = o["include"].get<std::string>();
      // Moved, not copied: copying a JSON value recurses as deep as it nests.
      file.documents.push_back(std::make_unique<json>(parse(file.file)));
      // The vector may grow during this call; each document sits behind its own pointer, so the
      // references held here and in pending stay good.
      readObjects(file, *file.documents.back(), depth + 1);
      file.file = outer;
    }
  }

  // Paths start at the top-level objects of the file being filled, so inside a template they start
  // at the template's own root. "A/B/C" finds the first root named A, then walks the rest, "B/C",
  // one child at a time. Needs current_, which fill sets.
  ObjectRef resolveObject(std::string_view path) override {
    if (path.starts_with('@')) return loadTemplate(path.substr(1));
    FileContext& file = *current_;
    GameObject* found = nullptr;
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (GameObject* root : file.roots)
      if (root->name() == first) {
        found = root;
        break;
      }
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    while (found && !rest.empty()) {
      const auto next = rest.find('/');
      found = found->findChild(rest.substr(0, next));
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    if (!found) throw FieldError{"no object at path \"" + std::string(path) + "\""};
    return found->ref();
  }

 private:
  [[noreturn]] void fail(const FileContext& file, std::string objectPath, std::string field,
                         std::string message) {
    throw LoadFailure{
        LoadError{file.file, std::move(objectPath), std::move(field), std::move(message)}};
  }

  // Takes the file name stored with the component: by the time fields are filled, file.file is
  // back to the outer scene file, though the data may come from an included one.
  [[noreturn]] void failIn(const std::string& fileName, std::string objectPath, std::string field,
                           std::string message) {
    throw LoadFailure{
        LoadError{fileName, std::move(objectPath), std::move(field), std::move(message)}};
  }

  // Reads the block of the scene file itself; one in an included file or a template is not looked
  // at. Without the block both settings stay empty and loadSceneFile leaves physics as it is.
  PhysicsSettings readPhysics(const FileContext& file) {
    PhysicsSettings settings;
    if (!file.document.is_object() || !file.document.contains("physics")) return settings;
    const json& block = file.document["physics"];
    if (!block.is_object())
      fail(file, "", "physics", "expected {\"gravity\": [x, y], \"ignore\": [[a, b], ...]}");
    for (auto it = block.begin(); it != block.end(); ++it) {
      try {
        if (it.key() == "gravity") {
          Vec2 gravity;
          FieldTraits<Vec2>::load(it.value(), gravity, *this);
          settings.gravity = gravity;
        } else if (it.key() == "ignore") {
          if (!it.value().is_array())
            throw FieldError{"expected a list of layer pairs [[a, b], ...]"};
          for (const json& pair : it.value()) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() ||
                !pair[1].is_number_integer())
              throw FieldError{"expected a layer pair [a, b], got " + fields::describe(pair)};
            // As 64-bit numbers: 4294967296 must not pass as layer 0.
            const auto a = pair[0].get<std::int64_t>(), b = pair[1].get<std::int64_t>();
            if (a < 0 || a > 31 || b < 0 || b > 31)
              throw FieldError{"layers run from 0 to 31, got " + fields::describe(pair)};
            settings.ignoredLayerPairs.emplace_back(static_cast<int>(a), static_cast<int>(b));
          }
        } else {
          throw FieldError{"unknown physics setting (\"gravity\" or \"ignore\")"};
        }
      } catch (const FieldError& e) {
        fail(file, "", "physics." + it.key(), e.message);
      }
    }
    return settings;
  }

  json parse(const std::string& relativePath) {
    auto text = runtime_.assets().read(relativePath);
    if (!text)
      throw LoadFailure{LoadError{relativePath, "", "", "file not found in the asset folders"}};
    try {
      return json::parse(*text);
    } catch (const json::parse_error& e) {
      throw LoadFailure{
          LoadError{relativePath, "", "", std::string("not valid JSON: ") + e.what()}};
    }
  }

  // A missing optional key returns a shared null that outlives the call, as the result is a
  // reference. A key written as null looks the same to the caller; for a required key the caller's
  // own type check rejects it.
  const json& member(const FileContext& file, const std::string& objectPath, const json& o,
                     const char* key, bool required) {
    static const json kNull;
    if (!o.is_object()) fail(file, objectPath, "", "expected a JSON object");
    auto it = o.find(key);
    if (it == o.end()) {
      if (required) fail(file, objectPath, key, "missing");
      return kNull;
    }
    return *it;
  }

  GameObject& build(FileContext& file, const json& o, GameObject* parent,
                    const std::string& parentPath, int depth = 0) {
    // Each level is a call, and each path holds the ones above it.
    constexpr int kMostObjectNesting = 64;
    // The top object is depth 0, so a chain down to depth 64 passes and depth 65 fails.
    if (depth > kMostObjectNesting)
      fail(file, parentPath, "children", "objects nest more than 64 deep");
    const json& nameValue = member(file, parentPath, o, "name", true);
    if (!nameValue.is_string() || nameValue.get_ref<const std::string&>().empty())
      fail(file, parentPath, "name", "expected a non-empty string");
    const std::string& name = nameValue.get_ref<const std::string&>();
    // Paths are split at '/', so resolveObject could not reach an object whose name holds one.
    if (name.find('/') != std::string::npos)
      fail(file, parentPath, "name", "a name cannot hold '/'");
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;

    GameObject& object = scene_.createObject(name, true);
    if (parent) {
      object.setParent(parent, false);
    }
    // Goes over the keys in the file rather than the known ones, so that a misspelt key is
    // reported instead of ignored.
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& key = it.key();
      const json& v = it.value();
      try {
        if (key == "name" || key == "components" || key == "children") continue;
        if (key == "tag") {
          std::string tag;
          FieldTraits<std::string>::load(v, tag, *this);
          object.setTag(std::move(tag));
        } else if (key == "layer") {
          int layer = 0;
          FieldTraits<int>::load(v, layer, *this);
          if (layer < 0 || layer > 31) throw FieldError{"layers run from 0 to 31"};
          object.setLayer(layer);
        } else if (key == "active") {
          bool active = true;
          FieldTraits<bool>::load(v, active, *this);
          object.setActive(active);
        } else if (key == "position" || key == "rotation" || key == "scale") {
          Vec3 value;
          FieldTraits<Vec3>::load(v, value, *this);
          // A scale of two numbers gets a z of 1: [2, 3] becomes (2, 3, 1).
          if (key == "position")
            object.setLocalPosition(value);
          else if (key == "rotation")
            object.setLocalEulerAngles(value);
          else
            object.setLocalScale(key == "scale" && v.size() == 2 ? Vec3{value.x, value.y, 1}
                                                                 : value);
        } else {
          throw FieldError{"unknown object property"};
        }
      } catch (const FieldError& e) {
        fail(file, path, key, e.message);
      }
    }
    const json& components = member(file, path, o, "components", false);
    if (!components.is_null()) {
      if (!components.is_array()) fail(file, path, "components", "expected an array");
      for (const json& c : components) addComponent(file, object, c, path);
    }
    const json& children = member(file, path, o, "children", false);
    if (!children.is_null()) {
      if (!children.is_array()) fail(file, path, "children", "expected an array");
      for (const json& child : children) build(file, child, &object, path, depth + 1);
    }
    return object;
  }

  void addComponent(FileContext& file, GameObject& object, const json& c, const std::string& path) {
    const json& type = member(file, path, c, "type", true);
    if (!type.is_string()) fail(file, path, "type", "expected a component class name");
    const std::string& typeName = type.get_ref<const std::string&>();
    const ClassInfo* info = ComponentRegistry::instance().find(typeName);
    if (!info) fail(file, path, "type", "unknown component \"" + typeName + "\"");
    Component* component = object.addComponent(typeName);
    file.pending.push_back({component, &c, path, file.file});
  }

  void fill(FileContext& file) {
    // Saved because fill nests: a field with "@name" can load a template, whose own fill sets
    // current_ to its file. Without putting it back, the remaining references here would be looked
    // up in the template.
    FileContext* outer = current_;
    current_ = &file;
    for (std::size_t i = 0; i < file.pending.size(); ++i) {
      const auto& p = file.pending[i];
      const ClassInfo& info = p.component->classInfo();
      const std::string where = p.objectPath;
      for (auto it = p.data->begin(); it != p.data->end(); ++it) {
        const std::string& key = it.key();
        if (key == "type") continue;
        try {
          if (key == "enabled") {
            bool enabled = true;
            FieldTraits<bool>::load(it.value(), enabled, *this);
            p.component->setEnabled(enabled);
            continue;
          }
          const FieldInfo* field = info.field(key);
          if (!field && info.stateOf(key)) throw FieldError{"is run-time state, not scene data"};
          if (!field) throw FieldError{info.name + " has no field \"" + key + "\""};
          field->load(*p.component, it.value(), *this);
        } catch (const FieldError& e) {
          failIn(p.file, where, info.name + "." + key, e.message);
        }
      }
      // Looks for the key, not its value, and runs after the given keys, so a bad value is
      // reported before a missing field of the same component.
      for (const auto& field : info.fields)
        if (field->required() && !p.data->contains(field->name()))
          failIn(p.file, where, info.name + "." + field->name(), "missing (required)");
      // Covers templates as well as the scene's components, since one Loader fills both;
      // checkRules goes through them at the end.
      filled_.push_back({p.component, p.objectPath, p.file});
    }
    current_ = outer;
  }

  // Rules between fields can look at other objects and templates: checked once all are filled.
  void checkRules() {
    for (const Filled& f : filled_) {
      if (const auto problem = f.component->checkData())
        failIn(f.file, f.objectPath, f.component->classInfo().name + "." + problem->fields,
               problem->message);
    }
  }

  // Each template is read once: later references find it by name. The lookup comes before the
  // chain check, so two templates that refer to each other end there, the first being registered
  // already when the second asks for it.
  ObjectRef loadTemplate(std::string_view name) {
    if (GameObject* existing = scene_.findTemplate(name)) return existing->ref();
    // The name becomes part of a file path, hence the limits: "@crate" reads templates/crate.json.
    if (name.empty() || name.find("..") != std::string_view::npos)
      throw FieldError{"bad template name \"" + std::string(name) + "\""};
    // A template's fields load the templates they refer to, and those theirs: a long chain of
    // them would recurse off the stack.
    constexpr int kMostTemplateChain = 64;
    // Counts loads under way at once, not templates in all: 64 may be open inside each other and
    // the next is refused.
    if (templateChain_ >= kMostTemplateChain)
      throw FieldError{"templates refer to templates more than 64 deep, at \"@" +
                       std::string(name) + "\""};
    ++templateChain_;
    struct Leave {
      int& chain;
      ~Leave() { --chain; }
    } leave{templateChain_};
    auto file = std::make_unique<FileContext>();
    file->file = "templates/" + std::string(name) + ".json";
    file->document = parse(file->file);
    const json& root = member(*file, "", file->document, "template", true);
    GameObject& object = build(*file, root, nullptr, "");
    file->roots.push_back(&object);
    // Registered before its fields are read, so that it may refer to itself.
    scene_.addTemplate(std::string(name), object);
    fill(*file);
    templateFiles_.push_back(std::move(file));
    return object.ref();
  }

  struct Filled {
    Component* component;
    std::string objectPath;
    std::string file;
  };

  Runtime& runtime_;
  Scene& scene_;
  FileContext* current_ = nullptr;
  std::vector<Filled> filled_;
  int templateChain_ = 0;
  std::vector<std::unique_ptr<FileContext>> templateFiles_;
};

}  // namespace

std::optional<LoadError> loadSceneFile(Runtime& runtime, std::string_view relativePath) {
  Scene& scene = runtime.scene();
  try {
    Loader loader(runtime);
    PhysicsSettings physics;
    const std::vector<GameObject*> roots = loader.loadScene(relativePath, physics);
    // Set before any object is switched on, so that awake and onEnable run under the scene's own
    // physics settings.
    if (physics.gravity) runtime.physics().setGravity(*physics.gravity);
    for (const auto& [a, b] : physics.ignoredLayerPairs)
      runtime.physics().setLayersCollide(a, b, false);
    // Two loops: every root is in the scene before the first is switched on, so an awake can find
    // roots that come later in the file.
    for (GameObject* root : roots) scene.attachBuilt(*root, nullptr);
    for (GameObject* root : roots) scene.activateBuilt(*root);
  } catch (const LoadFailure& failure) {
    // Also frees objects built but never joined, and the templates registered so far.
    scene.clear();
    return failure.error;
  } catch (const std::exception& e) {
    // Other exceptions carry no place in the data, so only the scene file is named.
    scene.clear();
    return LoadError{std::string(relativePath), "", "", e.what()};
  }
  return std::nullopt;
}

}  // namespace engine
