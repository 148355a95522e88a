#include "app/scenario.h"

#include <charconv>
#include <fstream>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "engine/dump.h"
#include "engine/number_text.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace app {
namespace {

using nlohmann::json;

// Splits a line into words; "double quotes" keep spaces, # starts a comment.
std::optional<std::vector<std::string>> tokenize(const std::string& line, std::string& error) {
  std::vector<std::string> words;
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
  return words;
}

bool toDouble(const std::string& text, double& out) {
  auto [ptr, ec] = engine::readNumber(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

bool toInt(const std::string& text, long long& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

std::size_t expectedWords(const std::string& command) {
  if (command == "call") return 3;
  if (command == "set") return 4;
  if (command == "print") return 3;
  if (command == "wait") return 2;
  if (command == "prefs") return 4;
  return 1;
}

// Resolves "tag:X", "name:X", "path:A/B" and "type:Class" to an object; nullptr when none.
engine::GameObject* findTarget(engine::Runtime& runtime, const std::string& spec, std::string& typeHint) {
  engine::Scene& scene = runtime.scene();
  const auto colon = spec.find(':');
  const std::string kind = colon == std::string::npos ? "" : spec.substr(0, colon);
  const std::string value = colon == std::string::npos ? spec : spec.substr(colon + 1);
  if (kind == "tag") return scene.findWithTag(value);
  if (kind == "name") return scene.findByName(value);
  if (kind == "path") return scene.findByPath(value);
  if (kind == "type") {
    typeHint = value;
    engine::GameObject* found = nullptr;
    std::vector<engine::GameObject*> stack(scene.roots().rbegin(), scene.roots().rend());
    while (!stack.empty() && !found) {
      engine::GameObject* o = stack.back();
      stack.pop_back();
      for (const auto& c : o->components())
        if (c->typeName() == value) found = o;
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    return found;
  }
  return nullptr;
}

engine::Component* componentOf(engine::GameObject& object, const std::string& typeName) {
  for (const auto& c : object.components())
    if (c->typeName() == typeName) return c.get();
  return nullptr;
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
                                 const std::string& member, std::string& error) {
  std::string typeHint;
  Member m;
  m.object = findTarget(runtime, target, typeHint);
  if (!m.object) {
    error = "no object for \"" + target + "\"";
    return std::nullopt;
  }
  const auto dot = member.find('.');
  const std::string typeName = dot == std::string::npos ? typeHint : member.substr(0, dot);
  m.name = dot == std::string::npos ? member : member.substr(dot + 1);
  if (typeName.empty()) return m;
  m.component = componentOf(*m.object, typeName);
  if (!m.component) {
    error = "\"" + m.object->path() + "\" has no " + typeName + " component";
    return std::nullopt;
  }
  return m;
}

std::optional<json> readMember(const Member& m, std::string& error) {
  if (!m.component) {
    const engine::Vec3 p = m.object->position();
    if (m.name == "active") return json(m.object->activeSelf());
    if (m.name == "activeInHierarchy") return json(m.object->activeInHierarchy());
    if (m.name == "position") return json{p.x, p.y, p.z};
    if (m.name == "x") return json(p.x);
    if (m.name == "y") return json(p.y);
    if (m.name == "childCount") return json(m.object->childCount());
    error = "objects have active, activeInHierarchy, position, x, y and childCount, not \"" + m.name + "\"";
    return std::nullopt;
  }
  if (m.name == "enabled") return json(m.component->enabled());
  const engine::FieldInfo* field = m.component->classInfo().field(m.name);
  if (!field) {
    error = std::string(m.component->typeName()) + " has no field \"" + m.name + "\"";
    return std::nullopt;
  }
  return field->dump(*m.component);
}

json parseValue(const std::string& text) {
  json v = json::parse(text, nullptr, false);
  return v.is_discarded() ? json(text) : v;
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

// Evaluates "TARGET MEMBER OP VALUE", "prefs:KEY OP VALUE", "prefs:KEY present|absent" and
// "TARGET exists|missing".
std::optional<bool> evaluate(engine::Runtime& runtime, const std::vector<std::string>& w, std::size_t at,
                             std::string& error, std::string& shown) {
  const std::size_t n = w.size() - at;
  if (n >= 1 && w[at].starts_with("prefs:")) {
    const std::string key = w[at].substr(6);
    engine::Preferences& prefs = runtime.prefs();
    if (n == 2 && (w[at + 1] == "present" || w[at + 1] == "absent")) {
      shown = prefs.hasKey(key) ? "present" : "absent";
      return prefs.hasKey(key) == (w[at + 1] == "present");
    }
    if (n != 3) {
      error = "expected prefs:KEY OP VALUE";
      return std::nullopt;
    }
    const json expected = parseValue(w[at + 2]);
    const bool isFloat = expected.is_number_float();
    const json actual = isFloat ? json(prefs.getFloat(key)) : json(prefs.getInt(key));
    shown = actual.dump(-1, ' ', false, json::error_handler_t::replace);
    return compare(actual, w[at + 1], expected);
  }
  if (n == 2 && (w[at + 1] == "exists" || w[at + 1] == "missing")) {
    std::string hint;
    const bool exists = findTarget(runtime, w[at], hint) != nullptr;
    shown = exists ? "exists" : "missing";
    return exists == (w[at + 1] == "exists");
  }
  if (n != 4) {
    error = "expected TARGET MEMBER OP VALUE";
    return std::nullopt;
  }
  auto member = findMember(runtime, w[at], w[at + 1], error);
  if (!member) return std::nullopt;
  auto actual = readMember(*member, error);
  if (!actual) return std::nullopt;
  static const char* ops[] = {"==", "!=", "<", "<=", ">", ">="};
  if (std::find(std::begin(ops), std::end(ops), w[at + 2]) == std::end(ops)) {
    error = "unknown comparison \"" + w[at + 2] + "\"";
    return std::nullopt;
  }
  shown = actual->dump(-1, ' ', false, json::error_handler_t::replace);
  return compare(*actual, w[at + 2], parseValue(w[at + 3]));
}

// Conditions joined by "or": true when any holds. Otherwise a part whose object is missing makes
// the whole unknown (a wait goes on waiting, an expectation fails with that error).
std::optional<bool> evaluateAny(engine::Runtime& runtime, const std::vector<std::string>& w, std::size_t at,
                                std::string& error, std::string& shown) {
  std::vector<std::vector<std::string>> parts(1, std::vector<std::string>(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(at)));
  for (std::size_t i = at; i < w.size(); ++i) {
    if (w[i] == "or") parts.emplace_back(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(at));
    else parts.back().push_back(w[i]);
  }
  std::string missing;
  bool any = false;
  for (const auto& part : parts) {
    std::string partError, partShown;
    const auto result = evaluate(runtime, part, at, partError, partShown);
    if (!result && !partError.starts_with("no object for")) {
      error = partError;
      return std::nullopt;
    }
    if (!result) missing = partError;
    else any = any || *result;
    shown += (shown.empty() ? "" : ", ") + (result ? partShown : std::string("missing"));
  }
  if (any || missing.empty()) return any;
  error = missing;
  return std::nullopt;
}

std::optional<engine::MethodArg> parseArgument(engine::Runtime& runtime, engine::ArgKind kind,
                                               const std::vector<std::string>& w, std::size_t at,
                                               std::string& error) {
  const bool given = at < w.size();
  if (kind == engine::ArgKind::None) {
    if (given) error = "this operation takes no argument";
    return given ? std::nullopt : std::optional<engine::MethodArg>(std::monostate{});
  }
  if (!given) {
    error = "this operation needs an argument";
    return std::nullopt;
  }
  const std::string& a = w[at];
  long long i = 0;
  double d = 0;
  switch (kind) {
    case engine::ArgKind::Bool:
      if (a == "true" || a == "false") return engine::MethodArg(a == "true");
      error = "expected true or false";
      return std::nullopt;
    case engine::ArgKind::Int:
      if (toInt(a, i) && i >= INT32_MIN && i <= INT32_MAX) return engine::MethodArg(static_cast<int>(i));
      error = "expected a whole number";
      return std::nullopt;
    case engine::ArgKind::Float:
      if (toDouble(a, d)) return engine::MethodArg(static_cast<float>(d));
      error = "expected a number";
      return std::nullopt;
    case engine::ArgKind::String:
      return engine::MethodArg(a);
    case engine::ArgKind::Object: {
      std::string hint;
      engine::GameObject* o = findTarget(runtime, a, hint);
      if (!o) {
        error = "no object for \"" + a + "\"";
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

}  // namespace

std::optional<Scenario> Scenario::parse(const std::string& text,
                                        const std::map<std::string, std::vector<std::string>>& aliases,
                                        std::string& error) {
  Scenario s;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  static const char* known[] = {"call", "set",  "expect", "print",  "wait", "prefs",
                                "dump", "memory", "repeat", "end", "quit"};
  std::vector<std::size_t> openRepeats;
  while (std::getline(in, line)) {
    ++number;
    auto words = tokenize(line, error);
    if (!words) {
      error = "line " + std::to_string(number) + ": " + error;
      return std::nullopt;
    }
    if (words->empty()) continue;
    std::string joined;
    for (const auto& word : *words) joined += (joined.empty() ? "" : " ") + word;
    if (auto alias = aliases.find(joined); alias != aliases.end()) {
      for (const std::string& expansion : alias->second) {
        std::string ignored;
        s.lines.push_back({number, *tokenize(expansion, ignored)});
      }
      continue;
    }
    const std::string& command = words->front();
    if (std::find(std::begin(known), std::end(known), command) == std::end(known)) {
      error = "line " + std::to_string(number) + ": unknown command \"" + command + "\"";
      return std::nullopt;
    }
    if (words->size() < expectedWords(command)) {
      error = "line " + std::to_string(number) + ": \"" + command + "\" is missing its arguments";
      return std::nullopt;
    }
    if (command == "repeat") {
      long long times = 0;
      if (words->size() != 2 || !toInt((*words)[1], times) || times < 0) {
        error = "line " + std::to_string(number) + ": expected repeat N";
        return std::nullopt;
      }
      openRepeats.push_back(s.lines.size());
    } else if (command == "end") {
      if (openRepeats.empty()) {
        error = "line " + std::to_string(number) + ": \"end\" without \"repeat\"";
        return std::nullopt;
      }
      const std::size_t start = openRepeats.back();
      openRepeats.pop_back();
      s.lines[start].partner = s.lines.size();
      s.lines.push_back({number, std::move(*words), start});
      continue;
    }
    s.lines.push_back({number, std::move(*words)});
  }
  if (!openRepeats.empty()) {
    error = "line " + std::to_string(s.lines[openRepeats.back()].number) + ": \"repeat\" without \"end\"";
    return std::nullopt;
  }
  return s;
}

bool Scenario::applyPreferences(engine::Preferences& prefs, std::string& error) const {
  for (const ScenarioLine& line : lines) {
    const auto& w = line.words;
    if (w[0] != "prefs") continue;
    double d = 0;
    long long i = 0;
    if (w.size() != 4 || (w[1] != "int" && w[1] != "float")) {
      error = "line " + std::to_string(line.number) + ": expected prefs int|float KEY VALUE";
      return false;
    }
    if (w[1] == "int" && toInt(w[3], i) && i >= INT32_MIN && i <= INT32_MAX) {
      prefs.setInt(w[2], static_cast<int>(i));
    } else if (w[1] == "float" && toDouble(w[3], d)) {
      prefs.setFloat(w[2], static_cast<float>(d));
    } else {
      error = "line " + std::to_string(line.number) + ": \"" + w[3] + "\" is not a " + w[1];
      return false;
    }
  }
  return true;
}

bool ScenarioPlayer::waiting(engine::Runtime& runtime) {
  if (waitUntilTime_) {
    if (runtime.clock().timeExact() + engine::kTimeSlack < *waitUntilTime_) return true;
    waitUntilTime_.reset();
  }
  if (waitUntilFrame_) {
    if (runtime.clock().frame() < *waitUntilFrame_) return true;
    waitUntilFrame_.reset();
  }
  if (waitCondition_) {
    std::string error, shown;
    auto result = evaluateAny(runtime, waitCondition_->words, 2, error, shown);
    // An object that is not there yet (the next scene still loading) is one more thing to wait for.
    const bool notYet = !result && error.starts_with("no object for");
    if (!result && !notYet) {
      error_ = "line " + std::to_string(waitCondition_->number) + ": " + error;
      return true;
    }
    if (notYet || !*result) {
      if (runtime.clock().timeExact() > conditionDeadline_) {
        error_ = "line " + std::to_string(waitCondition_->number) + ": still not so after the timeout (" + shown + ")";
      }
      return true;
    }
    waitCondition_.reset();
  }
  return false;
}

void ScenarioPlayer::step(engine::Runtime& runtime) {
  while (!finished() && !quit_) {
    if (waiting(runtime) || next_ >= scenario_.lines.size()) return;
    const ScenarioLine& line = scenario_.lines[next_++];
    if (!run(runtime, line)) return;
  }
}

bool ScenarioPlayer::run(engine::Runtime& runtime, const ScenarioLine& line) {
  const auto& w = line.words;
  std::string error;
  auto fail = [&](const std::string& message) {
    error_ = "line " + std::to_string(line.number) + ": " + message;
    return false;
  };
  const std::string& command = w[0];
  if (command == "prefs") return true;  // applied before the game started
  if (command == "quit") {
    quit_ = true;
    return false;
  }
  if (command == "repeat") {
    const long long times = std::stoll(w[1]);
    if (times == 0) next_ = line.partner + 1;  // skip the block
    else repeatsLeft_.push_back(times);
    return true;
  }
  if (command == "end") {
    if (--repeatsLeft_.back() > 0) {
      next_ = line.partner + 1;
    } else {
      repeatsLeft_.pop_back();
    }
    return true;
  }
  if (command == "memory") {
    out_ << "memory frame=" << runtime.clock().frame() << " " << memoryReport() << "\n";
    return true;
  }
  if (command == "dump") {
    out_ << engine::dumpScene(runtime).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return true;
  }
  if (command == "wait") {
    double seconds = 0;
    long long frames = 0;
    if (w[1] == "frames" && w.size() == 3 && toInt(w[2], frames) && frames >= 0) {
      waitUntilFrame_ = runtime.clock().frame() + static_cast<std::uint64_t>(frames);
    } else if (w[1] == "until") {
      double timeout = 600;
      ScenarioLine condition = line;
      if (condition.words.size() >= 2 && condition.words[condition.words.size() - 2] == "timeout") {
        if (!toDouble(condition.words.back(), timeout)) return fail("bad timeout");
        condition.words.resize(condition.words.size() - 2);
      }
      conditionDeadline_ = runtime.clock().timeExact() + timeout;
      std::string shown;
      if (!evaluateAny(runtime, condition.words, 2, error, shown) && !error.starts_with("no object for"))
        return fail(error);
      waitCondition_ = condition;
    } else if (w.size() == 2 && toDouble(w[1], seconds) && seconds >= 0) {
      waitUntilTime_ = runtime.clock().timeExact() + seconds;
    } else {
      return fail("expected wait SECONDS, wait frames N or wait until CONDITION");
    }
    return true;
  }
  if (command == "expect") {
    std::string shown;
    auto result = evaluateAny(runtime, w, 1, error, shown);
    if (!result) return fail(error);
    if (!*result) {
      std::string text;
      for (std::size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + w[i];
      return fail("expected " + text + ", but it is " + shown);
    }
    return true;
  }
  auto member = findMember(runtime, w[1], w[2], error);
  if (!member) return fail(error);
  if (command == "print") {
    auto value = readMember(*member, error);
    if (!value) return fail(error);
    out_ << w[1] << " " << w[2] << " = " << value->dump(-1, ' ', false, json::error_handler_t::replace) << "\n";
    return true;
  }
  if (!member->component) return fail("\"" + w[2] + "\" needs Class.member");
  if (command == "call") {
    const engine::MethodInfo* method = member->component->classInfo().method(member->name);
    if (!method) return fail(std::string(member->component->typeName()) + " has no operation \"" + member->name + "\"");
    auto arg = parseArgument(runtime, method->arg, w, 3, error);
    if (!arg) return fail(error);
    method->call(*member->component, *arg);
    return true;
  }
  // set
  const engine::FieldInfo* field = member->component->classInfo().field(member->name);
  if (!field) return fail(std::string(member->component->typeName()) + " has no field \"" + member->name + "\"");
  try {
    SceneContext ctx(runtime.scene());
    field->load(*member->component, parseValue(w[3]), ctx);
  } catch (const engine::FieldError& e) {
    return fail(e.message);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return true;
}

}  // namespace app
