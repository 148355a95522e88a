#pragma once
// What a scenario line reads and changes in the running game: its targets ("tag:Player",
// "type:CanvaScr"), their members (fields, state, object properties), values, conditions and
// operation arguments. The reader checks the words with the check functions; the player
// evaluates them against the scene.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario.h"
#include "engine/registry.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace app {

using Words = std::vector<std::string>;

/// The largest number a position, angle or stored float takes from a script.
inline constexpr double kLargestNumber = 1e30;

Problem problem(ProblemKind kind, std::string message);
/// A value as the scenario prints it: compact JSON.
std::string jsonText(const nlohmann::json& value);

/// The whole word as a finite number.
bool toDouble(const std::string& text, double& out);
/// The whole word as a whole number.
bool toInt(const std::string& text, long long& out);
/// A word that toDouble accepts, as a float within ±kLargestNumber.
float toFloat(const std::string& text);

/// The problem with a target word ("tag:", "name:", "path:", "type:" or "id:" and a value), or
/// nothing.
std::optional<std::string> checkTarget(const std::string& spec);
/// The object a target names, or nullptr when none does (yet).
engine::GameObject* findTarget(engine::Runtime& runtime, std::string_view spec);

/// A member named by TARGET and "Class.member" (or "member": of the type: target's class, or an
/// object property).
struct Member {
  engine::GameObject* object = nullptr;
  engine::Component* component = nullptr;  // null for object properties
  std::string name;
};

std::optional<Member> findMember(engine::Runtime& runtime, const std::string& target,
                                 const std::string& member, Problem& trouble);
/// The member's value: a field, a piece of run-time state or an object property.
std::optional<nlohmann::json> readMember(const Member& m, Problem& trouble);
/// Sets a declared field from `value` as scene data would give it; state cannot be set.
std::optional<Problem> writeField(engine::Runtime& runtime, const Member& m,
                                  const std::string& value);
/// JSON when the word is JSON, else the word as a string.
nlohmann::json parseValue(const std::string& text);

/// The problem with the conditions of `w` from `at` on (joined by "or"), or nothing.
std::optional<std::string> checkConditions(const Words& w, std::size_t at);
/// Whether any of the conditions holds; nothing, with `trouble` set, when that cannot be told.
/// `shown` tells what was found, for the message of a condition that does not hold.
std::optional<bool> evaluateAny(engine::Runtime& runtime, const Words& w, std::size_t at,
                                Problem& trouble, std::string& shown);

/// The argument at w[at] for an operation that takes `kind`.
std::optional<engine::MethodArg> parseArgument(engine::Runtime& runtime, engine::ArgKind kind,
                                               const Words& w, std::size_t at, Problem& trouble);

}  // namespace app
