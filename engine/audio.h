#pragma once
// Audio sources: a sound or music clip with volume, mute and loop, played on the platform's
// sound device. Where there is no device (headless, no sound card) the same state is kept and
// nothing is heard.
#include <string>

#include "engine/audio_output.h"
#include "engine/component.h"
#include "engine/registry.h"

namespace engine {

/// Plays `clip` ("sounds/fire.wav") on Platform::audio(). Volume and mute are read every frame,
/// so a change to either is heard from that frame on, also mid-sound; a muted source keeps
/// playing silently. `loop` and `music` count from the next play. A source that is disabled,
/// deactivated or removed stops; one with playOnAwake starts again each time it is enabled.
class AudioSource : public Component {
 public:
  static void declare(ClassBuilder<AudioSource>& c);
  void awake() override;
  void onEnable() override;
  void update() override;
  void onDisable() override;
  void onDestroy() override;
  void onApplicationPause(bool paused) override;

  std::string clip;
  float volume = 1;  ///< 0..1
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;
  /// A long loop (background music, ambience): played on the device's channels for those, so
  /// that a burst of effects cannot keep it from starting. Several may play at once.
  bool music = false;

  /// Starts the clip from its beginning (cutting this source's previous sound), or continues
  /// it after pause().
  void play();
  void pause();
  void stop();
  /// Between play() and pause() or stop(); with a device, also only while the sound lasts.
  bool isPlaying() const;
  /// How many times play() started the clip (a resume does not count; tests read it headless).
  int playCount() const { return playCount_; }

 private:
  AudioOutput* device() const;
  float heardVolume() const;

  AudioVoice voice_;
  float sentVolume_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  bool applicationPaused_ = false;
  int playCount_ = 0;
};

}  // namespace engine
