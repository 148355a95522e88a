// The documentation's examples, run against the game: a doc that drifts from the code fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation_clip.h"
#include "temp_folder.h"

namespace {

// The macro is a string literal, so the two parts join at compile time. The closing slash lets
// callers append a bare file name.
const std::string kDocs = IRONWAKE_SOURCE_DIR "/docs/";

// A file that can't be opened records a failure and gives an empty text. EXPECT is used because
// ASSERT can't leave a function that returns a value.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Block {
  std::string language;  // the word after the opening fence, "" for none
  std::string text;
};

// The fenced blocks of a Markdown file.
std::vector<Block> fencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Any line that starts with three backticks flips between outside and inside, and only an
    // opening one adds a block. "```json" gives the language "json", a bare fence gives "". A
    // fence left open takes in the rest of the file.
    if (line.starts_with("```")) {
      if (!inside) blocks.push_back({line.substr(3), ""});
      inside = !inside;
    } else if (inside) {
      blocks.back().text += line + "\n";
    }
  }
  return blocks;
}

struct GameRun {
  // Stays -1 when the command could not be started or did not exit normally, so a check for 0
  // fails in both cases.
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the game with `arguments` (already quoted for the shell), after `environment` settings.
GameRun runGame(const std::string& arguments, const std::string& environment = "") {
  GameRun run;
  // The dummy drivers let the game run on a machine without a display or sound device. The
  // settings stand before the executable in the same shell command, so they hold for this run
  // alone and leave the test's own environment as it was.
  const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment +
                              " '" IRONWAKE_EXECUTABLE "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads until the game closes its output. This has to come before pclose, which waits for the
  // end: a game with more to say than the pipe holds would otherwise block.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

GameRun runScenario(const std::string& script, const std::string& extra = "",
                    const std::string& environment = "") {
  // Each run gets a new folder for its script and its prefs path, so no run shares them with
  // another. The folder must outlive runGame, which returns only once the game has ended.
  const testing_support::TempFolder folder;
  // The unnamed stream closes at the end of this statement, so the script is fully written before
  // the game opens it.
  std::ofstream(folder / "script.txt") << script;
  return runGame("--headless --prefs '" + (folder / "prefs.json").string() + "' --script '" +
                     (folder / "script.txt").string() + "' " + extra,
                 environment);
}

// The block whose fence reads "```json NAME".
std::string blockNamed(const std::vector<Block>& blocks, const std::string& name) {
  // The first block with the name wins. When there is none, the failure is recorded and "null" is
  // returned, which is valid JSON, so the caller's parse doesn't throw.
  for (const Block& block : blocks)
    if (block.language == "json " + name) return block.text;
  ADD_FAILURE() << "no block \"" << name << "\"";
  return "null";
}

TEST(Docs, EveryScenarioExampleRunsToItsEnd) {
  int examples = 0;
  for (const Block& block : fencedBlocks(readFile(kDocs + "scenario.md"))) {
    // Scenario examples are the blocks without a language; a block with a word after its fence is
    // passed over.
    if (!block.language.empty()) continue;
    SCOPED_TRACE(block.text);
    const GameRun run = runScenario(block.text);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ++examples;
  }
  // Without this the test would pass on a document whose examples had all vanished or changed
  // their fences.
  EXPECT_GE(examples, 1);
}

// The inline code of a Markdown file that reads as a whole scenario line: a command with a
// target ("tag:Player") and no placeholder (a word in capitals: TARGET, N), or a control.
std::vector<std::string> inlineLines(const std::string& markdown) {
  static const std::set<std::string> commands = {
      "prefs",  "wait", "call", "set",   "expect", "print",  "dump",     "memory",
      "repeat", "end",  "quit", "spawn", "move",   "rotate", "activate", "deactivate"};
  static const std::set<std::string> controls = {"helm", "fire", "bomb"};
  std::vector<std::string> lines;
  // Takes backticks in pairs, the text between two being a span. The two fences of a block hold
  // six backticks, an even number, so the pairing is still in step after it. A last backtick
  // without a partner ends the search.
  for (std::size_t open = markdown.find('`'); open != std::string::npos;) {
    const std::size_t close = markdown.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string span = markdown.substr(open + 1, close - open - 1);
    // A span may be wrapped over two lines in the Markdown, but a scenario line has to be a single
    // one.
    std::replace(span.begin(), span.end(), '\n', ' ');
    std::istringstream words(span);
    const std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
    auto any = [&](auto test) { return std::any_of(w.begin(), w.end(), test); };
    // A word counts only if all its characters are capitals, so "N" and "TARGET" do, while
    // "tag:Player" and "12" don't. The cast is needed because isupper is undefined for negative
    // char values.
    const bool placeholder = any([](const std::string& word) {
      return std::all_of(word.begin(), word.end(),
                         [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
    });
    const bool target =
        any([](const std::string& word) { return word.find(':') != std::string::npos; });
    // The emptiness test comes first because w[0] is read after it. "fire" alone passes as a
    // control, "wait" alone is dropped for want of a target, and "tag:Player" alone is dropped
    // because its first word is no command.
    if (!w.empty() && !placeholder && ((commands.count(w[0]) && target) || controls.count(w[0])))
      lines.push_back(span);
    open = markdown.find('`', close + 1);
  }
  return lines;
}

TEST(Docs, EveryInlineScenarioLineReadsAndRuns) {
  const std::vector<std::string> lines = inlineLines(readFile(kDocs + "scenario.md"));
  EXPECT_GE(lines.size(), 6u);  // the controls and the condition joined by "or"
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    const GameRun run = runScenario(line + "\n", "--scene 1 --seconds 2");
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
}

TEST(Docs, TheHeadlessDemoPlaysAsScriptsPlayRunsIt) {
  const GameRun run = runGame("--headless --autopilot --fps 60 --seconds 300");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // An exit code of 0 alone would not show that a level was played, so both messages must also be
  // in the output.
  for (const char* said : {" s  level 1 started, kill target ", " s  level 1 won in "})
    EXPECT_NE(run.output.find(said), std::string::npos) << said << "\nin:\n" << run.output;
}

TEST(Docs, TheAnimationExampleIsAnAnimationFile) {
  int examples = 0;
  for (const Block& block : fencedBlocks(readFile(kDocs + "animation.md"))) {
    // The match is exact: a block fenced "json NAME" is not taken for an animation.
    if (block.language != "json") continue;
    std::string error;
    EXPECT_TRUE(engine::AnimationClip::parse("docs/animation.md", block.text, error)) << error;
    ++examples;
  }
  EXPECT_GE(examples, 1);
}

TEST(Docs, TheWorkedExampleAddsASubmarineThatALevelBrings) {
  const std::vector<Block> blocks = fencedBlocks(readFile(kDocs + "scene-data.md"));
  // The example's changes, over a copy of the game scene, in an asset folder that comes first.
  const testing_support::TempFolder assets;
  // An output stream creates files but not folders, so both must exist before the writes below.
  std::filesystem::create_directories(assets / "templates");
  std::filesystem::create_directories(assets / "scenes");
  std::ofstream(assets / "templates/Submarine12.json")
      << blockNamed(blocks, "templates/Submarine12.json");
  nlohmann::json scene =
      nlohmann::json::parse(readFile(IRONWAKE_SOURCE_ASSETS "/scenes/game.json"));
  bool found = false;
  for (nlohmann::json& object : scene["objects"]) {
    // value() gives "" for an object without a name, where reading the key directly would fail.
    if (object.value("name", "") != "Spawner") continue;
    for (nlohmann::json& component : object["components"])
      if (component["type"] == "InstantiateEnemys")
        component["SubmarineTs"].push_back(
            nlohmann::json::parse(blockNamed(blocks, "SubmarineTs")));
    // If the object has no "children" yet, the subscript adds a null and push_back turns it into
    // an array.
    object["children"].push_back(nlohmann::json::parse(blockNamed(blocks, "Spawner/children")));
    found = true;
  }
  // Stops here, since a scene without the change would only run into the scenario's 300 second
  // timeout.
  ASSERT_TRUE(found) << "the game scene has no Spawner";
  std::ofstream(assets / "scenes/game.json") << scene.dump(2);

  const std::string roots = "IRONWAKE_ASSETS='" + assets.path().string() +
                            ":" IRONWAKE_SOURCE_ASSETS ":" IRONWAKE_GENERATED_ASSETS "'";
  const GameRun run = runScenario(R"(prefs int _Level 32
wait until name:Submarine12 exists timeout 300
expect name:Submarine12 Submarines.Manned == 6
print name:Submarine12 position
)",
                                  "--autopilot", roots);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The printed position must open with a minus sign, that is, a negative x.
  EXPECT_NE(run.output.find("name:Submarine12 position = [-"), std::string::npos)
      << "it comes in from the left: " << run.output;
}

TEST(Docs, TheComponentReferenceIsWhatTheGameLists) {
  const std::string doc = readFile(kDocs + "scene-data.md");
  // This text marks where the pasted list starts. Everything from there to the end of the document
  // is compared with the output character by character, so nothing may be written after the list.
  const std::string lead = "paste the command's output below this paragraph.\n\n";
  const auto at = doc.find(lead);
  ASSERT_NE(at, std::string::npos) << "docs/scene-data.md has lost its component reference";
  const GameRun run = runGame("--list-components");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(doc.substr(at + lead.size()), run.output)
      << "docs/scene-data.md's component reference is out of date: paste ironwake "
         "--list-components";
}

}  // namespace
