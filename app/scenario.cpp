#include "app/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string_view>

#include "engine/dump.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace app {

using Words = std::vector<std::string>;

/// One command of the language: its name, the words a line of it has (the name included), what
/// it looks like, a check of its words while the file is read, and what it does when it runs.
struct ScenarioCommand {
  std::string_view name;
  std::size_t minWords;
  std::size_t maxWords;  // 0: any number
  std::string_view usage;
  std::optional<std::string> (*check)(const Words& words);
  std::optional<Problem> (*run)(ScenarioPlayer& player, engine::Runtime& runtime,
                                const ScenarioLine& line);
};

namespace {

using nlohmann::json;

std::string jsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Problem problem(ProblemKind kind, std::string message) {
  return Problem{kind, std::move(message)};
}

// How deep the [ ] and { } of `word` nest, outside "strings".
int nestingDepth(std::string_view word) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// Splits a line into words; "double quotes" keep spaces, # starts a comment.
std::optional<Words> tokenize(const std::string& line, std::string& error) {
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
  for (const std::string& word : words) {
    if (nestingDepth(word) > kMaxValueDepth) {
      error = "a value nests deeper than " + std::to_string(kMaxValueDepth) + " levels";
      return std::nullopt;
    }
  }
  return words;
}

bool toDouble(const std::string& text, double& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// A number a float holds: positions, angles and stored floats.
constexpr double kLargestNumber = 1e30;

float toFloat(const std::string& text) {
  double d = 0;
  toDouble(text, d);
  return static_cast<float>(std::clamp(d, -kLargestNumber, kLargestNumber));
}

bool toInt(const std::string& text, long long& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

std::string joined(const Words& w, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < w.size(); ++i) text += (i > from ? " " : "") + w[i];
  return text;
}

// ---- Targets and members --------------------------------------------------------------------

// The kinds of target a word may name ("tag:Player").
constexpr std::string_view kTargetKinds[] = {"tag", "name", "path", "type", "id"};

std::pair<std::string_view, std::string_view> splitTarget(std::string_view spec) {
  const auto colon = spec.find(':');
  if (colon == std::string_view::npos) return {"", spec};
  return {spec.substr(0, colon), spec.substr(colon + 1)};
}

engine::Component* componentOf(engine::GameObject& object, std::string_view typeName) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) return c.get();
  return nullptr;
}

// The first object, depth first in scene order, for which `match` holds.
template <class Match>
engine::GameObject* findFirst(engine::Scene& scene, Match match) {
  std::vector<engine::GameObject*> stack(scene.roots().rbegin(), scene.roots().rend());
  while (!stack.empty()) {
    engine::GameObject* o = stack.back();
    stack.pop_back();
    if (match(*o)) return o;
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

// "12.3": the id the dump shows (slot and generation of the object's handle).
engine::GameObject* findById(engine::Scene& scene, std::string_view id) {
  const auto dot = id.find('.');
  std::uint32_t index = 0, generation = 0;
  if (dot == std::string_view::npos) return nullptr;
  const char* end = id.data() + id.size();
  auto a = std::from_chars(id.data(), id.data() + dot, index);
  auto b = std::from_chars(id.data() + dot + 1, end, generation);
  if (a.ec != std::errc() || a.ptr != id.data() + dot || b.ec != std::errc() || b.ptr != end)
    return nullptr;
  return scene.resolve(index, generation);
}

// Resolves "tag:X", "name:X", "path:A/B", "type:Class" and "id:N.G" to an object; nullptr when
// none.
engine::GameObject* findTarget(engine::Runtime& runtime, std::string_view spec) {
  engine::Scene& scene = runtime.scene();
  const auto [kind, value] = splitTarget(spec);
  if (kind == "tag") return scene.findWithTag(value);
  if (kind == "name") return scene.findByName(value);
  if (kind == "path") return scene.findByPath(value);
  if (kind == "type")
    return findFirst(
        scene, [value = value](engine::GameObject& o) { return componentOf(o, value) != nullptr; });
  if (kind == "id") return findById(scene, value);
  return nullptr;
}

std::optional<std::string> checkTarget(const std::string& spec) {
  const auto [kind, value] = splitTarget(spec);
  if (std::find(std::begin(kTargetKinds), std::end(kTargetKinds), kind) == std::end(kTargetKinds))
    return "unknown target \"" + spec + "\" (tag:, name:, path:, type: or id:)";
  if (value.empty()) return "the target \"" + spec + "\" names nothing";
  return std::nullopt;
}

// Reads "@template" and "Top/Child" references of `set` values from the live scene.
class SceneContext final : public engine::LoadContext {
 public:
  explicit SceneContext(engine::Scene& scene) : scene_(scene) {}
  engine::ObjectRef resolveObject(std::string_view path) override {
    engine::GameObject* o = path.starts_with('@') ? scene_.findTemplate(path.substr(1)) : scene_.findByPath(path);
    if (!o) throw engine::FieldError{"no object at \"" + std::string(path) + "\""};
    return o->ref();
  }

 private:
  engine::Scene& scene_;
};

struct Member {
  engine::GameObject* object = nullptr;
  engine::Component* component = nullptr;  // null for object properties
  std::string name;
};

// "Class.member" or "member" (the class of a type: target, or an object property).
std::optional<Member> findMember(engine::Runtime& runtime, const std::string& target,
                                 const std::string& member, Problem& trouble) {
  Member m;
  m.object = findTarget(runtime, target);
  if (!m.object) {
    trouble = problem(ProblemKind::noObject, "no object for \"" + target + "\"");
    return std::nullopt;
  }
  const auto dot = member.find('.');
  const auto [kind, value] = splitTarget(target);
  const std::string typeName = dot != std::string::npos ? member.substr(0, dot)
                               : kind == "type"         ? std::string(value)
                                                        : std::string();
  m.name = dot == std::string::npos ? member : member.substr(dot + 1);
  if (typeName.empty()) return m;
  m.component = componentOf(*m.object, typeName);
  if (!m.component) {
    trouble = problem(ProblemKind::noMember,
                      "\"" + m.object->path() + "\" has no " + typeName + " component");
    return std::nullopt;
  }
  return m;
}

std::optional<json> readMember(const Member& m, Problem& trouble) {
  if (!m.component) {
    const engine::Vec3 p = m.object->position();
    if (m.name == "active") return json(m.object->activeSelf());
    if (m.name == "activeInHierarchy") return json(m.object->activeInHierarchy());
    if (m.name == "position") return json{p.x, p.y, p.z};
    if (m.name == "x") return json(p.x);
    if (m.name == "y") return json(p.y);
    if (m.name == "rotation") return json(m.object->eulerAngles().z);
    if (m.name == "childCount") return json(m.object->childCount());
    trouble = problem(
        ProblemKind::noMember,
        "objects have active, activeInHierarchy, position, x, y, rotation and childCount, not \"" +
            m.name + "\"");
    return std::nullopt;
  }
  if (m.name == "enabled") return json(m.component->enabled());
  const engine::ClassInfo& info = m.component->classInfo();
  if (const engine::FieldInfo* field = info.field(m.name)) return field->dump(*m.component);
  if (const engine::StateInfo* state = info.stateOf(m.name)) return state->dump(*m.component);
  trouble = problem(ProblemKind::noMember, info.name + " has no field or state \"" + m.name + "\"");
  return std::nullopt;
}

json parseValue(const std::string& text) {
  json v = json::parse(text, nullptr, false);
  return v.is_discarded() ? json(text) : v;
}

// ---- Conditions -----------------------------------------------------------------------------

constexpr std::string_view kComparisons[] = {"==", "!=", "<", "<=", ">", ">="};

bool isComparison(const std::string& op) {
  return std::find(std::begin(kComparisons), std::end(kComparisons), op) != std::end(kComparisons);
}

bool compare(const json& actual, const std::string& op, const json& expected) {
  if (actual.is_number() && expected.is_number()) {
    const double a = actual.get<double>(), e = expected.get<double>();
    const double tolerance = 1e-4 * std::max(1.0, std::fabs(e));
    if (op == "==") return std::fabs(a - e) <= tolerance;
    if (op == "!=") return std::fabs(a - e) > tolerance;
    if (op == "<") return a < e;
    if (op == "<=") return a <= e + tolerance;
    if (op == ">") return a > e;
    if (op == ">=") return a >= e - tolerance;
  }
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  return false;
}

// The conditions of `w` from `at` on, split at "or".
std::vector<Words> conditionParts(const Words& w, std::size_t at) {
  std::vector<Words> parts(1);
  for (std::size_t i = at; i < w.size(); ++i) {
    if (w[i] == "or")
      parts.emplace_back();
    else
      parts.back().push_back(w[i]);
  }
  return parts;
}

// One condition: "TARGET MEMBER OP VALUE", "prefs:KEY OP VALUE", "prefs:KEY present|absent" or
// "TARGET exists|missing".
std::optional<std::string> checkCondition(const Words& c) {
  const std::string usage =
      "expected TARGET MEMBER OP VALUE, TARGET exists|missing, prefs:KEY OP VALUE or "
      "prefs:KEY present|absent";
  if (c.size() == 2 && c[0].starts_with("prefs:"))
    return c[1] == "present" || c[1] == "absent" ? std::nullopt : std::optional<std::string>(usage);
  if (c.size() == 3 && c[0].starts_with("prefs:"))
    return isComparison(c[1]) ? std::nullopt
                              : std::optional<std::string>("unknown comparison \"" + c[1] + "\"");
  if (c.size() == 2 && (c[1] == "exists" || c[1] == "missing")) return checkTarget(c[0]);
  if (c.size() != 4) return usage;
  if (!isComparison(c[2])) return "unknown comparison \"" + c[2] + "\"";
  return checkTarget(c[0]);
}

std::optional<std::string> checkConditions(const Words& w, std::size_t at) {
  for (const Words& part : conditionParts(w, at))
    if (auto bad = checkCondition(part)) return bad;
  return std::nullopt;
}

std::optional<bool> evaluate(engine::Runtime& runtime, const Words& c, Problem& trouble,
                             std::string& shown) {
  if (c[0].starts_with("prefs:")) {
    const std::string key = c[0].substr(6);
    engine::Preferences& prefs = runtime.prefs();
    if (c.size() == 2) {
      shown = prefs.hasKey(key) ? "present" : "absent";
      return prefs.hasKey(key) == (c[1] == "present");
    }
    const json expected = parseValue(c[2]);
    const json actual =
        expected.is_number_float() ? json(prefs.getFloat(key)) : json(prefs.getInt(key));
    shown = jsonText(actual);
    return compare(actual, c[1], expected);
  }
  if (c.size() == 2) {
    const bool exists = findTarget(runtime, c[0]) != nullptr;
    shown = exists ? "exists" : "missing";
    return exists == (c[1] == "exists");
  }
  auto member = findMember(runtime, c[0], c[1], trouble);
  if (!member) return std::nullopt;
  auto actual = readMember(*member, trouble);
  if (!actual) return std::nullopt;
  shown = jsonText(*actual);
  return compare(*actual, c[2], parseValue(c[3]));
}

// Conditions joined by "or": true when any holds. Otherwise a part whose object is missing makes
// the whole unknown (a wait goes on waiting, an expectation fails with that problem).
std::optional<bool> evaluateAny(engine::Runtime& runtime, const Words& w, std::size_t at,
                                Problem& trouble, std::string& shown) {
  std::optional<Problem> missing;
  bool any = false;
  for (const Words& part : conditionParts(w, at)) {
    Problem partTrouble;
    std::string partShown;
    const auto result = evaluate(runtime, part, partTrouble, partShown);
    if (!result && partTrouble.kind != ProblemKind::noObject) {
      trouble = partTrouble;
      return std::nullopt;
    }
    if (!result)
      missing = partTrouble;
    else any = any || *result;
    shown += (shown.empty() ? "" : ", ") + (result ? partShown : std::string("missing"));
  }
  if (any || !missing) return any;
  trouble = *missing;
  return std::nullopt;
}

// ---- Arguments ------------------------------------------------------------------------------

std::optional<engine::MethodArg> parseArgument(engine::Runtime& runtime, engine::ArgKind kind,
                                               const Words& w, std::size_t at, Problem& trouble) {
  const bool given = at < w.size();
  auto bad = [&](std::string message) {
    trouble = problem(ProblemKind::badValue, std::move(message));
    return std::nullopt;
  };
  if (kind == engine::ArgKind::None) {
    if (given) return bad("this operation takes no argument");
    return engine::MethodArg(std::monostate{});
  }
  if (!given) return bad("this operation needs an argument");
  const std::string& a = w[at];
  long long i = 0;
  double d = 0;
  switch (kind) {
    case engine::ArgKind::Bool:
      if (a == "true" || a == "false") return engine::MethodArg(a == "true");
      return bad("expected true or false");
    case engine::ArgKind::Int:
      if (toInt(a, i) && i >= INT32_MIN && i <= INT32_MAX) return engine::MethodArg(static_cast<int>(i));
      return bad("expected a whole number");
    case engine::ArgKind::Float:
      if (toDouble(a, d)) return engine::MethodArg(static_cast<float>(d));
      return bad("expected a number");
    case engine::ArgKind::String:
      return engine::MethodArg(a);
    case engine::ArgKind::Object: {
      engine::GameObject* o = findTarget(runtime, a);
      if (!o) {
        trouble = problem(ProblemKind::noObject, "no object for \"" + a + "\"");
        return std::nullopt;
      }
      return engine::MethodArg(o->ref());
    }
    case engine::ArgKind::None:
      break;
  }
  return std::nullopt;
}

// Resident and peak resident memory of this process, from /proc (Linux; empty elsewhere).
std::string memoryReport() {
  std::ifstream status("/proc/self/status");
  std::string line, report;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:") || line.starts_with("VmHWM:")) {
      std::istringstream fields(line);
      std::string name, kilobytes;
      fields >> name >> kilobytes;
      report += (report.empty() ? "" : " ") + std::string(name == "VmRSS:" ? "rss_kb=" : "peak_kb=") + kilobytes;
    }
  }
  return report;
}

// ---- Checks made while the file is read -------------------------------------------------------

std::optional<std::string> checkTargetWord(const Words& w) {
  return checkTarget(w[1]);
}

std::optional<std::string> checkPrefs(const Words& w) {
  double d = 0;
  long long i = 0;
  if (w[1] != "int" && w[1] != "float") return "expected prefs int|float KEY VALUE";
  if (w[1] == "int" ? !(toInt(w[3], i) && i >= INT32_MIN && i <= INT32_MAX)
                    : !(toDouble(w[3], d) && std::fabs(d) <= kLargestNumber))
    return "\"" + w[3] + "\" is not a " + w[1];
  return std::nullopt;
}

std::optional<std::string> checkWait(const Words& w) {
  double seconds = 0;
  long long frames = 0;
  if (w[1] == "frames") {
    if (w.size() == 3 && toInt(w[2], frames) && frames >= 0) return std::nullopt;
  } else if (w[1] == "until") {
    std::size_t end = w.size();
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

std::optional<std::string> checkNumbers(const Words& w, std::size_t from) {
  double d = 0;
  for (std::size_t i = from; i < w.size(); ++i)
    if (!toDouble(w[i], d) || std::fabs(d) > kLargestNumber)
      return "\"" + w[i] + "\" is not a number";
  return std::nullopt;
}

// "spawn TEMPLATE X Y": the template is looked up when the line runs.
std::optional<std::string> checkSpawn(const Words& w) { return checkNumbers(w, 2); }

std::optional<std::string> checkPlace(const Words& w) {
  if (auto bad = checkTarget(w[1])) return bad;
  return checkNumbers(w, 2);
}

}  // namespace

// ---- What each command does -------------------------------------------------------------------

struct ScenarioCommands {
  using Result = std::optional<Problem>;
  static const ScenarioCommand table[];

  static Result nothing(ScenarioPlayer&, engine::Runtime&, const ScenarioLine&) {
    return std::nullopt;
  }

  static Result quit(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine&) {
    player.quit_ = true;
    return std::nullopt;
  }

  static Result repeat(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine& line) {
    const long long times = std::stoll(line.words[1]);
    if (times == 0)
      player.next_ = line.partner + 1;  // skip the block
    else
      player.repeatsLeft_.push_back(times);
    return std::nullopt;
  }

  static Result end(ScenarioPlayer& player, engine::Runtime&, const ScenarioLine& line) {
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
    player.out_ << engine::dumpScene(runtime).dump(2, ' ', false, json::error_handler_t::replace)
                << "\n";
    return std::nullopt;
  }

  static Result wait(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    const engine::GameClock& clock = runtime.clock();
    if (w[1] == "frames") {
      player.waitUntilFrame_ = clock.frame() + static_cast<std::uint64_t>(std::stoll(w[2]));
    } else if (w[1] == "until") {
      double timeout = 600;
      ScenarioLine condition = line;
      if (w.size() >= 4 && w[w.size() - 2] == "timeout") {
        timeout = std::stod(w.back());
        condition.words.resize(w.size() - 2);
      }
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
    if (!member->component)
      return problem(ProblemKind::noMember, "\"" + w[2] + "\" needs Class.member");
    const engine::MethodInfo* method = member->component->classInfo().method(member->name);
    if (!method)
      return problem(ProblemKind::noMember, std::string(member->component->typeName()) +
                                                " has no operation \"" + member->name + "\"");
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
    const std::string typeName(member->component->typeName());
    const engine::FieldInfo* field = member->component->classInfo().field(member->name);
    if (!field && member->component->classInfo().stateOf(member->name))
      return problem(ProblemKind::badValue,
                     typeName + "." + member->name + " is run-time state: it can be read, not set");
    if (!field)
      return problem(ProblemKind::noMember, typeName + " has no field \"" + member->name + "\"");
    try {
      SceneContext ctx(runtime.scene());
      field->load(*member->component, parseValue(w[3]), ctx);
    } catch (const engine::FieldError& e) {
      return problem(ProblemKind::badValue, e.message);
    } catch (const std::exception& e) {
      return problem(ProblemKind::badValue, e.what());
    }
    return std::nullopt;
  }

  static Result spawn(ScenarioPlayer& player, engine::Runtime& runtime, const ScenarioLine& line) {
    const Words& w = line.words;
    const std::string name = w[1].starts_with('@') ? w[1].substr(1) : w[1];
    const engine::GameObject* original = runtime.scene().findTemplate(name);
    if (!original) return problem(ProblemKind::noObject, "no template \"" + name + "\"");
    const engine::Vec3 at{toFloat(w[2]), toFloat(w[3]), original->position().z};
    engine::GameObject& copy = runtime.scene().instantiate(*original, at, original->eulerAngles());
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
    const engine::Vec3 e = o->eulerAngles();
    o->setEulerAngles({e.x, e.y, toFloat(line.words[2])});
    return std::nullopt;
  }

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

const ScenarioCommand* findCommand(std::string_view name) {
  for (const ScenarioCommand& command : ScenarioCommands::table)
    if (command.name == name) return &command;
  return nullptr;
}

// The problem with the words of one line, or nothing; `command` is set when the name is known.
std::optional<std::string> checkLine(const Words& words, const ScenarioCommand*& command) {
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
  auto bad = [&](int lineNumber, const std::string& message) {
    error = "line " + std::to_string(lineNumber) + ": " + message;
    return std::nullopt;
  };
  auto add = [&](Words words) -> std::optional<std::string> {
    const ScenarioCommand* command = nullptr;
    if (auto problem = checkLine(words, command)) return problem;
    ScenarioLine parsed{number, std::move(words), 0, command};
    if (command->name == "repeat") {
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
  if (!openRepeats.empty())
    return bad(s.lines[openRepeats.back()].number, "\"repeat\" without \"end\"");
  return s;
}

std::optional<Scenario> Scenario::read(const std::filesystem::path& path,
                                       const ScenarioAliases& aliases, std::string& error) {
  std::error_code ec;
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

bool Scenario::applyPreferences(engine::Preferences& prefs, std::string& error) const {
  for (const ScenarioLine& line : lines) {
    const auto& w = line.words;
    if (w[0] != "prefs") continue;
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
  error_ = "line " + std::to_string(line.number) + ": " + trouble.message;
  problem_ = std::move(trouble);
}

bool ScenarioPlayer::waiting(engine::Runtime& runtime) {
  const engine::GameClock& clock = runtime.clock();
  if (waitUntilTime_) {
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
  for (long long ran = 0; ran < kMaxLinesPerFrame && !finished() && !quit_; ++ran) {
    if (waiting(runtime) || next_ >= scenario_.lines.size()) return;
    const ScenarioLine& line = scenario_.lines[next_++];
    if (auto trouble = line.command->run(*this, runtime, line)) fail(line, std::move(*trouble));
  }
}

}  // namespace app
