/*
 * Turns a named state into changes on scene objects over time. play() looks the state up in the
 * shared clip, bind() resolves its track paths to objects and, for colour and alpha, to a
 * component, and apply() samples the bound tracks and writes the values, first at 0 and then from
 * update() while the state runs. bind() has to follow a change to a new state, because the
 * bindings point into that state's tracks. play() and stop() move playSerial_ on, which tells an
 * apply() still looping further up the stack that its bindings are gone.
 */
#include "engine/animation.h"

#include <cmath>

#include "engine/clock.h"
#include "engine/fields.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/sprite.h"
#include "engine/ui.h"

namespace engine {
namespace {

// The descendant at "A/B" below `from` ("" is `from` itself), or nullptr. Allocation-free.
GameObject* descendant(GameObject& from, std::string_view path) {
  GameObject* node = &from;
  while (node && !path.empty()) {
    const auto slash = path.find('/');
    node = node->findChild(path.substr(0, slash));
    // For "A/B" the first pass steps to A and leaves "B"; the second steps to B and leaves "",
    // which ends the loop.
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return node;
}

// The first component on `object` whose colour a colour or alpha track drives.
Component* tintedComponent(const GameObject& object) {
  // The order of the components on the object decides, not the order of the types in the test.
  for (const auto& c : object.components())
    if (dynamic_cast<SpriteRenderer*>(c.get()) || dynamic_cast<TextLabel*>(c.get()) ||
        dynamic_cast<Image*>(c.get()))
      return c.get();
  return nullptr;
}

// Must know the same three types as tintedComponent(): apply() dereferences the result without a
// null check.
Color* colorOf(Component& c) {
  if (auto* sprite = dynamic_cast<SpriteRenderer*>(&c)) return &sprite->color;
  if (auto* label = dynamic_cast<TextLabel*>(&c)) return &label->color;
  if (auto* image = dynamic_cast<Image*>(&c)) return &image->color;
  return nullptr;
}

bool drivesColor(TrackProperty p) {
  return p == TrackProperty::Color || p == TrackProperty::Alpha;
}

}  // namespace

void AnimationPlayer::declare(ClassBuilder<AnimationPlayer>& c) {
  c.field("clip", &AnimationPlayer::clip)
      .field("defaultState", &AnimationPlayer::defaultState)
      .field("unscaledTime", &AnimationPlayer::unscaledTime);
  c.state(
       "state", +[](const AnimationPlayer& p) { return p.currentState(); })
      .state(
          "stateTime", +[](const AnimationPlayer& p) { return p.stateTime(); })
      .state(
          "playing", +[](const AnimationPlayer& p) { return p.isPlaying(); });
}

std::optional<DataProblem> AnimationPlayer::checkData() const {
  if (clip.empty()) return std::nullopt;
  std::string error;
  // Passing `error` hands the reason back to the caller instead of having the library write it to
  // its diagnostics.
  if (runtime().animations().load(runtime().assets(), clip, &error)) return std::nullopt;
  return DataProblem{"clip", error};
}

void AnimationPlayer::awake() {
  loadClip();
}

void AnimationPlayer::onEnable() {
  // Enabling again does not restart the default state; whatever was playing goes on from where it
  // stood.
  if (defaultPlayed_) return;
  defaultPlayed_ = true;
  if (!defaultState.empty()) play(defaultState);
}

void AnimationPlayer::update() {
  if (!state_) return;
  // Advanced before the playing_ test, so that stateTime() goes on counting after a once-state has
  // ended.
  stateSeconds_ += unscaledTime ? clock().unscaledDeltaTime() : clock().deltaTime();
  if (!playing_) return;
  const double length = state_->lengthSeconds;
  if (state_->loop) {
    // The length is above 0 here, since parsing refuses a looping state without one. With length
    // 2, 5.5 seconds samples at 1.5.
    apply(std::fmod(stateSeconds_, length));
  } else if (stateSeconds_ + kTimeSlack >= length) {
    // Frames rarely land on the end, so the last values are applied at the length itself: at 0.52
    // s of a 0.5 s state, the tracks are sampled at 0.5.
    playing_ = false;
    apply(length);
  } else {
    apply(stateSeconds_);
  }
}

void AnimationPlayer::play(std::string_view state) {
  if (!loadClip()) {
    stop();
    return;
  }
  const AnimationState* found = clip_->find(state);
  if (!found) {
    runtime().animations().reportOnce(clip + ": no state \"" + std::string(state) +
                                      "\" (played on \"" + object().path() + "\")");
    stop();
    return;
  }
  state_ = found;
  stateSeconds_ = 0;
  playing_ = true;
  ++playSerial_;
  bind();
  apply(0);
}

const std::string& AnimationPlayer::currentState() const {
  static const std::string none;  // one for every player: a crowd's effects each carry one
  return state_ ? state_->name : none;
}

bool AnimationPlayer::loadClip() {
  // One attempt per player, whether awake() or an earlier play() makes it. Changing `clip`
  // afterwards has no effect.
  if (!clipTried_) {
    clipTried_ = true;
    AnimationLibrary& library = runtime().animations();
    if (clip.empty())
      library.reportOnce("the AnimationPlayer on \"" + object().path() + "\" has no clip");
    else
      clip_ = library.load(runtime().assets(), clip);
    // Reserved once, so that playing a state never allocates.
    if (clip_) bindings_.reserve(clip_->maxTracksPerState());
  }
  return clip_ != nullptr;
}

void AnimationPlayer::stop() {
  // The driven objects are not reset; they keep the values last applied.
  state_ = nullptr;
  stateSeconds_ = 0;
  playing_ = false;
  ++playSerial_;
  bindings_.clear();
}

void AnimationPlayer::bind() {
  bindings_.clear();
  // A track that cannot be tied is reported and left out while the others still play, so bindings_
  // can be shorter than the track list.
  for (std::size_t i = 0; i < state_->tracks.size(); ++i) {
    const AnimationTrack& track = state_->tracks[i];
    // Problems here depend on the scene, not the file: say which object, once.
    auto report = [&](const std::string& problem) {
      runtime().animations().reportOnce(
          clip + ": state \"" + state_->name + "\", track " + std::to_string(i) + " (" +
          std::string(trackPropertyName(track.property)) + " of \"" + track.path +
          "\"): " + problem + " (played on \"" + object().path() + "\")");
    };
    GameObject* target = descendant(object(), track.path);
    if (!target) {
      report("no such object");
      continue;
    }
    Binding binding{&track, target->ref(), {}};
    if (drivesColor(track.property)) {
      Component* tinted = tintedComponent(*target);
      if (!tinted) {
        report("no SpriteRenderer, TextLabel or Image there");
        continue;
      }
      binding.tinted = ComponentRef(tinted);
    }
    bindings_.push_back(binding);
  }
}

void AnimationPlayer::apply(double seconds) {
  const auto at = static_cast<float>(seconds);
  const std::uint32_t serial = playSerial_;
  // By index, and checking the serial: switching an object on may run code that plays another
  // state on this player, which rebinds.
  for (std::size_t i = 0; i < bindings_.size() && serial == playSerial_; ++i) {
    const Binding& b = bindings_[i];
    GameObject* target = b.target.get();
    if (!target) continue;
    const auto v = b.track->sample(at);
    switch (b.track->property) {
      case TrackProperty::Position:
        target->setLocalPosition({v[0], v[1], v[2]});
        break;
      case TrackProperty::Rotation:
        target->setLocalEulerAngles({v[0], v[1], v[2]});
        break;
      case TrackProperty::Scale:
        target->setLocalScale({v[0], v[1], v[2]});
        break;
      case TrackProperty::Color:
        // Writes the a channel too. Bindings run in track order, so of a color and an alpha track
        // on one component the later one decides a.
        if (Component* c = b.tinted.get()) *colorOf(*c) = {v[0], v[1], v[2], v[3]};
        break;
      case TrackProperty::Alpha:
        if (Component* c = b.tinted.get()) colorOf(*c)->a = v[0];
        break;
      case TrackProperty::Active:
        // A rebind in here can invalidate `b`, so nothing may read it after this call.
        target->setActive(v[0] > 0.5f);
        break;
    }
  }
}

IRONWAKE_COMPONENT(AnimationPlayer)

}  // namespace engine
