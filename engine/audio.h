#pragma once
// Audio sources: a sound or music clip with volume, mute and loop. Silent where there is no
// audio device; the state below is kept all the same.
#include <string>

#include "engine/component.h"
#include "engine/registry.h"

namespace engine {

/// Plays `clip` ("sounds/fire.wav"). A source with `music` set streams as the music channel.
class AudioSource : public Component {
 public:
  static void declare(ClassBuilder<AudioSource>& c);
  void awake() override;

  std::string clip;
  float volume = 1;  ///< 0..1
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;
  bool music = false;

  void play();
  void pause();
  void stop();
  bool isPlaying() const { return playing_; }
  /// How many times play() started the clip (tests read it headless).
  int playCount() const { return playCount_; }

 private:
  bool playing_ = false;
  int playCount_ = 0;
};

}  // namespace engine
