/*
 * Turns animation JSON into immutable clips, samples their tracks and caches the outcome per path.
 * AnimationLibrary::load() reads the text and AnimationClip::parse() checks it from the outside
 * in: states, then tracks, then keys. The parse helpers throw a ClipError at the first problem,
 * within() adds the place as the error passes up, and parse() turns it into one line and returns
 * no clip. What parsing enforces, such as ordered keys, at least one key per track and a length
 * above 0 for loops, is what sample() and the players rely on without checking again.
 */
#include "engine/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/json_depth.h"

namespace engine {
namespace {

using nlohmann::json;

// Thrown while parsing only; each level adds where it was (state, track, key), and parse()
// turns it into the one-line error.
struct ClipError {
  std::string where;
  std::string message;
};

// Leaves the place empty; the within() calls around the caller fill it in.
[[noreturn]] void fail(std::string message) {
  throw ClipError{{}, std::move(message)};
}

// Seconds as the file would have written them: 0.3, not 0.30000001192092896.
std::string seconds(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

std::string describe(const json& value) {
  return fields::describe(value);
}

// Adds `what` to the place of any error raised by `body`.
template <class Body>
void within(const std::string& what, Body&& body) {
  try {
    body();
  } catch (ClipError& e) {
    // Errors travel from the inside out, so each outer place goes in front: "key 1" becomes "track
    // 0 (alpha), key 1" and then "state "idle", track 0 (alpha), key 1".
    e.where = e.where.empty() ? what : what + ", " + e.where;
    throw;
  }
}

// Makes a misspelt optional entry, such as "lop" for "loop", an error instead of silently leaving
// the default in force.
void allowOnly(const json& object, std::initializer_list<std::string_view> names) {
  for (const auto& [key, value] : object.items())
    if (std::find(names.begin(), names.end(), key) == names.end())
      fail("unknown entry \"" + key + "\"");
}

float number(const json& v, const char* what) {
  if (!v.is_number()) fail(std::string("expected ") + what + ", got " + describe(v));
  const double d = v.get<double>();
  // Checked as a double, before the cast, because a float cannot hold every double. The 1e30 limit
  // also keeps the difference of two key values finite when sample() blends them.
  if (!std::isfinite(d) || std::fabs(d) > 1e30) fail("number out of range: " + describe(v));
  return static_cast<float>(d);
}

float unit(const json& v, const char* what) {
  const float f = number(v, what);
  if (f < 0 || f > 1) fail(std::string(what) + " runs from 0 to 1, got " + describe(v));
  return f;
}

// property() searches this list, so a new TrackProperty has to be added here as well as to
// trackPropertyName(), or its name is refused as unknown.
constexpr TrackProperty kProperties[] = {TrackProperty::Position, TrackProperty::Rotation,
                                         TrackProperty::Scale,    TrackProperty::Color,
                                         TrackProperty::Alpha,    TrackProperty::Active};

TrackProperty property(const json& v) {
  if (!v.is_string()) fail("\"property\" must be a name, got " + describe(v));
  for (TrackProperty p : kProperties)
    if (trackPropertyName(p) == v.get_ref<const std::string&>()) return p;
  fail("unknown property " + describe(v) + " (position, rotation, scale, color, alpha or active)");
}

std::array<float, 4> keyValue(TrackProperty p, const json& v) {
  // Channels the property does not use stay 0.
  std::array<float, 4> out{};
  switch (p) {
    case TrackProperty::Position:
    case TrackProperty::Rotation:
    case TrackProperty::Scale:
      if (!v.is_array() || v.size() != 3) fail("expected [x, y, z], got " + describe(v));
      for (std::size_t i = 0; i < 3; ++i) out[i] = number(v[i], "a number");
      break;
    case TrackProperty::Color:
      if (!v.is_array() || v.size() < 3 || v.size() > 4)
        fail("expected [r, g, b] or [r, g, b, a], got " + describe(v));
      // Set before the loop so that a fourth channel overwrites it: [1, 0, 0] gives {1, 0, 0, 1},
      // and [1, 0, 0, 0.5] ends in 0.5.
      out[3] = 1;
      for (std::size_t i = 0; i < v.size(); ++i) out[i] = unit(v[i], "a colour channel");
      break;
    case TrackProperty::Alpha:
      out[0] = unit(v, "alpha");
      break;
    case TrackProperty::Active:
      if (!v.is_boolean()) fail("expected true or false, got " + describe(v));
      out[0] = v.get<bool>() ? 1.0f : 0.0f;
      break;
  }
  return out;
}

// `length` is the owning state's, already checked. The property is read before the keys because it
// decides what form their values take.
AnimationTrack parseTrack(const json& t, float length) {
  if (!t.is_object()) fail("expected {\"property\": ..., \"keys\": [...]}, got " + describe(t));
  allowOnly(t, {"path", "property", "keys"});
  AnimationTrack track;
  if (t.contains("path")) {
    if (!t["path"].is_string()) fail("\"path\" must be a string, got " + describe(t["path"]));
    track.path = t["path"].get<std::string>();
  }
  if (!t.contains("property")) fail("\"property\" is missing");
  track.property = property(t["property"]);
  const json* keys = t.contains("keys") ? &t["keys"] : nullptr;
  if (!keys || !keys->is_array() || keys->empty())
    fail("\"keys\" must be a list of at least one key");
  for (std::size_t k = 0; k < keys->size(); ++k) {
    within("key " + std::to_string(k), [&] {
      const json& key = (*keys)[k];
      if (!key.is_array() || key.size() != 2) fail("expected [time, value], got " + describe(key));
      AnimationKey parsed{number(key[0], "a time in seconds"), keyValue(track.property, key[1])};
      if (parsed.seconds < 0) fail("time " + describe(key[0]) + " is before the state's start");
      // The slack admits a key meant for the very end whose time comes out a hair above the
      // length.
      if (parsed.seconds > length + kTimeSlack)
        fail("time " + describe(key[0]) + " is past the state's length " + seconds(length));
      // sample() searches by bisection and needs times that never go back. Equal times are allowed
      // and make a jump: with keys at 0, 0.5 and 0.5, the value blends towards the second key and
      // then switches to the third.
      if (!track.keys.empty() && parsed.seconds < track.keys.back().seconds)
        fail("time " + describe(key[0]) + " comes before the previous key's");
      track.keys.push_back(parsed);
    });
  }
  return track;
}

// "track 2 (color of "Hull")": enough to find it in the file without counting braces.
std::string trackLabel(std::size_t index, const json& t) {
  std::string label = "track " + std::to_string(index);
  if (!t.is_object()) return label;
  const auto p = t.find("property");
  const auto path = t.find("path");
  if (p != t.end() && p->is_string()) {
    label += " (" + p->get<std::string>();
    if (path != t.end() && path->is_string()) label += " of \"" + path->get<std::string>() + "\"";
    label += ")";
  }
  return label;
}

AnimationState parseState(const std::string& name, const json& s) {
  if (!s.is_object()) fail("expected {\"length\": ..., \"tracks\": [...]}, got " + describe(s));
  allowOnly(s, {"length", "loop", "tracks"});
  AnimationState state;
  state.name = name;
  if (!s.contains("length")) fail("\"length\" is missing");
  // Read before the tracks, since their key times are checked against it.
  state.lengthSeconds = number(s["length"], "a length in seconds");
  if (state.lengthSeconds < 0) fail("\"length\" cannot be negative");
  if (s.contains("loop")) {
    if (!s["loop"].is_boolean()) fail("\"loop\" must be true or false, got " + describe(s["loop"]));
    state.loop = s["loop"].get<bool>();
  }
  // The player wraps time with fmod, which gives NaN for a length of 0. A once-state may have
  // length 0: it applies its values and ends at the next update.
  if (state.loop && state.lengthSeconds <= 0) fail("a looping state needs a length above 0");
  if (!s.contains("tracks") || !s["tracks"].is_array()) fail("\"tracks\" must be a list");
  const json& tracks = s["tracks"];
  for (std::size_t i = 0; i < tracks.size(); ++i)
    within(trackLabel(i, tracks[i]),
           [&] { state.tracks.push_back(parseTrack(tracks[i], state.lengthSeconds)); });
  return state;
}

}  // namespace

std::string_view trackPropertyName(TrackProperty property) {
  switch (property) {
    case TrackProperty::Position:
      return "position";
    case TrackProperty::Rotation:
      return "rotation";
    case TrackProperty::Scale:
      return "scale";
    case TrackProperty::Color:
      return "color";
    case TrackProperty::Alpha:
      return "alpha";
    case TrackProperty::Active:
      return "active";
  }
  // Reached only by a value outside the enum.
  return "?";
}

std::array<float, 4> AnimationTrack::sample(float seconds) const {
  // The slack lets a key at 0.5 s count as reached by a clock that summed thirty 1/60 s frames.
  const double at = seconds + kTimeSlack;
  // `next` is the first key later than `at`, so the key before it is the last one reached, also
  // among keys with equal times.
  const auto next = std::upper_bound(keys.begin(), keys.end(), at,
                                     [](double t, const AnimationKey& k) { return t < k.seconds; });
  if (next == keys.begin()) return keys.front().value;
  const AnimationKey& before = *(next - 1);
  if (next == keys.end() || property == TrackProperty::Active) return before.value;
  // The divisor is above 0, because next lies after `at` and before does not. The clamp covers a
  // key reached only through the slack, where the fraction would be slightly negative. Between
  // keys at 0 s and 0.5 s, 0.25 s gives 0.5, halfway between their values.
  const float f =
      std::clamp((seconds - before.seconds) / (next->seconds - before.seconds), 0.0f, 1.0f);
  std::array<float, 4> out;
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = before.value[i] + (next->value[i] - before.value[i]) * f;
  return out;
}

std::shared_ptr<const AnimationClip> AnimationClip::parse(std::string_view file,
                                                          std::string_view text,
                                                          std::string& error) {
  // Measured on the raw text, so that overly nested input is turned away before a JSON tree is
  // built from it.
  if (jsonNesting(text) > kMostJsonNesting) {
    error =
        std::string(file) + ": nests deeper than " + std::to_string(kMostJsonNesting) + " levels";
    return nullptr;
  }
  // The false turns parse exceptions off; bad text comes back as a discarded value instead.
  const json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = std::string(file) + ": not valid JSON";
    return nullptr;
  }
  auto clip = std::make_shared<AnimationClip>();
  try {
    if (!root.is_object() || !root.contains("states") || !root["states"].is_object())
      fail("expected {\"states\": {NAME: STATE, ...}}");
    allowOnly(root, {"states"});
    for (const auto& item : root["states"].items()) {
      // (Structured bindings cannot be captured by lambdas before clang 16.)
      const std::string& name = item.key();
      const json& state = item.value();
      within("state \"" + name + "\"", [&] { clip->states_.push_back(parseState(name, state)); });
      // back() is the state just added: had parseState() failed, within() would have rethrown
      // before this line.
      clip->maxTracks_ = std::max(clip->maxTracks_, clip->states_.back().tracks.size());
    }
  } catch (const ClipError& e) {
    error = std::string(file) + ": " + (e.where.empty() ? "" : e.where + ": ") + e.message;
    // One bad state fails the whole file; the states parsed so far are dropped with the clip.
    return nullptr;
  }
  return clip;
}

// The pointer stays valid as long as the clip, whose states do not change after parsing.
const AnimationState* AnimationClip::find(std::string_view name) const {
  for (const AnimationState& state : states_)
    if (state.name == name) return &state;
  return nullptr;
}

std::shared_ptr<const AnimationClip> AnimationLibrary::load(const Assets& assets,
                                                            const std::string& relativePath,
                                                            std::string* error) {
  auto known = clips_.find(relativePath);
  if (known == clips_.end()) {
    std::shared_ptr<const AnimationClip> clip;
    std::string failure;
    if (auto text = assets.read(relativePath)) {
      clip = AnimationClip::parse(relativePath, *text, failure);
    } else {
      failure = relativePath + ": not found in the asset folders";
    }
    if (!clip) failures_.emplace(relativePath, failure);
    // A null clip is stored too, so a missing or bad file is not read again until clear().
    known = clips_.emplace(relativePath, std::move(clip)).first;
  }
  if (!known->second) {
    // Each null clip got its entry in failures_ when it was stored, so this lookup finds the
    // reason.
    const std::string& failure = failures_[relativePath];
    if (error) {
      *error = failure;
    } else {
      reportOnce(failure);
    }
  }
  return known->second;
}

void AnimationLibrary::reportOnce(const std::string& message) {
  // insert() returns false in `second` when the message is already in the set.
  if (!reported_.insert(message).second) return;
  diagnostics_ << message << "\n";
}

}  // namespace engine
