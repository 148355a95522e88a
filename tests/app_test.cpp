/*
 * Checks the application layer with GoogleTest, from single functions up to whole headless runs.
 * Plain tests hand one function made-up arguments, paths or script text and compare its result and
 * error message. Tests on the Runner fixture write a small scene, a template and a script into a
 * temporary folder, point IRONWAKE_ASSETS at it, and compare the exit code and two captured
 * streams. Scripts drive one Box object whose Counter has step 2. Environment variables and the
 * preferences file outlive a single run, so the order of set-up, runs and clean-up inside a test
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "app/data_folders.h"
#include "app/options.h"
#include "app/run.h"
#include "app/save_location.h"
#include "app/scenario.h"
#include "engine/assets.h"
#include "engine/fields.h"
#include "engine/file_source.h"
#include "temp_folder.h"

namespace {

// One command line and the verdict expected for it. errorPart is matched as a substring, so
// wording around it may change without breaking the case.
struct OptionCase {
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: accepted
};

class CommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandLine, AcceptsGoodOptionsAndNamesWhatIsWrong) {
  const OptionCase c = GetParam();
  std::string error;
  auto options = app::parseOptions(c.args, error);
  // A null errorPart expects a filled optional; otherwise the optional must be empty and the
  // message must contain the part. The message is streamed in both branches, so a failure shows
  // what the parser said.
  if (!c.errorPart) {
    EXPECT_TRUE(options) << error;
  } else {
    EXPECT_FALSE(options);
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

// "--fps" alone tests a missing value, "fast" a value that is no number, and "0" a number out of
// range. The "nan" case needs its own refusal: comparisons such as nan < 0 are false, so a plain
// check for negative values would let it through.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        OptionCase{
            {"--headless", "--fps", "30", "--seconds", "2.5", "--seed", "7", "--size", "2400x1080"},
            nullptr},
        OptionCase{{"--frobnicate"}, "unknown option \"--frobnicate\""},
        OptionCase{{"--fps"}, "--fps needs"}, OptionCase{{"--fps", "fast"}, "is not a number"},
        OptionCase{{"--fps", "0"}, "between"}, OptionCase{{"--size", "wide"}, "WIDTHxHEIGHT"},
        OptionCase{{"--seconds", "-1"}, "negative"}, OptionCase{{"--at", "2.5"}, nullptr},
        OptionCase{{"--at", "nan"}, "--at"}, OptionCase{{"--at", "inf"}, "--at"},
        OptionCase{{"--at", "-5"}, "--at"}, OptionCase{{"--version"}, nullptr}));

TEST(DataFolders, BesideTheExecutableThenTheEnvironmentThenTheSourceTree) {
  // The executable folder ends in a slash here, which std::filesystem treats as an empty last
  // element: parent_path() of "/opt/game/bin/" is "/opt/game/bin", not "/opt/game". The expected
  // share folder shows that the slash must not change the result. The empty entry between the two
  // colons is dropped, leaving /a and /b.
  const auto places = app::dataPlaces(std::filesystem::path("/opt/game/bin/"), "/a::/b");
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0], app::DataPlace{"/opt/game/share/ironwake"});
  // Both folders from the variable form one place, not two. The extra parentheses keep the
  // preprocessor from splitting the macro argument at the comma inside the braces.
  EXPECT_EQ(places[1], (app::DataPlace{"/a", "/b"}));
  EXPECT_EQ(places[2].size(), 2u) << "the source assets and the build's generated folder";
  // Without an executable folder or IRONWAKE_ASSETS only the source tree is left.
  EXPECT_EQ(app::dataPlaces(std::nullopt, "").size(), 1u);
  // A null pointer is what getenv returns for an unset variable, so it must count the same as an
  // empty value.
  EXPECT_EQ(app::dataPlaces(std::nullopt, nullptr).size(), 1u);
}

TEST(DataFolders, TheFirstPlaceWithTheSceneListWinsAndNoneNamesEveryFolder) {
  const testing_support::TempFolder dir;
  for (const char* place : {"installed/share/ironwake/scenes", "listed/scenes"}) {
    std::filesystem::create_directories(dir / place);
    // The temporary stream closes at the end of the statement, so the list is on disk before
    // findData looks for it.
    std::ofstream(dir / place / "scenes.json") << "[]";
  }
  std::filesystem::create_directories(dir / "installed/bin");
  std::string error;
  // Both candidate places hold a scene list, so the result depends on order alone: the share
  // folder next to installed/bin comes before the folder named by the variable.
  const auto places = app::dataPlaces(dir / "installed/bin", (dir / "listed").c_str());
  const auto found = app::findData(places, engine::plainFiles(), error);
  ASSERT_TRUE(found) << error;
  EXPECT_EQ(*found, app::DataPlace{dir / "installed/share/ironwake"});

  // Two places, the second made of two folders. The error has to name three folders, which shows
  // that it walks into each place and does not stop at the first folder.
  const std::vector<app::DataPlace> empty = {{dir / "nothing"}, {dir / "none", dir / "neither"}};
  EXPECT_FALSE(app::findData(empty, engine::plainFiles(), error));
  for (const char* folder : {"nothing", "none", "neither"})
    EXPECT_NE(error.find((dir / folder).string()), std::string::npos) << error;
  EXPECT_NE(error.find("IRONWAKE_ASSETS"), std::string::npos) << error;
}

TEST(Scenario, ParseErrorsNameTheLine) {
  std::string error;
  EXPECT_FALSE(app::Scenario::parse("wait 1\nlaunch rockets\n", {}, error));
  EXPECT_EQ(error, "line 2: unknown command \"launch\"");
  EXPECT_FALSE(app::Scenario::parse("# fine\ncall type:X\n", {}, error));
  EXPECT_EQ(error, "line 2: \"call\" is missing its arguments");
  EXPECT_FALSE(app::Scenario::parse("print type:Camera\n", {}, error));
  EXPECT_EQ(error, "line 1: \"print\" is missing its arguments");
  EXPECT_FALSE(app::Scenario::parse("repeat 2\nwait 1\n", {}, error));
  EXPECT_EQ(error, "line 1: \"repeat\" without \"end\"");
  EXPECT_FALSE(app::Scenario::parse("end\n", {}, error));
  EXPECT_EQ(error, "line 1: \"end\" without \"repeat\"");
  EXPECT_FALSE(app::Scenario::parse("print \"open quote\n", {}, error));
  EXPECT_NE(error.find("unclosed quote"), std::string::npos);
}

// Saves move from the XDG path to the system's folder for the game on first use there; a store
// already at the new place wins, and where the system gives no folder the XDG path stays.
TEST(SaveLocation, AStoreAtTheOldPlaceMovesToTheSystemsFolderOnce) {
  const testing_support::TempFolder dir;
  const auto old = dir / "xdg/ironwake/prefs.json";
  const auto folder = dir / "system";
  std::filesystem::create_directories(old.parent_path());
  // Reads through stream buffer iterators, which keep whitespace and line ends, so the comparison
  // covers the exact content. A file that can't be opened reads as an empty string.
  auto read = [](const std::filesystem::path& f) {
    std::ifstream in(f);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  EXPECT_EQ(app::saveFile(std::nullopt, old), old);
  // With no store at the old place the new path is still returned, but no file is created there,
  // as the next check shows.
  EXPECT_EQ(app::saveFile(folder, old), folder / "prefs.json") << "nothing to move";
  EXPECT_FALSE(std::filesystem::exists(folder / "prefs.json"));

  std::ofstream(old) << "old progress";
  EXPECT_EQ(app::saveFile(folder, old), folder / "prefs.json");
  EXPECT_EQ(read(folder / "prefs.json"), "old progress");
  EXPECT_FALSE(std::filesystem::exists(old)) << "moved, not copied";

  // Puts a second store at the old place while the new one exists. Moving again would overwrite
  // the newer progress, so both files must keep their content.
  std::ofstream(old) << "older progress";
  EXPECT_EQ(app::saveFile(folder, old), folder / "prefs.json");
  EXPECT_EQ(read(folder / "prefs.json"), "old progress") << "the store at the new place wins";
  EXPECT_EQ(read(old), "older progress") << "and the other is left alone";
}

struct BadLine {
  std::string text;
  const char* error;  // the whole message
};

TEST(Scenario, EveryLineIsCheckedAgainstItsCommandWhenTheFileIsRead) {
  // 180,000 characters nested 90,000 deep, far past the limit of 64. The parser must answer with a
  // message before its recursion could use up the call stack.
  const std::string deep = std::string(90000, '[') + std::string(90000, ']');
  // The repeat counts probe both sides of the number handling: 999999999999 doesn't fit in 32
  // bits, 1000001 is one above the limit, and -1 is refused as malformed, with a different
  // message. Messages are compared whole, so a change of wording in the parser has to be made here
  // too.
  const std::vector<BadLine> cases = {
      {"set type:Counter count " + deep, "line 1: a value nests deeper than 64 levels"},
      {"expect type:Counter count == " + deep, "line 1: a value nests deeper than 64 levels"},
      {"repeat 999999999999\nend", "line 1: repeat counts go up to 1000000"},
      {"repeat 1000001\nend", "line 1: repeat counts go up to 1000000"},
      {"repeat -1\nend", "line 1: expected repeat N"},
      {"print type:Counter count extra", "line 1: too many words for \"print TARGET MEMBER\""},
      {"quit now", "line 1: too many words for \"quit\""},
      {"call Box Counter.add", "line 1: unknown target \"Box\" (tag:, name:, path:, type: or id:)"},
      {"expect type:Counter count ~ 3", "line 1: unknown comparison \"~\""},
      {"wait until type:Counter count",
       "line 1: expected TARGET MEMBER OP VALUE, TARGET exists|missing, "
       "prefs:KEY OP VALUE or prefs:KEY present|absent"},
      {"wait until path:A exists timeout soon", "line 1: bad timeout \"soon\""},
      {"wait soon", "line 1: expected wait SECONDS, wait frames N or wait until CONDITION"},
      {"prefs int _Level 4.5", "line 1: \"4.5\" is not a int"},
      {"prefs float _Speed 1e300", "line 1: \"1e300\" is not a float"},
      {"move path:Box 1 far", "line 1: \"far\" is not a number"},
  };
  for (const BadLine& c : cases) {
    // Cuts the trace to 60 characters because the two nesting cases would otherwise print 180,000
    // each.
    SCOPED_TRACE(c.text.substr(0, 60));
    std::string error;
    EXPECT_FALSE(app::Scenario::parse(c.text, {}, error));
    EXPECT_EQ(error, c.error);
  }
}

// A counter to drive from scripts.
class Counter : public engine::Component {
 public:
  // Sets what scripts and scene files may reach. Members declared with field can be set by both,
  // while calls is declared with state and can be read but not set. The two method entries make
  // add and addTimes callable by name.
  static void declare(engine::ClassBuilder<Counter>& c) {
    c.field("count", &Counter::count)
        .field("step", &Counter::step)
        .method("add", &Counter::add)
        .method("addTimes", &Counter::addTimes);
    c.field("original", &Counter::original).state("calls", &Counter::calls);
  }
  // Counts itself in calls, unlike addTimes, so calls tells how often add ran whatever the step
  // was.
  void add() {
    count += step;
    ++calls;
  }
  void addTimes(int times) { count += step * times; }
  int count = 0;
  // The default of 1 applies when a scene leaves the step out; the scene from SetUp sets 2, so
  // there one add gives count 2.
  int step = 1;
  engine::ObjectRef original;
  int calls = 0;  // run-time state
};
IRONWAKE_COMPONENT(Counter)

class Runner : public ::testing::Test {
 protected:
  // Folders are created before the files in them because an ofstream does not create missing
  // folders. The variable is set before a test body runs, so app::run finds this scene list;
  // TearDown unsets it so that later tests don't look in a folder that belonged to this one.
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "scenes");
    write("scenes/scenes.json", R"(["scenes/counter.json"])");
    std::filesystem::create_directories(dir_ / "templates");
    write("templates/Crate.json", R"({"template": {"name": "Crate"}})");
    write("scenes/counter.json", R"({"objects": [{"name": "Box", "tag": "Player",
        "components": [{"type": "Counter", "step": 2, "original": "@Crate"}]}]})");
    setenv("IRONWAKE_ASSETS", dir_.path().c_str(), 1);
  }
  void TearDown() override { unsetenv("IRONWAKE_ASSETS"); }
  // Replaces the whole file. The temporary stream closes before the function returns, so a run
  // started next reads the complete text.
  void write(const std::string& relative, const std::string& text) {
    std::ofstream(dir_ / relative) << text;
  }

  // Plays a script in a fresh run and returns its exit code. The streams are emptied first, so
  // out_ and err_ hold the last run alone and a test must copy text it needs later. The scene
  // starts over with every call, but prefs.json stays in the folder and carries over between runs
  // of one test.
  int runScript(const std::string& script, std::vector<std::string> extra = {}) {
    write("script.txt", script);
    std::vector<std::string> args = {"--headless", "--script", (dir_ / "script.txt").string(),
                                     "--prefs", (dir_ / "prefs.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    auto options = app::parseOptions(args, error);
    EXPECT_TRUE(options) << error;
    out_.str("");
    err_.str("");
    app::GameHooks hooks;
    // Gives scripts the extra command "bump", which expands to one call of add on the object
    // tagged Player.
    hooks.scenarioAliases["bump"] = {"call tag:Player Counter.add"};
    hooks.checkAssets = checkAssets_;
    return app::run(*options, hooks, out_, err_);
  }

  testing_support::TempFolder dir_;
  std::ostringstream out_, err_;
  // Copied into the hooks by runScript, so a test has to assign it before the run. It stays empty
  // in tests that need no check.
  std::function<std::optional<std::string>(const engine::Assets&)> checkAssets_;
};

// The count goes 2, 4 through add and bump, then 10 through addTimes 3 with step 2. Step 5 takes
// it to 15, which is printed. The nested repeats bump 3 x 2 = 6 times and add 30, giving 45, and
// repeat 0 skips its body. The last expectation passes on its second half, and the final wait ends
// at once because 45 > 40.
TEST_F(Runner, PlaysCallsWaitsQueriesAndPreferences) {
  const int code = runScript(R"(prefs int _Level 4
call type:Counter add
bump
call path:Box Counter.addTimes 3
wait 0.5
expect type:Counter count == 10
set type:Counter step 5
call type:Counter add
print tag:Player Counter.count
expect prefs:_Level == 4
expect prefs:_Merit absent
expect path:Box active == true
wait frames 3
expect path:Nowhere missing
repeat 3
repeat 2
bump
end
end
repeat 0
bump
end
expect type:Counter count == 45
expect type:Counter count == 1 or path:Box active == true
wait until path:Later exists or type:Counter count > 40
)");
  EXPECT_EQ(code, app::kOk) << err_.str();
  EXPECT_NE(out_.str().find("tag:Player Counter.count = 15"), std::string::npos) << out_.str();
}

TEST_F(Runner, AFailedExpectationNamesTheLineAndExitsNonZero) {
  // Every runScript call loads the scene anew, so the count is back at 0 for each of these three
  // scripts.
  EXPECT_EQ(runScript("expect type:Counter count == 3\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("line 1: expected type:Counter count == 3, but it is 0"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(runScript("call type:Counter addTimes many\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("expected a whole number"), std::string::npos);
  EXPECT_EQ(runScript("call type:Counter explode\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("no operation \"explode\""), std::string::npos);
}

TEST_F(Runner, BadSceneDataExitsWithTheFileObjectAndField) {
  write("scenes/counter.json",
        R"({"objects": [{"name": "Box", "components": [{"type": "Counter", "step": "two"}]}]})");
  EXPECT_EQ(runScript("wait 1\n"), app::kBadData);
  EXPECT_NE(err_.str().find("scenes/counter.json: object \"Box\", field \"Counter.step\""),
            std::string::npos)
      << err_.str();
}

TEST_F(Runner, GameDataThatDoesNotReadExitsWithItsErrorBeforeTheFirstScene) {
  write("scenes/counter.json",
        R"({"objects": [{"name": "Box", "components": [{"type": "Counter"}]}]})");
  // The hook returns no value when the data is fine and a message otherwise. The run prints that
  // message with a line end and stops with kBadData.
  checkAssets_ = [](const engine::Assets& assets) -> std::optional<std::string> {
    if (assets.read("text/strings.json")) return std::nullopt;
    return "text/strings.json: not found in the asset folders";
  };
  EXPECT_EQ(runScript("print type:Counter count\n"), app::kBadData);
  EXPECT_EQ(err_.str(), "text/strings.json: not found in the asset folders\n");
  // The script's print would have written to out_, so an empty stream shows that no script line
  // was played.
  EXPECT_EQ(out_.str(), "") << "no scene ran";
  std::filesystem::create_directories(dir_ / "text");
  write("text/strings.json", "{}");
  EXPECT_EQ(runScript("print type:Counter count\n"), app::kOk) << err_.str();
}

struct DamagedSave {
  const char* name;
  // Writes the content under test to the path it is given; the loop has removed the previous
  // case's file by then.
  std::function<void(const std::filesystem::path&)> damage;
  bool setAside;  // false: the file was sound after all and loads
};

TEST_F(Runner, ADamagedSaveIsSetAsideOnceAndTheGamePlaysFromDefaults) {
  const std::string longKey(10000, 'k');
  const std::vector<DamagedSave> cases = {
      {"truncated",
       [](const auto& f) {
         std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {"_Level": {"in)";
       },
       true},
      {"random bytes",
       [](const auto& f) {
         std::ofstream out(f, std::ios::binary);
         // The bytes look random but are the same in every run: i = 0 gives 0, i = 1 gives 138,
         // and the sequence repeats every 251 bytes. The largest product, 4095 x 7919, fits in an
         // int.
         for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) % 251));
       },
       true},
      {"huge", [](const auto& f) { std::ofstream(f) << std::string(5 << 20, ' '); }, true},
      {"wrong types",
       [](const auto& f) {
         std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {"_Level": {"int": "two"}}})";
       },
       true},
      {"a 10,000-character key",
       [&](const auto& f) {
         // A long key is unusual but valid JSON, so this save loads without a message. Its key is
         // not _Level, so the script's "absent" check holds here as well.
         std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {")" << longKey
                          << R"(": {"int": 1}}})";
       },
       false},
  };
  for (const DamagedSave& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the last case left. A remaining damaged-1 file could satisfy the existence
    // check for the wrong case, or push the next one to another name. remove_all accepts a path
    // that doesn't exist, as in the first round.
    std::filesystem::remove_all(dir_ / "prefs.json");
    std::filesystem::remove_all(dir_ / "prefs.json.damaged-1");
    c.damage(dir_ / "prefs.json");
    ASSERT_EQ(runScript("expect prefs:_Level absent\ncall type:Counter add\n"), app::kOk)
        << err_.str();
    const std::string messages = err_.str();
    if (c.setAside) {
      // Counting line ends checks that the player is told once, not once per failed read.
      EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
      EXPECT_NE(messages.find("prefs.json.damaged-1"), std::string::npos) << messages;
      EXPECT_TRUE(std::filesystem::exists(dir_ / "prefs.json.damaged-1"))
          << "the damaged file is kept";
    } else {
      EXPECT_TRUE(messages.empty()) << messages;
    }
  }
}

TEST_F(Runner, AScriptThatIsNoTextFileIsBadDataNamingIt) {
  const std::filesystem::path scenes = dir_ / "scenes";
  // /dev/zero never ends and reports no useful size, so the reader has to stop by counting what it
  // has read. The explicit std::string gives both pairs the same type, which the braced list needs
  // for deduction.
  for (const auto& [path, message] :
       {std::pair{scenes.string(), ": is a folder, not a script"},
        std::pair{std::string("/dev/zero"), ": is longer than 4 MiB"}}) {
    std::string error;
    auto options = app::parseOptions(
        {"--headless", "--script", path, "--prefs", (dir_ / "prefs.json").string()}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(app::run(*options, {}, out_, err_), app::kBadData);
    EXPECT_NE(err_.str().find(path + message), std::string::npos) << err_.str();
    // app::run is called directly here, without runScript's clearing, so the message has to be
    // removed before the next case.
    err_.str("");
  }
}

TEST_F(Runner, RunLimitsHoldInsideRepeats) {
  // A million million calls without a wait: the run still ends at its frame or time limit, the
  // lines spread over the frames it had.
  const std::string loop = "repeat 1000000\nrepeat 1000000\nbump\nend\nend\n";
  EXPECT_EQ(runScript(loop, {"--frames", "3", "--dump"}), app::kOk) << err_.str();
  EXPECT_NE(out_.str().find("\"frame\": 3"), std::string::npos) << out_.str().substr(0, 80);
  // At 60 frames per second 0.05 s is three frames, so the time limit cuts the loop at about the
  // same point as --frames 3 did.
  EXPECT_EQ(runScript(loop, {"--seconds", "0.05", "--fps", "60"}), app::kOk) << err_.str();
}

TEST_F(Runner, StateIsReadLikeAFieldButNeverSet) {
  EXPECT_EQ(runScript("bump\nbump\nexpect type:Counter calls == 2\nprint type:Counter calls\n",
                      {"--dump"}),
            app::kOk)
      << err_.str();
  EXPECT_NE(out_.str().find("type:Counter calls = 2"), std::string::npos) << out_.str();
  // The raw string contains the line breaks and indentation of the dump, so a change in the dump's
  // layout breaks this check even when the value is right.
  EXPECT_NE(out_.str().find(R"("state": {
            "calls": 2
          })"),
            std::string::npos)
      << out_.str();
  EXPECT_EQ(runScript("set type:Counter calls 5\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("line 1: Counter.calls is run-time state: it can be read, not set"),
            std::string::npos)
      << err_.str();
  // Replaces the scene for the next run with one that tries to set calls, which must be refused
  // while loading, before the script plays.
  write("scenes/counter.json",
        R"({"objects": [{"name": "Box", "components": [{"type": "Counter", "calls": 1}]}]})");
  EXPECT_EQ(runScript("wait 1\n"), app::kBadData);
  EXPECT_NE(
      err_.str().find("object \"Box\", field \"Counter.calls\": is run-time state, not scene data"),
      std::string::npos)
      << err_.str();
}

TEST_F(Runner, SpawnsMovesTurnsAndSwitchesObjects) {
  ASSERT_EQ(runScript(R"(spawn Crate 3 -2
expect name:Crate position == [3,-2,0]
move name:Crate -1 4
rotate name:Crate 30
expect name:Crate x == -1
expect name:Crate rotation == 30
deactivate name:Crate
expect name:Crate active == false
activate name:Crate
expect name:Crate activeInHierarchy == true
spawn @nothing 0 0
)"),
            app::kScenarioFailed);
  EXPECT_NE(out_.str().find("spawned Crate id:"), std::string::npos) << out_.str();
  EXPECT_NE(err_.str().find("line 11: no template \"nothing\""), std::string::npos) << err_.str();
}

TEST_F(Runner, AnObjectIsNamedByTheIdTheDumpShows) {
  ASSERT_EQ(runScript("wait frames 1\n", {"--dump"}), app::kOk);
  const std::string dump = out_.str();
  // The searched text is seven characters long, hence at + 7 for the start of the id, which runs
  // up to the next quote.
  const auto at = dump.find("\"id\": \"");
  ASSERT_NE(at, std::string::npos) << dump;
  const std::string id = dump.substr(at + 7, dump.find('"', at + 7) - at - 7);
  // Uses an id from the first run in a second one, so the test also relies on the same scene
  // giving its objects the same ids each time.
  EXPECT_EQ(runScript("expect id:" + id + " Counter.step == 2\nexpect id:999.1 missing\n"),
            app::kOk)
      << err_.str();
}

// Whatever sits at the save path that is not a file (the player's folder, a device) is no save
// of ours: it is said once, left as it is, and the game plays in memory.
TEST_F(Runner, ASavePathThatIsNoFileIsLeftAloneAndTheGamePlaysInMemory) {
  namespace fs = std::filesystem;
  const fs::path save = dir_ / "prefs.json";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a folder",
       [&] {
         // The letter inside the folder would reveal a clean-up that deleted the folder and made a
         // new one in its place.
         fs::create_directories(save);
         std::ofstream(save / "letter.txt") << "mine";
       }},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", save); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    // For a symbolic link, remove_all deletes the link and not its target, so the device is not
    // affected.
    fs::remove_all(save);
    make();
    // symlink_status looks at the link itself. Following it would hide a case where the link was
    // replaced by something else.
    const fs::file_type type = fs::symlink_status(save).type();
    ASSERT_EQ(runScript("prefs int _Level 3\nexpect prefs:_Level == 3\n"), app::kOk) << err_.str();
    const std::string messages = err_.str();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("left untouched"), std::string::npos) << messages;
    EXPECT_EQ(fs::symlink_status(save).type(), type);
    // Checked through symlink_status so that a link renamed to this path would count too, even
    // with no target behind it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "prefs.json.damaged-1")));
    if (type == fs::file_type::directory) {
      std::ifstream letter(save / "letter.txt");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(letter), {}), "mine");
    }
  }
}

TEST_F(Runner, WaitsCountGameSecondsAtTheFixedFrameRate) {
  EXPECT_EQ(runScript("wait 1\nexpect type:Counter count == 0\n", {"--fps", "30", "--dump"}),
            app::kOk);
  // 1 s at 30 fps: the script resumes in the input step of frame 31, after 30 whole frames.
  EXPECT_NE(out_.str().find("\"frame\": 31"), std::string::npos);
  // A script that ends in a wait runs until the wait is over.
  EXPECT_EQ(runScript("wait 2\n", {"--fps", "30", "--dump"}), app::kOk);
  // 2 s at 30 fps are 60 whole frames, and the script finishes in the frame after them.
  EXPECT_NE(out_.str().find("\"frame\": 61"), std::string::npos) << out_.str().substr(0, 80);
}

// A run without a window keeps its progress in memory unless a store is named, so that a demo or a
// test never writes into the player's own save.
struct StoreCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores, as GoogleTest requires.
  const char* name;
  bool prefsOption;
  bool prefsVariable;
  bool written;
};

// Takes the temporary folder and assets from Runner and adds the parameter through
// WithParamInterface. TestWithParam would bring in a second ::testing::Test base.
class HeadlessStore : public Runner, public ::testing::WithParamInterface<StoreCase> {};

// Builds its own argument list because runScript always passes --prefs, which would hide the case
// where nothing is named.
TEST_P(HeadlessStore, IsThePlayersOnlyWhenNamed) {
  const StoreCase c = GetParam();
  const std::filesystem::path home = dir_ / "home", named = dir_ / "named.json";
  const std::filesystem::path own = home / ".local" / "share" / "ironwake" / "prefs.json";
  std::filesystem::create_directories(home);
  // Copied into a string because setenv may invalidate the pointer from getenv. The null check is
  // needed since a std::string can't be built from a null pointer.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  // With XDG_DATA_HOME unset, the XDG default is .local/share under HOME, so a stray save would
  // land at the path watched as own.
  unsetenv("XDG_DATA_HOME");
  if (c.prefsVariable)
    setenv("IRONWAKE_PREFS", named.c_str(), 1);
  else
    unsetenv("IRONWAKE_PREFS");
  write("script.txt", "prefs int _Level 4\nwait 0.1\n");
  std::vector<std::string> args = {"--headless", "--script", (dir_ / "script.txt").string()};
  if (c.prefsOption) args.insert(args.end(), {"--prefs", named.string()});
  std::string error;
  auto options = app::parseOptions(args, error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(app::run(*options, {}, out_, err_), app::kOk) << err_.str();
  // The environment belongs to the whole process, so HOME is put back once the run is over, before
  // the results are checked.
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("IRONWAKE_PREFS");
  EXPECT_FALSE(std::filesystem::exists(own)) << "the player's own store is never touched";
  EXPECT_EQ(std::filesystem::exists(named), c.written);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessStore,
                         ::testing::Values(StoreCase{"NothingNamed", false, false, false},
                                           StoreCase{"PrefsOption", true, false, true},
                                           StoreCase{"PrefsVariable", false, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

TEST_F(Runner, FrameStatsReportEveryPhaseOfEveryFrameAtExit) {
  ASSERT_EQ(runScript("wait frames 30\n", {"--frame-stats"}), app::kOk) << err_.str();
  const std::string report = out_.str();
  // 30 waited frames plus the one in which the script resumes and ends make 31.
  EXPECT_NE(report.find("frame stats: 31 frames"), std::string::npos) << report;
  for (const char* phase :
       {"input", "physics", "update", "deferred", "routines", "visibility", "render", "present",
        "end of frame", "wait", "whole frame", "over 16.7 ms"})
    EXPECT_NE(report.find(phase), std::string::npos) << phase << " missing in\n" << report;
  // Without the option nothing is reported.
  ASSERT_EQ(runScript("wait frames 30\n"), app::kOk) << err_.str();
  EXPECT_EQ(out_.str().find("frame stats"), std::string::npos) << out_.str();
}
