/*
 * Turns script text into checked lines and plays them against a running game. Scenario::read
 * bounds and loads the bytes; parse splits them into words, expands aliases, tests each line and
 * links every repeat to its end. ScenarioPlayer::step runs the lines through their table entries,
 * and the commands steer it by writing its private fields, which the next turn of its loop reads.
 * Since parse has tested word counts and numbers, commands index words and call stoll or stod
 * without checks of their own. applyPreferences must come before play, because a prefs line does
 * nothing when stepped.
 */
#include "app/scenario.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string_view>

#include "app/scenario_query.h"
#include "engine/dump.h"
#include "engine/json_depth.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace app {

/// One command of the language: its name, the words a line of it has (the name included), what
/// it looks like, a check of its words while the file is read, and what it does when it runs.
struct ScenarioCommand {
  std::string_view name;
  std::size_t minWords;
  std::size_t maxWords;  // 0: any number
  std::string_view usage;
  // May be nullptr when the word counts say enough. It runs only after they hold, so it can index
  // the first minWords words freely.
  std::optional<std::string> (*check)(const Words& words);
  std::optional<Problem> (*run)(ScenarioPlayer& player, engine::Runtime& runtime,
                                const ScenarioLine& line);
};

namespace {

using nlohmann::json;

// Splits a line into words; "double quotes" keep spaces, # starts a comment.
std::optional<Words> tokenize(const std::string& line, std::string& error) {
  // Quotes and # count only where a word starts: a#b is one word, while "a"b gives two, a and b.
  // The quotes themselves are dropped, so "" becomes an empty word and "5" reads the same as 5.
  Words words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const auto end = line.find('"', i + 1);
      if (end == std::string::npos) {
        error = "unclosed quote";
        return std::nullopt;
      }
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  // Tested here, the limit covers every word, those of alias expansions included, before
  // parseValue turns one into JSON.
  for (const std::string& word : words) {
    if (engine::jsonNesting(word) > kMaxValueDepth) {
      error = "a value nests deeper than " + std::to_string(kMaxValueDepth) + " levels";
      return std::nullopt;
    }
  }
  return words;
}

// Puts single blanks between the words whatever the spacing of the line was; parse relies on that
// to match aliases.
std::string joined(const Words& w, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < w.size(); ++i) text += (i > from ? " " : "") + w[i];
  return text;
}

// Resident and peak resident memory of this process, from /proc (Linux; empty elsewhere).
std::string memoryReport() {
  std::ifstream status("/proc/self/status");
  std::string line, report;
  while (std::getline(status, line)) {
    // A line such as "VmRSS:   2048 kB" splits at blanks into its name, 2048 and the unit, which
    // is left out: rss_kb=2048.
    if (line.starts_with("VmRSS:") || line.starts_with("VmHWM:")) {
      std::istringstream fields(line);
      std::string name, kilobytes;
      fields >> name >> kilobytes;
      report += (report.empty() ? "" : " ") +
                std::string(name == "VmRSS:" ? "rss_kb=" : "peak_kb=") + kilobytes;
    }
  }
  return report;
}

// ---- Checks made while the file is read -------------------------------------------------------

std::optional<std::string> checkTargetWord(const Words& w) {
  return checkTarget(w[1]);
}

// The range test comes before applyPreferences narrows the number to int: 2147483648 is refused
// here rather than wrapped there.
std::optional<std::string> checkPrefs(const Words& w) {
  double d = 0;
  long long i = 0;
  if (w[1] != "int" && w[1] != "float") return "expected prefs int|float KEY VALUE";
  if (w[1] == "int" ? !(toInt(w[3], i) && i >= INT32_MIN && i <= INT32_MAX)
                    : !(toDouble(w[3], d) && std::fabs(d) <= kLargestNumber))
    return "\"" + w[3] + "\" is not a " + w[1];
  return std::nullopt;
}

// The second word picks the form: "wait 1.5" is game time, "wait frames 3" counts frames, "wait
// until ..." hands the rest to checkConditions. Negative amounts fall through to the usage text.
std::optional<std::string> checkWait(const Words& w) {
  double seconds = 0;
  long long frames = 0;
  if (w[1] == "frames") {
    if (w.size() == 3 && toInt(w[2], frames) && frames >= 0) return std::nullopt;
  } else if (w[1] == "until") {
    std::size_t end = w.size();
    // "wait until tag:A exists timeout 5" has six words; the last two are cut off and end becomes
    // 4. With "wait until timeout 5" nothing is left after the cut (end is 2), so the line is
    // refused below.
    if (end >= 4 && w[end - 2] == "timeout") {
      if (!toDouble(w[end - 1], seconds) || seconds < 0)
        return "bad timeout \"" + w[end - 1] + "\"";
      end -= 2;
    }
    if (end > 2)
      return checkConditions(Words(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(end)), 2);
  } else if (w.size() == 2 && toDouble(w[1], seconds) && seconds >= 0) {
    return std::nullopt;
  }
  return "expected wait SECONDS, wait frames N or wait until CONDITION";
}

std::optional<std::string> checkExpect(const Words& w) {
  return checkConditions(w, 1);
}

std::optional<std::string> checkRepeat(const Words& w) {
  long long times = 0;
  if (!toInt(w[1], times) || times < 0) return "expected repeat N";
  if (times > kMaxRepeat) return "repeat counts go up to " + std::to_string(kMaxRepeat);
  return std::nullopt;
}

// Bounds each number from word `from` on, so that toFloat later passes it on without clamping.
std::optional<std::string> checkNumbers(const Words& w, std::size_t from) {
  double d = 0;
  for (std::size_t i = from; i < w.size(); ++i)
    if (!toDouble(w[i], d) || std::fabs(d) > kLargestNumber)
      return "\"" + w[i] + "\" is not a number";
  return std::nullopt;
}

// "spawn TEMPLATE X Y": the template is looked up when the line runs.
std::optional<std::string> checkSpawn(const Words& w) {
  return checkNumbers(w, 2);
}

// Serves move with two numbers and rotate with one, since checkNumbers takes whatever follows the
// target.
std::optional<std::string> checkPlace(const Words& w) {
  if (auto bad = checkTarget(w[1])) return bad;
  return checkNumbers(w, 2);
}

}  // namespace

// ---- What each command does -------------------------------------------------------------------

struct ScenarioCommands {
  using Result = std::optional<Problem>;
  // The functions below are members because ScenarioPlayer befriends this struct: that is how they
  // reach its private fields. The table is defined after the struct and can name them all.
  static const ScenarioCommand table[];

  static Result nothing(ScenarioPlayer&, engine::Runtime&, const ScenarioLine&) {
    return std::nullopt;
  }

  // The flag stops step's loop before the next line. Ending the game is left to the caller, who
  // asks quitRequested().
  static Result quit(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine&) {
    player.quit_ = true;
    return std::nullopt;
  }

  static Result repeat(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine& line) {
    const long long times = std::stoll(line.words[1]);
    // With a count of 0 the jump also passes the "end", which would otherwise count down an entry
    // that was never pushed.
    if (times == 0)
      player.next_ = line.partner + 1;  // skip the block
    else
      player.repeatsLeft_.push_back(times);
    return std::nullopt;
  }

  static Result end(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine& line) {
    // For "repeat 3" the entry goes 3, 2, 1, 0: two jumps back and then the pop, so the block runs
    // three times. The jump lands after the "repeat"; landing on it would push a second count.
    if (--player.repeatsLeft_.back() > 0)
      player.next_ = line.partner + 1;
    else
      player.repeatsLeft_.pop_back();
    return std::nullopt;
  }

  static Result memory(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine&) {
    player.out_ << "memory frame=" << runtime.clock().frame() << " " << memoryReport() << "\n";
    return std::nullopt;
  }

  static Result dump(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine&) {
    // The replace handler stands in for bytes that are not valid UTF-8; the default one would
    // throw on them.
    player.out_ << engine::dumpScene(runtime).dump(2, ' ', false, json::error_handler_t::replace)
                << "\n";
    return std::nullopt;
  }

  // Only notes what to wait for. The loop in step asks waiting() next, in the same frame, so a
  // wait that is already over costs no frame.
  static Result wait(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    const engine::GameClock& clock = runtime.clock();
    if (w[1] == "frames") {
      // At frame 10, "wait frames 3" stores 13, and the script goes on in the first step that sees
      // frame 13 or later.
      player.waitUntilFrame_ = clock.frame() + static_cast<std::uint64_t>(std::stoll(w[2]));
    } else if (w[1] == "until") {
      double timeout = 600;
      // The copy keeps the line number for the error message, while its words lose the timeout
      // pair that evaluateAny would read as part of the condition.
      ScenarioLine condition = line;
      if (w.size() >= 4 && w[w.size() - 2] == "timeout") {
        timeout = std::stod(w.back());
        condition.words.resize(w.size() - 2);
      }
      // Measured in game time like the plain wait; without a timeout of its own a condition gets
      // 600 seconds.
      player.conditionDeadline_ = clock.timeExact() + timeout;
      player.waitCondition_ = std::move(condition);
    } else {
      player.waitUntilTime_ = clock.timeExact() + std::stod(w[1]);
    }
    return std::nullopt;
  }

  static Result expect(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    Problem trouble;
    std::string shown;
    // Unlike a wait, an expectation does not outlast a missing object: the noObject problem goes
    // back to step, which fails the scenario.
    auto result = evaluateAny(runtime, line.words, 1, trouble, shown);
    if (!result) return trouble;
    if (!*result)
      return problem(ProblemKind::notSo,
                     "expected " + joined(line.words, 1) + ", but it is " + shown);
    return std::nullopt;
  }

  static Result print(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    Problem trouble;
    auto member = findMember(runtime, w[1], w[2], trouble);
    if (!member) return trouble;
    auto value = readMember(*member, trouble);
    if (!value) return trouble;
    player.out_ << w[1] << " " << w[2] << " = " << jsonText(*value) << "\n";
    return std::nullopt;
  }

  static Result call(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    Problem trouble;
    auto member = findMember(runtime, w[1], w[2], trouble);
    if (!member) return trouble;
    // findMember leaves the component null when neither the member ("Class.member") nor a type:
    // target names a class.
    if (!member->component)
      return problem(ProblemKind::noMember, "\"" + w[2] + "\" needs Class.member");
    const engine::MethodInfo* method = member->component->classInfo().method(member->name);
    if (!method)
      return problem(ProblemKind::noMember, std::string(member->component->typeName()) +
                                                " has no operation \"" + member->name + "\"");
    // An operation may rely on what its component sets up when it starts (the battleship the
    // game controller spawns): a call before that waits the frame, as a tap on a control does.
    if (member->component->isActiveAndEnabled() && !member->component->started())
      return problem(ProblemKind::notStarted,
                     std::string(member->component->typeName()) + " has not started yet");
    // The argument is read only now, once the operation has told its kind: the same word 5 can be
    // a number for one and text for another.
    auto arg = parseArgument(runtime, method->arg, w, 3, trouble);
    if (!arg) return trouble;
    method->call(*member->component, *arg);
    return std::nullopt;
  }

  static Result set(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    Problem trouble;
    auto member = findMember(runtime, w[1], w[2], trouble);
    if (!member) return trouble;
    if (!member->component)
      return problem(ProblemKind::noMember, "\"" + w[2] + "\" needs Class.member");
    return writeField(runtime, *member, w[3]);
  }

  static Result spawn(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    // The template may be written with or without the @ that references in set values carry.
    const std::string name = w[1].starts_with('@') ? w[1].substr(1) : w[1];
    const engine::GameObject* original = runtime.scene().findTemplate(name);
    if (!original) return problem(ProblemKind::noObject, "no template \"" + name + "\"");
    // Depth and angles come from the template, as the line gives only X and Y.
    const engine::Vec3 at{toFloat(w[2]), toFloat(w[3]), original->position().z};
    engine::GameObject& copy = runtime.scene().instantiate(*original, at, original->eulerAngles());
    // Printed in the form id:N.G, which findTarget accepts, so the output names the copy for later
    // lines.
    const engine::ObjectRef ref = copy.ref();
    player.out_ << "spawned " << name << " id:" << ref.index() << "." << ref.generation() << "\n";
    return std::nullopt;
  }

  static Result move(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    engine::GameObject* o = findTarget(runtime, line.words[1]);
    if (!o) return problem(ProblemKind::noObject, "no object for \"" + line.words[1] + "\"");
    o->setPosition({toFloat(line.words[2]), toFloat(line.words[3]), o->position().z});
    return std::nullopt;
  }

  static Result rotate(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    engine::GameObject* o = findTarget(runtime, line.words[1]);
    if (!o) return problem(ProblemKind::noObject, "no object for \"" + line.words[1] + "\"");
    // Only the turn about z changes; x and y are written back as read.
    const engine::Vec3 e = o->eulerAngles();
    o->setEulerAngles({e.x, e.y, toFloat(line.words[2])});
    return std::nullopt;
  }

  // Both activate and deactivate lead here, and the word itself decides the state.
  static Result activate(ScenarioPlayer&, engine::Runtime& runtime, const ScenarioLine& line) {
    engine::GameObject* o = findTarget(runtime, line.words[1]);
    if (!o) return problem(ProblemKind::noObject, "no object for \"" + line.words[1] + "\"");
    o->setActive(line.words[0] == "activate");
    return std::nullopt;
  }
};

// The whole language. Word counts include the command itself.
const ScenarioCommand ScenarioCommands::table[] = {
    {"prefs", 4, 4, "prefs int|float KEY VALUE", checkPrefs,
     nothing},  // applied before the game starts
    {"wait", 2, 0, "wait SECONDS | wait frames N | wait until CONDITION [timeout SECONDS]",
     checkWait, wait},
    {"call", 3, 4, "call TARGET MEMBER [ARG]", checkTargetWord, call},
    {"set", 4, 4, "set TARGET MEMBER VALUE", checkTargetWord, set},
    {"expect", 2, 0, "expect CONDITION", checkExpect, expect},
    {"print", 3, 3, "print TARGET MEMBER", checkTargetWord, print},
    {"dump", 1, 1, "dump", nullptr, dump},
    {"memory", 1, 1, "memory", nullptr, memory},
    {"repeat", 2, 2, "repeat N", checkRepeat, repeat},
    {"end", 1, 1, "end", nullptr, end},
    {"quit", 1, 1, "quit", nullptr, quit},
    {"spawn", 4, 4, "spawn TEMPLATE X Y", checkSpawn, spawn},
    {"move", 4, 4, "move TARGET X Y", checkPlace, move},
    {"rotate", 3, 3, "rotate TARGET DEGREES", checkPlace, rotate},
    {"activate", 2, 2, "activate TARGET", checkTargetWord, activate},
    {"deactivate", 2, 2, "deactivate TARGET", checkTargetWord, activate},
};

namespace {

// The pointer goes into the static table, so the ScenarioLine that stores it never dangles,
// however often the Scenario is moved or copied.
const ScenarioCommand* findCommand(std::string_view name) {
  for (const ScenarioCommand& command : ScenarioCommands::table)
    if (command.name == name) return &command;
  return nullptr;
}

// The problem with the words of one line, or nothing; `command` is set when the name is known.
std::optional<std::string> checkLine(const Words& words, const ScenarioCommand*& command) {
  // Needs at least one word; parse drops empty lines and refuses empty expansions beforehand. The
  // counts are tested before check runs, because the checks index words directly.
  command = findCommand(words.front());
  if (!command) return "unknown command \"" + words.front() + "\"";
  if (words.size() < command->minWords) return "\"" + words.front() + "\" is missing its arguments";
  if (command->maxWords && words.size() > command->maxWords)
    return "too many words for \"" + std::string(command->usage) + "\"";
  return command->check ? command->check(words) : std::nullopt;
}

}  // namespace

std::optional<Scenario> Scenario::parse(const std::string& text, const ScenarioAliases& aliases,
                                        std::string& error) {
  Scenario s;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<std::size_t> openRepeats;
  // The message may be a reference to `error` itself; the new text is built in full before it is
  // assigned.
  auto bad = [&](int lineNumber, const std::string& message) {
    error = "line " + std::to_string(lineNumber) + ": " + message;
    return std::nullopt;
  };
  // Alias expansions and plain lines both pass through here, so a repeat may open in one and close
  // in the other.
  auto add = [&](Words words) -> std::optional<std::string> {
    const ScenarioCommand* command = nullptr;
    if (auto problem = checkLine(words, command)) return problem;
    ScenarioLine parsed{number, std::move(words), 0, command};
    if (command->name == "repeat") {
      // Indexes count parsed lines, not lines of text. With "repeat 2", "dump", "end" as entries 0
      // to 2, the repeat waits on the stack as 0; the end then takes partner 0 and gives the
      // repeat partner 2. The stack makes each end close the innermost open repeat.
      openRepeats.push_back(s.lines.size());
    } else if (command->name == "end") {
      if (openRepeats.empty()) return "\"end\" without \"repeat\"";
      parsed.partner = openRepeats.back();
      s.lines[openRepeats.back()].partner = s.lines.size();
      openRepeats.pop_back();
    }
    s.lines.push_back(std::move(parsed));
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    auto words = tokenize(line, error);
    if (!words) return bad(number, error);
    if (words->empty()) continue;
    // The whole line has to match, after comments and extra blanks are gone. Aliases are looked up
    // before commands, so an alias hides a command line of the same words. Expansions go straight
    // to add, so one alias cannot call another, and they keep the number of the line that used
    // them.
    if (auto alias = aliases.find(joined(*words, 0)); alias != aliases.end()) {
      for (const std::string& expansion : alias->second) {
        auto expanded = tokenize(expansion, error);
        if (!expanded || expanded->empty())
          return bad(number, "the control \"" + alias->first + "\" is broken");
        if (auto problem = add(std::move(*expanded))) return bad(number, *problem);
      }
      continue;
    }
    if (auto problem = add(std::move(*words))) return bad(number, *problem);
  }
  // Reports the innermost repeat still open, at the line where it stands.
  if (!openRepeats.empty())
    return bad(s.lines[openRepeats.back()].number, "\"repeat\" without \"end\"");
  return s;
}

std::optional<Scenario> Scenario::read(const std::filesystem::path& path,
                                       const ScenarioAliases& aliases, std::string& error) {
  std::error_code ec;
  // On some systems a folder opens like a file and fails only when read, which would give a less
  // telling message.
  if (std::filesystem::is_directory(path, ec)) {
    error = "is a folder, not a script";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return std::nullopt;
  }
  // One byte past the limit tells a file that is too long from one that just fits.
  std::string text(kMaxScriptBytes + 1, '\0');
  // Asking for more than the file holds sets eofbit and failbit, which is the normal case here;
  // gcount tells how much arrived, and only badbit counts as a read error below.
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxScriptBytes) {
    error = "is longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
    return std::nullopt;
  }
  if (in.bad()) {
    error = "cannot be read";
    return std::nullopt;
  }
  if (text.find('\0') != std::string::npos) {
    error = "holds a zero byte: not a text file";
    return std::nullopt;
  }
  return parse(text, aliases, error);
}

// Walks the lines in file order and ignores repeat blocks: a prefs line counts once even inside
// "repeat 0", and the last one for a key wins. On a bad line the earlier ones have already been
// applied.
bool Scenario::applyPreferences(engine::Preferences& prefs, std::string& error) const {
  for (const ScenarioLine& line : lines) {
    const auto& w = line.words;
    if (w[0] != "prefs") continue;
    // parse has made this check, but `lines` is public, and the conversions below need the ranges
    // it ensures.
    if (auto problem = checkPrefs(w)) {
      error = "line " + std::to_string(line.number) + ": " + *problem;
      return false;
    }
    if (w[1] == "int")
      prefs.setInt(w[2], static_cast<int>(std::stoll(w[3])));
    else
      prefs.setFloat(w[2], toFloat(w[3]));
  }
  return true;
}

void ScenarioPlayer::fail(const ScenarioLine& line, Problem trouble) {
  // The text is copied out before the problem is moved; from then on failed() and finished() are
  // true.
  error_ = "line " + std::to_string(line.number) + ": " + trouble.message;
  problem_ = std::move(trouble);
}

// True means that step must stop for this frame, either because a wait is still on or because it
// has just failed. A wait that is over is cleared, which finished() depends on.
bool ScenarioPlayer::waiting(engine::Runtime& runtime) {
  const engine::GameClock& clock = runtime.clock();
  if (waitUntilTime_) {
    // The slack lets a clock that rounding left a hair short of the target count as there, which
    // saves one more frame of waiting.
    if (clock.timeExact() + engine::kTimeSlack < *waitUntilTime_) return true;
    waitUntilTime_.reset();
  }
  if (waitUntilFrame_) {
    if (clock.frame() < *waitUntilFrame_) return true;
    waitUntilFrame_.reset();
  }
  if (waitCondition_) {
    Problem trouble;
    std::string shown;
    auto result = evaluateAny(runtime, waitCondition_->words, 2, trouble, shown);
    // An object that is not there yet (the next scene still loading) is one more thing to wait for.
    const bool notYet = !result && trouble.kind == ProblemKind::noObject;
    if (!result && !notYet) {
      fail(*waitCondition_, std::move(trouble));
      return true;
    }
    if (notYet || !*result) {
      // Tested after the condition, so one that comes true in the very frame the deadline passes
      // still succeeds.
      if (clock.timeExact() > conditionDeadline_)
        fail(*waitCondition_,
             Problem{ProblemKind::notSo, "still not so after the timeout (" + shown + ")"});
      return true;
    }
    waitCondition_.reset();
  }
  return false;
}

void ScenarioPlayer::step(engine::Runtime& runtime) {
  // An empty "repeat 1000000" block takes 1000001 lines, the repeat and one end per pass, and so
  // spreads over eleven frames. The bound is what keeps such a loop from holding up a frame.
  for (long long ran = 0; ran < kMaxLinesPerFrame && !finished() && !quit_; ++ran) {
    // Waits come first: a script may end in one, and then next_ is past the last line while
    // finished() is still false.
    if (waiting(runtime) || next_ >= scenario_.lines.size()) return;
    // next_ moves on before the command runs, so that repeat and end can overwrite it with their
    // jump.
    const ScenarioLine& line = scenario_.lines[next_++];
    auto trouble = line.command->run(*this, runtime, line);
    if (trouble && trouble->kind == ProblemKind::notStarted) {
      --next_;  // the same line again next frame, once start has run
      return;
    }
    if (trouble) fail(line, std::move(*trouble));
  }
}

}  // namespace app
