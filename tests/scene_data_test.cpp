/*
 * Each test writes JSON into a temporary asset folder, loads it through a headless runtime, and
 * checks either the objects that come out or the error that names a file, object path, field and
 * message. SetUp supplies the "@shell" template that many of the scenes refer to, and load()
 * writes the scene and starts a new world for it. Since load() replaces world_, objects taken from
 * an earlier load must not be used after the next one. Tests that need more than one scene in the
 * list build their own world instead.
 */
#include "engine/scene_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/fields.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {
using testing_support::TestWorld;

// A component with one field for each kind of value the scenes below supply: object references, a
// number, a list of references, a string and a colour. The names given in declare() are the JSON
// keys, and errors repeat them after the type, as in "Gun.rate".
class Gun : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Gun>& c) {
    // Leaving out "shell" fails the load, as the MissingRequiredField case shows. The other fields
    // may be absent, so a scene that isn't about them can omit them.
    c.required("shell", &Gun::shell)
        .field("target", &Gun::target)
        .field("rate", &Gun::rate)
        .field("barrels", &Gun::barrels)
        .field("label", &Gun::label)
        .field("tint", &Gun::tint);
  }
  engine::ObjectRef shell, target;
  float rate = 1;
  std::vector<engine::ObjectRef> barrels;
  std::string label;
  engine::Color32 tint;
};
IRONWAKE_COMPONENT(Gun)

class SceneData : public ::testing::Test {
 protected:
  void SetUp() override {
    // An output stream doesn't create missing folders, so both must exist before the first
    // write().
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "templates");
    write("templates/shell.json", R"({"template": {"name": "Shell", "tag": "Finish",
        "children": [{"name": "Fuse", "position": [0, 1]}]}})");
  }

  void write(const std::string& relative, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a load reads it. Writing to the same name again replaces the old contents.
    std::ofstream(root_ / relative) << text;
  }

  // Returns an empty optional when the load succeeds, so tests read `ASSERT_FALSE(error)` as
  // success. The world stays in world_ for the test to look into after either result.
  std::optional<engine::LoadError> load(const std::string& sceneText) {
    write("scenes/test.json", sceneText);
    engine::RuntimeOptions options;
    options.assetRoots = {root_};
    options.scenes = {"scenes/test.json"};
    // The new world is built first, and then the assignment destroys the one from any earlier
    // load.
    world_ = std::make_unique<TestWorld>(options);
    return world_->runtime.loadScene(0);
  }

  // Declared before world_ and so destroyed after it: the asset files outlive the runtime that
  // reads them.
  testing_support::TempFolder root_;
  std::unique_ptr<TestWorld> world_;
};

TEST_F(SceneData, LoadsObjectsComponentsReferencesAndTemplates) {
  // "target" names Buoy, which comes later in the file, so a reference can't be settled while its
  // own object is being read. "Ship/Barrel" likewise points to a child by its full path from the
  // top level.
  auto error = load(R"({"objects": [
    {"name": "Ship", "tag": "Player", "layer": 8, "position": [1, 2, 3], "children": [
      {"name": "Barrel", "active": false}],
     "components": [{"type": "Gun", "shell": "@shell", "target": "Buoy", "rate": 2.5,
                     "barrels": ["Ship/Barrel", null], "label": "aft", "tint": "#ff8000"}]},
    {"name": "Buoy"}]})");
  ASSERT_FALSE(error) << error->describe();
  engine::Scene& scene = world_->scene();
  engine::GameObject* ship = scene.findByPath("Ship");
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->tag(), "Player");
  EXPECT_EQ(ship->layer(), 8);
  EXPECT_FALSE(scene.findByPath("Ship/Barrel")->activeSelf());
  auto* gun = ship->getComponent<Gun>();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->target.get(), scene.findByPath("Buoy"));
  EXPECT_FLOAT_EQ(gun->rate, 2.5f);
  // The null entry keeps its place as an empty reference instead of being dropped, so indices
  // match the JSON.
  ASSERT_EQ(gun->barrels.size(), 2u);
  EXPECT_EQ(gun->barrels[0].get(), scene.findByPath("Ship/Barrel"));
  EXPECT_FALSE(gun->barrels[1]);
  // ff, 80 and 00 are 255, 128 and 0; with no alpha digits in the text, alpha becomes 255.
  EXPECT_EQ(gun->tint, (engine::Color32{255, 128, 0, 255}));
  ASSERT_TRUE(gun->shell);
  EXPECT_TRUE(gun->shell->isTemplate());
  EXPECT_EQ(gun->shell->tag(), "Finish");
  EXPECT_EQ(scene.findWithTag("Finish"), nullptr) << "templates are not part of the scene";
}

// One broken scene and where its error must point. `field` is "Gun.x" for a component's field and
// a bare key for the object's own; `objectPath` is empty where no named object is at fault.
// `messagePart` need only occur somewhere in the message.
struct BadCase {
  const char* name;
  const char* scene;
  const char* objectPath;
  const char* field;
  const char* messagePart;
};

class BadSceneData : public SceneData, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSceneData, NamesTheFileTheObjectAndTheField) {
  const BadCase c = GetParam();
  auto error = load(c.scene);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "scenes/test.json");
  EXPECT_EQ(error->objectPath, c.objectPath);
  EXPECT_EQ(error->field, c.field);
  EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << error->describe();
  EXPECT_EQ(world_->scene().objectCount(), 0u) << "a failed load leaves nothing behind";
}

// Some cases turn on a detail. In WrongEntryInArray "Ship" is valid entry 0, so the 3 is reported
// as entry 1. 4294967296 is 2^32, which would become 0, a valid layer, if it were cut to 32 bits
// before the range check. "rat" is a misspelt "rate" and must be refused, not ignored. The lambda
// uses each case's name as the test's name, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneData,
    ::testing::Values(
        BadCase{"MissingRequiredField",
                R"({"objects": [{"name": "Ship", "components": [{"type": "Gun"}]}]})", "Ship",
                "Gun.shell", "missing"},
        BadCase{"ReferenceToNothing",
                R"({"objects": [{"name": "A", "children": [{"name": "Ship", "components": [
                    {"type": "Gun", "shell": "@shell", "target": "A/Nowhere"}]}]}]})",
                "A/Ship", "Gun.target", "no object at path \"A/Nowhere\""},
        BadCase{"WrongType", R"({"objects": [{"name": "Ship", "components": [
                    {"type": "Gun", "shell": "@shell", "rate": "fast"}]}]})",
                "Ship", "Gun.rate", "expected a number"},
        BadCase{"UnknownComponent",
                R"({"objects": [{"name": "Ship", "components": [{"type": "Sonar"}]}]})", "Ship",
                "type", "unknown component \"Sonar\""},
        BadCase{"UnknownField", R"({"objects": [{"name": "Ship", "components": [
                    {"type": "Gun", "shell": "@shell", "rat": 2}]}]})",
                "Ship", "Gun.rat", "no field"},
        BadCase{"WrongEntryInArray", R"({"objects": [{"name": "Ship", "components": [
                    {"type": "Gun", "shell": "@shell", "barrels": ["Ship", 3]}]}]})",
                "Ship", "Gun.barrels", "entry 1"},
        BadCase{"LayerOutOfRange", R"({"objects": [{"name": "Ship", "layer": 40}]})", "Ship",
                "layer", "0 to 31"},
        BadCase{"IgnoredLayerBeyondTheIntRange",
                R"({"physics": {"ignore": [[4294967296, 1]]}, "objects": []})", "",
                "physics.ignore", "0 to 31"},
        BadCase{"NotJson", R"({"objects": [)", "", "", "not valid JSON"},
        BadCase{"NoName", R"({"objects": [{"tag": "x"}]})", "", "name", "missing"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SceneData, IncludedPartsShareOnePathSpaceAndErrorsNameThePart) {
  write("scenes/hud.json", R"({"objects": [{"name": "Hud", "components": [
      {"type": "Gun", "shell": "@shell", "target": "Buoy"}]}]})");
  // Hud refers to Buoy, which exists only in the including scene and after the include, so paths
  // are looked up over the joined whole.
  auto error = load(R"({"objects": [{"include": "scenes/hud.json"}, {"name": "Buoy"}]})");
  ASSERT_FALSE(error) << error->describe();
  EXPECT_EQ(world_->scene().findByPath("Hud")->getComponent<Gun>()->target.get(),
            world_->scene().findByPath("Buoy"));
  write("scenes/hud.json",
        R"({"objects": [{"name": "Hud", "components": [{"type": "Gun", "shell": 5}]}]})");
  // The 5 stands in the included part, so the error must name hud.json although test.json is the
  // scene being loaded.
  error = load(R"({"objects": [{"include": "scenes/hud.json"}]})");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "scenes/hud.json");
  EXPECT_EQ(error->field, "Gun.shell");
}

TEST_F(SceneData, ASceneLoadWaitsForTheEndOfTheFrameAndEndsEveryOldObject) {
  write("scenes/second.json", R"({"objects": [{"name": "Harbour"}]})");
  write("scenes/test.json",
        R"({"objects": [{"name": "Ship", "components": [{"type": "Gun", "shell": "@shell"}]}]})");
  // load() lists a single scene, so this test sets up its own world; a scene's position in the
  // list is the index passed to loadScene and requestSceneLoad.
  engine::RuntimeOptions options;
  options.assetRoots = {root_};
  options.scenes = {"scenes/test.json", "scenes/second.json"};
  TestWorld world(options);
  ASSERT_FALSE(world.runtime.loadScene(0));
  // A reference turns false once its object is gone, where a plain pointer would be left dangling
  // and couldn't be tested.
  engine::ObjectRef ship = world.scene().findByPath("Ship")->ref();
  // 30 frames of 1/60 s make 0.5 s, which is what the clock check at the end (more than 0.4) rests
  // on.
  world.frames(30);
  world.runtime.requestSceneLoad(1);
  EXPECT_TRUE(ship) << "the old scene runs to the end of the frame";
  world.frames(1);
  EXPECT_FALSE(ship);
  EXPECT_EQ(world.runtime.sceneIndex(), 1);
  EXPECT_NE(world.scene().findByPath("Harbour"), nullptr);
  EXPECT_NEAR(world.runtime.clock().timeSinceSceneLoad(), 0.0f, 1e-6f);
  EXPECT_GT(world.runtime.clock().time(), 0.4f) << "the game clock itself goes on";
}

TEST_F(SceneData, BadDataFoundWhileLoadingDuringPlayIsFatal) {
  engine::RuntimeOptions options;
  options.assetRoots = {root_};
  options.scenes = {"scenes/test.json", "scenes/missing.json"};
  write("scenes/test.json", R"({"objects": []})");
  TestWorld world(options);
  ASSERT_FALSE(world.runtime.loadScene(0));
  // The second scene's file is never written. The request only takes effect during the next frame,
  // so the failure is read from fatalError() afterwards.
  world.runtime.requestSceneLoad(1);
  world.frames(1);
  ASSERT_TRUE(world.runtime.fatalError());
  EXPECT_NE(world.runtime.fatalError()->find("scenes/missing.json"), std::string::npos);
  EXPECT_TRUE(world.runtime.quitRequested());
}

TEST_F(SceneData, AMissingTemplateNamesTheTemplateFile) {
  auto error = load(
      R"({"objects": [{"name": "Ship", "components": [{"type": "Gun", "shell": "@nothing"}]}]})");
  ASSERT_TRUE(error);
  // "@nothing" stands for templates/nothing.json, and the error names that path rather than the
  // scene holding the reference.
  EXPECT_EQ(error->file, "templates/nothing.json");
}

// Data nested far deeper than any scene has stops the load with the file, object and field,
// instead of running the loader off its stack.
TEST_F(SceneData, DeepNestingStopsTheLoadAndSaysWhere) {
  const auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  // `file` is null where the test leaves the file open, as in the template chain. `objectStart` is
  // only the beginning of the path, because the full path of a deeply nested object is long.
  struct Case {
    const char* name;
    std::string scene;
    const char* file;
    const char* objectStart;
    const char* field;
    const char* messagePart;
  };
  // Templates that each refer to the next, 70 long.
  for (int i = 0; i < 70; ++i)
    write("templates/link" + std::to_string(i) + ".json",
          R"({"template": {"name": "Link", "components": [{"type": "Gun", "shell": "@link)" +
              std::to_string(i + 1) + R"("}]}})");
  // Ends the chain. link0 to link69 each name the next, so all 71 files exist and are well formed,
  // and only the depth can stop the load.
  write("templates/link70.json", R"({"template": {"name": "Link"}})");
  std::filesystem::create_directories(root_ / "anim");
  write("anim/empty.json", "");
  // The brackets balance, so depth is the only thing wrong with this file; the empty one above
  // fails as JSON instead.
  write("anim/deep.json", repeat("[", 100000) + repeat("]", 100000));
  const std::vector<Case> cases = {
      {"children 20,000 deep",
       R"({"objects": [)" + repeat(R"({"name": "O", "children": [)", 20000) +
           R"({"name": "Last"})" + repeat("]}", 20000) + "]}",
       "scenes/test.json", "O/O/O", "children", "nest more than 64 deep"},
      {"a wrongly typed value 80,000 deep",
       R"({"objects": [{"name": "Ship", "components": [{"type": "Gun", "shell": "@shell", "rate": )" +
           repeat("[", 80000) + repeat("]", 80000) + "}]}]}",
       "scenes/test.json", "Ship", "Gun.rate", "expected a number, got [[[["},
      {"templates referring to templates",
       R"({"objects": [{"name": "Ship", "components": [{"type": "Gun", "shell": "@link0"}]}]})",
       nullptr, "Link", "Gun.shell", "more than 64 deep"},
      {"an empty animation file",
       R"({"objects": [{"name": "Sub", "components": [{"type": "AnimationPlayer", "clip": "anim/empty.json"}]}]})",
       "scenes/test.json", "Sub", "AnimationPlayer.clip", "anim/empty.json: not valid JSON"},
      {"an animation file 100,000 deep",
       R"({"objects": [{"name": "Sub", "components": [{"type": "AnimationPlayer", "clip": "anim/deep.json"}]}]})",
       "scenes/test.json", "Sub", "AnimationPlayer.clip", "nests deeper than 256"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto error = load(c.scene);
    ASSERT_TRUE(error);
    if (c.file) {
      EXPECT_EQ(error->file, c.file);
    }
    // rfind with start position 0 can match only at the very beginning, which makes this a "starts
    // with" check. The description is cut to 200 characters to keep a failure readable.
    EXPECT_EQ(error->objectPath.rfind(c.objectStart, 0), 0u) << error->describe().substr(0, 200);
    EXPECT_EQ(error->field, c.field);
    EXPECT_NE(error->message.find(c.messagePart), std::string::npos) << error->message;
    EXPECT_EQ(world_->scene().objectCount(), 0u);
  }
}

}  // namespace
