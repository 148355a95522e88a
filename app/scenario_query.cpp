/*
 * Gives the scenario language its words for objects, members, values and conditions. The check
 * functions test only the form of the words while a script is read; the others look things up in
 * the live scene when a line runs. A lookup goes from findTarget to findMember, and from there to
 * readMember or writeField, and a condition ends in compare. Failures come back as an empty result
 * with a Problem filled in. Its kind matters: noObject lets a wait go on, while other kinds end
 * it.
 */
#include "app/scenario_query.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "engine/number_text.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace app {

using nlohmann::json;

std::string jsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

Problem problem(ProblemKind kind, std::string message) {
  return Problem{kind, std::move(message)};
}

// The whole text has to be the number: "1.5x" stops before the x and is refused, and so are
// infinities and NaN.
bool toDouble(const std::string& text, double& out) {
  auto [ptr, ec] = engine::readNumber(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// Meant for words a check has passed, as a bad number raises no error here. The clamp bounds what
// the narrowing cast gets, since a double beyond float's range has no defined result.
float toFloat(const std::string& text) {
  double d = 0;
  toDouble(text, d);
  return static_cast<float>(std::clamp(d, -kLargestNumber, kLargestNumber));
}

// Takes no leading blank or plus sign. After a refusal such as "12abc", `out` may still hold 12,
// so callers must look at the result first.
bool toInt(const std::string& text, long long& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// ---- Targets and members --------------------------------------------------------------------

namespace {

// The kinds of target a word may name ("tag:Player").
constexpr std::string_view kTargetKinds[] = {"tag", "name", "path", "type", "id"};

// Splits at the first colon, so a value may hold more of them: "path:A:B" gives "path" and "A:B".
// Without a colon the kind is empty and matches no target. Both views point into `spec` and must
// not outlive it.
std::pair<std::string_view, std::string_view> splitTarget(std::string_view spec) {
  const auto colon = spec.find(':');
  if (colon == std::string_view::npos) return {"", spec};
  return {spec.substr(0, colon), spec.substr(colon + 1)};
}

// The first object, depth first in scene order, for which `match` holds.
template <class Match>
engine::GameObject* findFirst(engine::Scene& scene, Match match) {
  // The last pushed is popped first, so roots and children go on in reverse. With roots A and B
  // and a child C under A, the visits are A, C, B.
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
  // Each half must be used up by its number, so "12.3x" and "12." name nothing; a minus sign or a
  // value past 32 bits fails as well.
  auto a = std::from_chars(id.data(), id.data() + dot, index);
  auto b = std::from_chars(id.data() + dot + 1, end, generation);
  if (a.ec != std::errc() || a.ptr != id.data() + dot || b.ec != std::errc() || b.ptr != end)
    return nullptr;
  return scene.resolve(index, generation);
}

}  // namespace

// Resolves "tag:X", "name:X", "path:A/B", "type:Class" and "id:N.G" to an object; nullptr when
// none.
engine::GameObject* findTarget(engine::Runtime& runtime, std::string_view spec) {
  engine::Scene& scene = runtime.scene();
  const auto [kind, value] = splitTarget(spec);
  if (kind == "tag") return scene.findWithTag(value);
  if (kind == "name") return scene.findByName(value);
  if (kind == "path") return scene.findByPath(value);
  if (kind == "type")
    return findFirst(scene, [value = value](engine::GameObject& o) {
      return o.findComponent(value) != nullptr;
    });
  if (kind == "id") return findById(scene, value);
  // An unknown kind looks just like an absent object here; checkTarget tells the two apart while
  // the script is read.
  return nullptr;
}

// Looks at the form only. Whether the object exists is left to the run, since earlier lines or the
// next scene may bring it.
std::optional<std::string> checkTarget(const std::string& spec) {
  const auto [kind, value] = splitTarget(spec);
  if (std::find(std::begin(kTargetKinds), std::end(kTargetKinds), kind) == std::end(kTargetKinds))
    return "unknown target \"" + spec + "\" (tag:, name:, path:, type: or id:)";
  if (value.empty()) return "the target \"" + spec + "\" names nothing";
  return std::nullopt;
}

namespace {

// Reads "@template" and "Top/Child" references of `set` values from the live scene.
class SceneContext final : public engine::LoadContext {
 public:
  explicit SceneContext(engine::Scene& scene) : scene_(scene) {}
  engine::ObjectRef resolveObject(std::string_view path) override {
    engine::GameObject* o =
        path.starts_with('@') ? scene_.findTemplate(path.substr(1)) : scene_.findByPath(path);
    // The throw travels through the field's load and is caught in writeField, where it becomes a
    // badValue problem.
    if (!o) throw engine::FieldError{"no object at \"" + std::string(path) + "\""};
    return o->ref();
  }

 private:
  engine::Scene& scene_;
};

}  // namespace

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
  // A class in the member goes before that of the target. "type:Ship" with "speed" and "tag:A"
  // with "Ship.speed" both give Ship and speed; "tag:A" with "x" gives no class.
  const std::string typeName = dot != std::string::npos ? member.substr(0, dot)
                               : kind == "type"         ? std::string(value)
                                                        : std::string();
  m.name = dot == std::string::npos ? member : member.substr(dot + 1);
  // A null component marks a property of the object itself. readMember handles that case; set and
  // call refuse it.
  if (typeName.empty()) return m;
  m.component = m.object->findComponent(typeName);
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
  // Answered ahead of the tables, so a field that is itself called enabled cannot be read this
  // way. Fields come before states of the same name.
  if (m.name == "enabled") return json(m.component->enabled());
  const engine::ClassInfo& info = m.component->classInfo();
  if (const engine::FieldInfo* field = info.field(m.name)) return field->dump(*m.component);
  if (const engine::StateInfo* state = info.stateOf(m.name)) return state->dump(*m.component);
  trouble = problem(ProblemKind::noMember, info.name + " has no field or state \"" + m.name + "\"");
  return std::nullopt;
}

// Text that is not JSON becomes a string: 5 is a number, true a bool, abc the string "abc". The
// call is told not to throw and marks a failure as discarded instead.
json parseValue(const std::string& text) {
  json v = json::parse(text, nullptr, false);
  return v.is_discarded() ? json(text) : v;
}

// The component must not be null; the set command tests that first.
std::optional<Problem> writeField(engine::Runtime& runtime, const Member& m,
                                  const std::string& value) {
  const engine::ClassInfo& info = m.component->classInfo();
  const engine::FieldInfo* field = info.field(m.name);
  if (!field && info.stateOf(m.name))
    return problem(ProblemKind::badValue,
                   info.name + "." + m.name + " is run-time state: it can be read, not set");
  if (!field) return problem(ProblemKind::noMember, info.name + " has no field \"" + m.name + "\"");
  // Loading can fail in the field's own reader, in the JSON library or in SceneContext; each ends
  // as a badValue problem instead of an exception out of the frame.
  try {
    SceneContext ctx(runtime.scene());
    field->load(*m.component, parseValue(value), ctx);
  } catch (const engine::FieldError& e) {
    return problem(ProblemKind::badValue, e.message);
  } catch (const std::exception& e) {
    return problem(ProblemKind::badValue, e.what());
  }
  return std::nullopt;
}

// ---- Conditions -----------------------------------------------------------------------------

namespace {

constexpr std::string_view kComparisons[] = {"==", "!=", "<", "<=", ">", ">="};

bool isComparison(const std::string& op) {
  return std::find(std::begin(kComparisons), std::end(kComparisons), op) != std::end(kComparisons);
}

bool compare(const json& actual, const std::string& op, const json& expected) {
  if (actual.is_number() && expected.is_number()) {
    const double a = actual.get<double>(), e = expected.get<double>();
    // Relative for large values, absolute below 1: against 3 the tolerance is 0.0003, against 2000
    // it is 0.2. It absorbs float rounding. Strict < and > go without it, so 3.0002 is both == 3
    // and > 3.
    const double tolerance = 1e-4 * std::max(1.0, std::fabs(e));
    if (op == "==") return std::fabs(a - e) <= tolerance;
    if (op == "!=") return std::fabs(a - e) > tolerance;
    if (op == "<") return a < e;
    if (op == "<=") return a <= e + tolerance;
    if (op == ">") return a > e;
    if (op == ">=") return a >= e - tolerance;
  }
  // Values that are not both numbers know only equality; an ordering between them is false, not an
  // error.
  if (op == "==") return actual == expected;
  if (op == "!=") return actual != expected;
  return false;
}

// The conditions of `w` from `at` on, split at "or".
std::vector<Words> conditionParts(const Words& w, std::size_t at) {
  // Starts with one empty part, so a missing condition, or an "or" at either end, leaves an empty
  // part for checkCondition to refuse. Quotes are gone by now, so a quoted "or" splits too.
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
  // The prefs forms come first because they have no member word. With four words a prefs: line
  // falls to checkTarget, which does not know that kind, so evaluate meets prefs: only with two or
  // three words.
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

}  // namespace

// Stops at the first bad part. `at` skips the command's own words: 1 for expect, 2 for "wait
// until".
std::optional<std::string> checkConditions(const Words& w, std::size_t at) {
  for (const Words& part : conditionParts(w, at))
    if (auto bad = checkCondition(part)) return bad;
  return std::nullopt;
}

namespace {

// Relies on the shapes checkCondition let through. Nothing returned means the question could not
// be asked, with the reason in `trouble`; `shown` gets what was found, for the messages.
std::optional<bool> evaluate(engine::Runtime& runtime, const Words& c, Problem& trouble,
                             std::string& shown) {
  if (c[0].starts_with("prefs:")) {
    const std::string key = c[0].substr(6);
    engine::Preferences& prefs = runtime.prefs();
    if (c.size() == 2) {
      shown = prefs.hasKey(key) ? "present" : "absent";
      return prefs.hasKey(key) == (c[1] == "present");
    }
    // The way the value is written picks the getter: against 3 the key is read as an int, against
    // 3.0 as a float.
    const json expected = parseValue(c[2]);
    const json actual =
        expected.is_number_float() ? json(prefs.getFloat(key)) : json(prefs.getInt(key));
    shown = jsonText(actual);
    return compare(actual, c[1], expected);
  }
  if (c.size() == 2) {
    // A missing object is an answer here and not a trouble, so "missing" can hold and "exists" is
    // plainly false.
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

}  // namespace

// Conditions joined by "or": true when any holds. Otherwise a part whose object is missing makes
// the whole unknown (a wait goes on waiting, an expectation fails with that problem).
std::optional<bool> evaluateAny(engine::Runtime& runtime, const Words& w, std::size_t at,
                                Problem& trouble, std::string& shown) {
  std::optional<Problem> missing;
  bool any = false;
  // Goes through all parts even after one holds, so that `shown` lists each, as in "5, missing".
  // The caller passes it in empty.
  for (const Words& part : conditionParts(w, at)) {
    Problem partTrouble;
    std::string partShown;
    const auto result = evaluate(runtime, part, partTrouble, partShown);
    // A wrong member or the like will not mend by waiting, so it ends the whole at once, even
    // after a part that held.
    if (!result && partTrouble.kind != ProblemKind::noObject) {
      trouble = partTrouble;
      return std::nullopt;
    }
    if (!result)
      missing = partTrouble;
    else
      any = any || *result;
    shown += (shown.empty() ? "" : ", ") + (result ? partShown : std::string("missing"));
  }
  // Unknown with true gives true, unknown with false stays unknown, and false with false is false.
  // If several objects are missing, the last one is reported.
  if (any || !missing) return any;
  trouble = *missing;
  return std::nullopt;
}

// ---- Arguments ------------------------------------------------------------------------------

std::optional<engine::MethodArg> parseArgument(engine::Runtime& runtime, engine::ArgKind kind,
                                               const Words& w, std::size_t at, Problem& trouble) {
  // The word is optional in the grammar of call, so its presence is matched against the
  // operation's kind here, in both directions.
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
      // The range is tested on the long long, before the cast could wrap it.
      if (toInt(a, i) && i >= INT32_MIN && i <= INT32_MAX)
        return engine::MethodArg(static_cast<int>(i));
      return bad("expected a whole number");
    case engine::ArgKind::Float:
      if (toDouble(a, d)) return engine::MethodArg(static_cast<float>(d));
      return bad("expected a number");
    case engine::ArgKind::String:
      // Taken as written, without parseValue: 5 stays the text "5".
      return engine::MethodArg(a);
    case engine::ArgKind::Object: {
      engine::GameObject* o = findTarget(runtime, a);
      if (!o) {
        // Set directly because `bad` would give the kind badValue, while an absent object has to
        // be noObject.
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

}  // namespace app
