#pragma once
// Scenarios: scripted play for tests and bug reports. docs/scenario.md describes the language.
//
// 1. One table of commands (scenario.cpp) says each command's name, how many words it takes and
//    what it does; the reader checks every line against it, the player dispatches through it.
// 2. A line that cannot run carries a Problem whose kind says what went wrong, so that callers
//    decide (wait on, fail) by the kind and never by the wording of the message.
// 3. Every read is bounded: the file's size, a value's nesting, repeat counts, and the lines one
//    frame runs, so a script cannot hold a run past its --frames or --seconds.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Preferences;
class Runtime;
}  // namespace engine

namespace app {

struct ScenarioCommand;

/// Scenario words that stand for lines of their own ("fire" → a call of the fire operation).
using ScenarioAliases = std::map<std::string, std::vector<std::string>>;

/// One parsed line.
struct ScenarioLine {
  int number = 0;
  std::vector<std::string> words;
  /// For "repeat": the index of its "end"; for "end": the index of its "repeat".
  std::size_t partner = 0;
  /// The table entry of words[0], found when the line was read.
  const ScenarioCommand* command = nullptr;
};

/// Why a line could not run.
enum class ProblemKind {
  badLine,     ///< the words do not make a command (only while reading)
  noObject,    ///< no object answers to the target (yet)
  noMember,    ///< the object has no such component, field or operation
  badValue,    ///< a value does not fit what it is given to
  notSo,       ///< an expectation does not hold, or a wait ran out of time
  notStarted,  ///< the component starts in this frame: the line runs again in the next one
};

struct Problem {
  ProblemKind kind = ProblemKind::badLine;
  std::string message;
};

/// The most lines one frame runs; the rest go on in the next frame.
inline constexpr long long kMaxLinesPerFrame = 100000;
/// The largest count a "repeat" takes.
inline constexpr long long kMaxRepeat = 1000000;
/// The deepest a value's [ ] and { } may nest.
inline constexpr int kMaxValueDepth = 64;
/// The largest script file read.
inline constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;

/// A scenario read from text; parse() reports the first bad line.
struct Scenario {
  std::vector<ScenarioLine> lines;
  /// Reads `text`; `aliases` expand a whole line ("fire") into lines of their own.
  static std::optional<Scenario> parse(const std::string& text, const ScenarioAliases& aliases,
                                       std::string& error);
  /// Reads the file at `path` (a regular file or a stream, at most kMaxScriptBytes).
  static std::optional<Scenario> read(const std::filesystem::path& path,
                                      const ScenarioAliases& aliases, std::string& error);
  /// Applies the "prefs" lines to `prefs` (before the game starts). Returns false with `error`
  /// set on a bad line.
  bool applyPreferences(engine::Preferences& prefs, std::string& error) const;
};

/// Plays a scenario in the input step of each frame, as a player's input would arrive.
class ScenarioPlayer {
 public:
  ScenarioPlayer(Scenario scenario, std::ostream& out)
      : scenario_(std::move(scenario)), out_(out) {}

  /// Runs lines until a wait, the end, an error or kMaxLinesPerFrame lines. Called once per frame.
  void step(engine::Runtime& runtime);
  /// Every line has run and the last wait, if any, is over (or the scenario failed).
  bool finished() const {
    return failed() || (next_ >= scenario_.lines.size() && !waitUntilTime_ && !waitUntilFrame_ &&
                        !waitCondition_);
  }
  bool failed() const { return problem_.has_value(); }
  bool quitRequested() const { return quit_; }
  /// "line N: what went wrong", once failed.
  const std::string& error() const { return error_; }
  const std::optional<Problem>& problem() const { return problem_; }

 private:
  friend struct ScenarioCommands;

  bool waiting(engine::Runtime& runtime);
  void fail(const ScenarioLine& line, Problem problem);

  Scenario scenario_;
  std::ostream& out_;
  std::size_t next_ = 0;
  std::vector<long long> repeatsLeft_;  // one per open "repeat", innermost last
  std::optional<double> waitUntilTime_;
  std::optional<std::uint64_t> waitUntilFrame_;
  std::optional<ScenarioLine> waitCondition_;
  double conditionDeadline_ = 0;
  std::optional<Problem> problem_;
  std::string error_;
  bool quit_ = false;
};

}  // namespace app
