#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>

#include "app/options.h"
#include "app/run.h"
#include "app/scenario.h"
#include "engine/assets.h"
#include "engine/fields.h"

namespace {

struct OptionCase {
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: accepted
};

class CommandLine : public ::testing::TestWithParam<OptionCase> {};

TEST_P(CommandLine, AcceptsGoodOptionsAndNamesWhatIsWrong) {
  const OptionCase c = GetParam();
  std::string error;
  auto options = app::parseOptions(c.args, error);
  if (!c.errorPart) {
    EXPECT_TRUE(options) << error;
  } else {
    EXPECT_FALSE(options);
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(OptionCase{{"--headless", "--fps", "30", "--seconds", "2.5", "--seed", "7",
                                  "--size", "2400x1080"},
                                 nullptr},
                      OptionCase{{"--frobnicate"}, "unknown option \"--frobnicate\""},
                      OptionCase{{"--fps"}, "--fps needs"},
                      OptionCase{{"--fps", "fast"}, "is not a number"},
                      OptionCase{{"--fps", "0"}, "between"},
                      OptionCase{{"--size", "wide"}, "WIDTHxHEIGHT"},
                      OptionCase{{"--seconds", "-1"}, "negative"},
                      OptionCase{{"--at", "2.5"}, nullptr}, OptionCase{{"--at", "nan"}, "--at"},
                      OptionCase{{"--at", "inf"}, "--at"}, OptionCase{{"--at", "-5"}, "--at"}));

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

// A counter to drive from scripts.
class Counter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<Counter>& c) {
    c.field("count", &Counter::count).field("step", &Counter::step).method("add", &Counter::add)
        .method("addTimes", &Counter::addTimes);
  }
  void add() { count += step; }
  void addTimes(int times) { count += step * times; }
  int count = 0;
  int step = 1;
};
IRONWAKE_COMPONENT(Counter)

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ironwake-runner-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_ / "scenes");
    write("scenes/scenes.json", R"(["scenes/counter.json"])");
    write("scenes/counter.json", R"({"objects": [{"name": "Box", "tag": "Player",
        "components": [{"type": "Counter", "step": 2}]}]})");
    setenv("IRONWAKE_ASSETS", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("IRONWAKE_ASSETS");
    std::filesystem::remove_all(dir_);
  }
  void write(const std::string& relative, const std::string& text) { std::ofstream(dir_ / relative) << text; }

  int runScript(const std::string& script, std::vector<std::string> extra = {}) {
    write("script.txt", script);
    std::vector<std::string> args = {"--headless", "--script", (dir_ / "script.txt").string(), "--prefs",
                                     (dir_ / "prefs.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::string error;
    auto options = app::parseOptions(args, error);
    EXPECT_TRUE(options) << error;
    out_.str("");
    err_.str("");
    app::GameHooks hooks;
    hooks.scenarioAliases["bump"] = {"call tag:Player Counter.add"};
    hooks.checkAssets = checkAssets_;
    return app::run(*options, hooks, out_, err_);
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
  std::function<std::optional<std::string>(const engine::Assets&)> checkAssets_;
};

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
  EXPECT_EQ(runScript("expect type:Counter count == 3\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("line 1: expected type:Counter count == 3, but it is 0"), std::string::npos)
      << err_.str();
  EXPECT_EQ(runScript("call type:Counter addTimes many\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("expected a whole number"), std::string::npos);
  EXPECT_EQ(runScript("call type:Counter explode\n"), app::kScenarioFailed);
  EXPECT_NE(err_.str().find("no operation \"explode\""), std::string::npos);
}

TEST_F(Runner, BadSceneDataExitsWithTheFileObjectAndField) {
  write("scenes/counter.json", R"({"objects": [{"name": "Box", "components": [{"type": "Counter", "step": "two"}]}]})");
  EXPECT_EQ(runScript("wait 1\n"), app::kBadData);
  EXPECT_NE(err_.str().find("scenes/counter.json: object \"Box\", field \"Counter.step\""), std::string::npos)
      << err_.str();
}

TEST_F(Runner, GameDataThatDoesNotReadExitsWithItsErrorBeforeTheFirstScene) {
  write("scenes/counter.json", R"({"objects": [{"name": "Box", "components": [{"type": "Counter"}]}]})");
  checkAssets_ = [](const engine::Assets& assets) -> std::optional<std::string> {
    if (assets.read("text/strings.json")) return std::nullopt;
    return "text/strings.json: not found in the asset folders";
  };
  EXPECT_EQ(runScript("print type:Counter count\n"), app::kBadData);
  EXPECT_EQ(err_.str(), "ironwake: text/strings.json: not found in the asset folders\n");
  EXPECT_EQ(out_.str(), "") << "no scene ran";
  std::filesystem::create_directories(dir_ / "text");
  write("text/strings.json", "{}");
  EXPECT_EQ(runScript("print type:Counter count\n"), app::kOk) << err_.str();
}

struct DamagedSave {
  const char* name;
  std::function<void(const std::filesystem::path&)> damage;
  bool setAside;  // false: the file was sound after all and loads
};

TEST_F(Runner, ADamagedSaveIsSetAsideOnceAndTheGamePlaysFromDefaults) {
  const std::string longKey(10000, 'k');
  const std::vector<DamagedSave> cases = {
      {"truncated", [](const auto& f) { std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {"_Level": {"in)"; }, true},
      {"random bytes", [](const auto& f) {
         std::ofstream out(f, std::ios::binary);
         for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) % 251));
       }, true},
      {"huge", [](const auto& f) { std::ofstream(f) << std::string(5 << 20, ' '); }, true},
      {"wrong types", [](const auto& f) { std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {"_Level": {"int": "two"}}})"; }, true},
      {"a 10,000-character key", [&](const auto& f) {
         std::ofstream(f) << R"({"ironwake-prefs": 1, "values": {")" << longKey << R"(": {"int": 1}}})";
       }, false},
  };
  for (const DamagedSave& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_ / "prefs.json");
    std::filesystem::remove_all(dir_ / "prefs.json.damaged-1");
    c.damage(dir_ / "prefs.json");
    ASSERT_EQ(runScript("expect prefs:_Level absent\ncall type:Counter add\n"), app::kOk) << err_.str();
    const std::string messages = err_.str();
    if (c.setAside) {
      EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
      EXPECT_NE(messages.find("prefs.json.damaged-1"), std::string::npos) << messages;
      EXPECT_TRUE(std::filesystem::exists(dir_ / "prefs.json.damaged-1")) << "the damaged file is kept";
    } else {
      EXPECT_TRUE(messages.empty()) << messages;
    }
  }
}

// Whatever sits at the save path that is not a file (the player's folder, a device) is no save
// of ours: it is said once, left as it is, and the game plays in memory.
TEST_F(Runner, ASavePathThatIsNoFileIsLeftAloneAndTheGamePlaysInMemory) {
  namespace fs = std::filesystem;
  const fs::path save = dir_ / "prefs.json";
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"a folder",
       [&] {
         fs::create_directories(save);
         std::ofstream(save / "letter.txt") << "mine";
       }},
      {"a link to a device", [&] { fs::create_symlink("/dev/null", save); }},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    fs::remove_all(save);
    make();
    const fs::file_type type = fs::symlink_status(save).type();
    ASSERT_EQ(runScript("prefs int _Level 3\nexpect prefs:_Level == 3\n"), app::kOk) << err_.str();
    const std::string messages = err_.str();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << messages;
    EXPECT_NE(messages.find("left untouched"), std::string::npos) << messages;
    EXPECT_EQ(fs::symlink_status(save).type(), type);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "prefs.json.damaged-1")));
    if (type == fs::file_type::directory) {
      std::ifstream letter(save / "letter.txt");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(letter), {}), "mine");
    }
  }
}

TEST_F(Runner, WaitsCountGameSecondsAtTheFixedFrameRate) {
  EXPECT_EQ(runScript("wait 1\nexpect type:Counter count == 0\n", {"--fps", "30", "--dump"}), app::kOk);
  // 1 s at 30 fps: the script resumes in the input step of frame 31, after 30 whole frames.
  EXPECT_NE(out_.str().find("\"frame\": 31"), std::string::npos);
  // A script that ends in a wait runs until the wait is over.
  EXPECT_EQ(runScript("wait 2\n", {"--fps", "30", "--dump"}), app::kOk);
  EXPECT_NE(out_.str().find("\"frame\": 61"), std::string::npos) << out_.str().substr(0, 80);
}

}  // namespace

TEST_F(Runner, FrameStatsReportEveryPhaseOfEveryFrameAtExit) {
  ASSERT_EQ(runScript("wait frames 30\n", {"--frame-stats"}), app::kOk) << err_.str();
  const std::string report = out_.str();
  EXPECT_NE(report.find("frame stats: 31 frames"), std::string::npos) << report;
  for (const char* phase : {"input", "physics", "update", "deferred", "routines", "visibility", "render",
                            "present", "end of frame", "wait", "whole frame", "over 16.7 ms"})
    EXPECT_NE(report.find(phase), std::string::npos) << phase << " missing in\n" << report;
  // Without the option nothing is reported.
  ASSERT_EQ(runScript("wait frames 30\n"), app::kOk) << err_.str();
  EXPECT_EQ(out_.str().find("frame stats"), std::string::npos) << out_.str();
}
