// The game scene's data is checked for the rules between fields when it loads: a copy of the
// game's own scene and templates with one rule broken fails to load, naming the file, the object
// and the fields, instead of crashing the game levels later.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene_data.h"
#include "game_scene.h"
#include "temp_folder.h"
#include "test_world.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened reads as empty input, which the parser rejects with an exception,
// so a wrong path fails the test at once.
json readJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

// The component of class `type` on the object at `path` ("Hud/Victory") in `objects`.
json& componentAt(json& objects, const std::string& path, const std::string& type) {
  // Walks one name of the path per round, going down through "children". For "Hud/Victory" the
  // first round looks up "Hud" and moves start to 4, and the second takes "Victory" and moves it
  // to 12, past the size of 11, which ends the loop. The result refers into `objects`, so an edit
  // through it changes the document itself.
  json* list = &objects;
  json* found = nullptr;
  for (std::size_t start = 0; start <= path.size();) {
    // The min turns "no further slash" into the end of the path, so the last name needs no special
    // case.
    const std::size_t slash = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, slash - start);
    found = nullptr;
    for (json& o : *list)
      if (o.value("name", "") == name) found = &o;
    if (!found) throw std::runtime_error("no object " + path);
    // An object without children gets a null entry here, which loops as an empty list, so a deeper
    // name ends in the exception above.
    list = &(*found)["children"];
    start = slash + 1;
  }
  for (json& c : (*found)["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type + " on " + path);
}

// One edit that breaks one rule, with the error it must cause.
struct BrokenRule {
  const char* name;
  const char* file;  // relative to the assets
  std::function<void(json&)> breakIt;
  const char* where;  // the start of the error
};

// Each case writes one edited file to an otherwise empty folder, and the other assets still come
// from the game's own folders.
TEST(SceneRules, ABrokenRuleBetweenFieldsStopsTheLoadAndSaysWhere) {
  const std::vector<BrokenRule> cases = {
      {"a 13th submarine without a 5th spawn area", "scenes/game.json",
       [](json& scene) {
         // The expected count of 13 holds only while the scene lists 12 templates before this
         // push.
         componentAt(scene["objects"], "Spawner", "InstantiateEnemys")["SubmarineTs"].push_back(
             "@Submarine0");
       },
       "scenes/game.json: object \"Spawner\", field \"InstantiateEnemys.SubmarineTs\": 13 "
       "templates need 5 spawn areas"},
      {"no boss", "scenes/game.json",
       [](json& scene) {
         componentAt(scene["objects"], "Enemys", "EnemysParent")["SubmarineBossTs"] = json::array();
       },
       "scenes/game.json: object \"Enemys\", field \"EnemysParent.SubmarineBossTs\""},
      {"an empty ship", "scenes/game.json",
       [](json& scene) {
         componentAt(scene["objects"], "Hud", "CanvaScr")["BattleshipTs"][1] = nullptr;
       },
       "scenes/game.json: object \"Hud\", field \"CanvaScr.BattleshipTs\": entry 1 is empty"},
      {"no victory title", "scenes/game.json",
       [](json& scene) {
         componentAt(scene["objects"], "Hud/Victory", "VictoryUI")["vectoryTextSprs"] =
             json::array();
       },
       "scenes/game.json: object \"Hud/Victory\", field \"VictoryUI.vectoryTextSprs\""},
      {"three pickups", "templates/Submarine0.json",
       [](json& t) {
         // A template file holds a single object under "template", so its components are searched
         // directly. Erasing index 3 leaves three of four pickups.
         for (json& c : t["template"]["components"])
           if (c["type"] == "Submarines") c["buffTs"].erase(3);
       },
       "templates/Submarine0.json: object \"Submarine0\", field \"Submarines.buffTs\": needs 4"},
      {"no depth charge", "templates/Battleship0.json",
       [](json& t) {
         for (json& c : t["template"]["components"])
           if (c["type"] == "Battleship") c["OilDrumPreTs"] = json::array();
       },
       "templates/Battleship0.json: object \"Battleship0\", field \"Battleship.OilDrumPreTs\""},
  };
  const testing_support::TempFolder folder;
  const fs::path& dir = folder.path();
  for (const BrokenRule& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the last case's file, which would otherwise still be loaded and report its own error.
    fs::remove_all(dir);
    fs::create_directories(dir / fs::path(c.file).parent_path());
    json data = readJson(fs::path(IRONWAKE_SOURCE_ASSETS) / c.file);
    c.breakIt(data);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load reads it.
    std::ofstream(dir / c.file) << data.dump(1);

    engine::RuntimeOptions options = testing_support::gameOptions();
    // The folder goes in front of the game's own, because the test relies on earlier roots being
    // searched first.
    options.assetRoots.insert(options.assetRoots.begin(), dir);
    testing_support::TestWorld world(options);
    const auto error = world.runtime.loadScene(1);
    ASSERT_TRUE(error);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the rest of the message stays free.
    EXPECT_EQ(error->describe().rfind(c.where, 0), 0u) << error->describe();
  }
  fs::remove_all(dir);
}

}  // namespace
