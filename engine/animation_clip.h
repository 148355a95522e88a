#pragma once
// Animation clips: the named states of an animation file (assets/anim/*.json), each a set of
// keyframe tracks, and the per-scene cache that reads each file once. The format is described
// in docs/animation.md.
#include <array>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Assets;

/// What a track drives on its target object.
enum class TrackProperty {
  Position,  ///< local position, world units [x, y, z]
  Rotation,  ///< local Euler angles, degrees [x, y, z]
  Scale,     ///< local scale [x, y, z]
  Color,     ///< colour of the first SpriteRenderer, TextLabel or Image [r, g, b, a], 0..1
  Alpha,     ///< the a channel of that colour only, 0..1
  Active,    ///< the object's own active flag; steps, never blends
};

/// The property's name as animation files spell it ("position", "color", ...).
std::string_view trackPropertyName(TrackProperty property);

/// One key: a time in seconds from the state's start and up to four channels (vectors use
/// three, alpha and active one; active stores 0 or 1).
struct AnimationKey {
  float seconds = 0;
  std::array<float, 4> value{};
};

/// The keys of one property of one object, in time order (never empty).
struct AnimationTrack {
  std::string path;  ///< "" the player's own object, "A/B" a descendant
  TrackProperty property = TrackProperty::Position;
  std::vector<AnimationKey> keys;

  /// The value at `seconds`: linear between keys (the step at or before it for active),
  /// clamped to the first and last key outside them. Allocation-free.
  std::array<float, 4> sample(float seconds) const;
};

/// A named state: its tracks, its length in seconds and whether it wraps by that length.
struct AnimationState {
  std::string name;
  float lengthSeconds = 0;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
};

/// Every state of one animation file. Immutable once parsed; shared by the players using it.
class AnimationClip {
 public:
  /// Parses the text of `file` (the name only goes into messages). On bad data returns nullptr
  /// and sets `error` to one line naming the file, state, track and key.
  static std::shared_ptr<const AnimationClip> parse(std::string_view file, std::string_view text,
                                                    std::string& error);
  /// The state called `name`, or nullptr.
  const AnimationState* find(std::string_view name) const;
  /// The most tracks any one state has (players reserve that much once).
  std::size_t maxTracksPerState() const { return maxTracks_; }

 private:
  std::vector<AnimationState> states_;
  std::size_t maxTracks_ = 0;
};

/// Reads each animation file once and hands the parsed clip to every player that asks for it;
/// a file that fails to load is reported once and remembered as failed. Also reports any other
/// problem at most once. Owned by the runtime, cleared at each scene load; main thread only.
class AnimationLibrary {
 public:
  explicit AnimationLibrary(std::ostream& diagnostics) : diagnostics_(diagnostics) {}
  /// The clip at `relativePath` ("anim/sub.json"), or nullptr when it is missing or bad. With
  /// `error`, what is wrong goes there (each time it is asked) instead of being reported.
  std::shared_ptr<const AnimationClip> load(const Assets& assets, const std::string& relativePath,
                                            std::string* error = nullptr);
  /// Writes `message` as one line, unless the same message was written before.
  void reportOnce(const std::string& message);
  /// Forgets every clip (scene change: the next scene reads its files afresh).
  void clear() {
    clips_.clear();
    failures_.clear();
  }

 private:
  std::ostream& diagnostics_;
  std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> clips_;
  std::map<std::string, std::string, std::less<>> failures_;  // why a clip in clips_ is null
  std::set<std::string, std::less<>> reported_;
};

}  // namespace engine
