#pragma once
// Scenarios: scripted play for tests and bug reports. docs/scenario.md describes the language.
#include <cstdint>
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

/// One parsed line.
struct ScenarioLine {
  int number = 0;
  std::vector<std::string> words;
  /// For "repeat": the index of its "end"; for "end": the index of its "repeat".
  std::size_t partner = 0;
};

/// A scenario read from text; parse() reports the first bad line.
struct Scenario {
  std::vector<ScenarioLine> lines;
  /// Reads `text`; `aliases` expand a leading word ("fire") into lines of their own.
  static std::optional<Scenario> parse(const std::string& text,
                                       const std::map<std::string, std::vector<std::string>>& aliases,
                                       std::string& error);
  /// Applies the leading "prefs" lines to `prefs` (before the game starts). Returns false with
  /// `error` set on a bad line.
  bool applyPreferences(engine::Preferences& prefs, std::string& error) const;
};

/// Plays a scenario in the input step of each frame, as a player's input would arrive.
class ScenarioPlayer {
 public:
  ScenarioPlayer(Scenario scenario, std::ostream& out) : scenario_(std::move(scenario)), out_(out) {}

  /// Runs lines until a wait, the end, or an error. Called once per frame.
  void step(engine::Runtime& runtime);
  /// Every line has run and the last wait, if any, is over (or the scenario failed).
  bool finished() const {
    return failed() || (next_ >= scenario_.lines.size() && !waitUntilTime_ && !waitUntilFrame_ && !waitCondition_);
  }
  bool failed() const { return !error_.empty(); }
  bool quitRequested() const { return quit_; }
  const std::string& error() const { return error_; }

 private:
  bool run(engine::Runtime& runtime, const ScenarioLine& line);
  bool waiting(engine::Runtime& runtime);

  Scenario scenario_;
  std::ostream& out_;
  std::size_t next_ = 0;
  std::vector<long long> repeatsLeft_;  // one per open "repeat", innermost last
  std::optional<double> waitUntilTime_;
  std::optional<std::uint64_t> waitUntilFrame_;
  std::optional<ScenarioLine> waitCondition_;
  double conditionDeadline_ = 0;
  std::string error_;
  bool quit_ = false;
};

}  // namespace app
