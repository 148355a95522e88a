// The documentation's examples, run against the game: a doc that drifts from the code fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/animation_clip.h"
#include "temp_folder.h"

namespace {

const std::string kDocs = IRONWAKE_SOURCE_DIR "/docs/";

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
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs the game with `arguments` (already quoted for the shell).
GameRun runGame(const std::string& arguments) {
  GameRun run;
  const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" IRONWAKE_EXECUTABLE
                              "' " +
                              arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

GameRun runScenario(const std::string& script, const std::string& extra = "") {
  const testing_support::TempFolder folder;
  std::ofstream(folder / "script.txt") << script;
  return runGame("--headless --prefs '" + (folder / "prefs.json").string() + "' --script '" +
                 (folder / "script.txt").string() + "' " + extra);
}

TEST(Docs, EveryScenarioExampleRunsToItsEnd) {
  int examples = 0;
  for (const Block& block : fencedBlocks(readFile(kDocs + "scenario.md"))) {
    if (!block.language.empty()) continue;
    SCOPED_TRACE(block.text);
    const GameRun run = runScenario(block.text);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    ++examples;
  }
  EXPECT_GE(examples, 1);
}

TEST(Docs, TheHeadlessDemoPlaysAsScriptsPlayRunsIt) {
  const GameRun run =
      runScenario(readFile(kDocs + "demo.txt"), "--autopilot --fps 60 --seconds 300");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("type:InstantiateEnemys Level = "), std::string::npos) << run.output;
}

TEST(Docs, TheAnimationExampleIsAnAnimationFile) {
  int examples = 0;
  for (const Block& block : fencedBlocks(readFile(kDocs + "animation.md"))) {
    if (block.language != "json") continue;
    std::string error;
    EXPECT_TRUE(engine::AnimationClip::parse("docs/animation.md", block.text, error)) << error;
    ++examples;
  }
  EXPECT_GE(examples, 1);
}

TEST(Docs, TheComponentReferenceIsWhatTheGameLists) {
  const std::string doc = readFile(kDocs + "scene-data.md");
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
