#pragma once
// The sound device as the core sees it: voices started from clips, then paused, resumed, turned
// up or down and stopped. engine/sdl/audio_mixer.h implements it on SDL_mixer; without a device
// Platform::audio() is nullptr and AudioSource plays silently.
#include <cstdint>
#include <string_view>

namespace engine {

class Assets;

/// One sound started on the device. A voice whose sound has ended, or was stopped, goes stale:
/// the device ignores it from then on, even once its channel plays something else.
struct AudioVoice {
  int channel = -1;
  std::uint32_t generation = 0;
  explicit operator bool() const { return channel >= 0; }
};

/// How to start a voice.
struct SoundRequest {
  float volume = 1;    ///< 0..1
  bool loop = false;   ///< repeat until stopped
  bool music = false;  ///< long loops (music, ambience): kept apart, never crowded out by effects
};

/// The sound device. Owned by the application; outlives every runtime using it. Main thread only.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  /// Reads and decodes `clip` ("sounds/fire.wav") through `assets` unless already done. Returns
  /// false when it cannot be played (missing or undecodable: reported once).
  virtual bool load(const Assets& assets, std::string_view clip) = 0;
  /// Starts `clip`, loading it first if need be. Returns an empty voice when the clip cannot be
  /// played or every channel is busy.
  virtual AudioVoice play(const Assets& assets, std::string_view clip, SoundRequest request) = 0;
  /// Sets a voice's volume, 0..1, from now on.
  virtual void setVolume(AudioVoice voice, float volume) = 0;
  virtual void pause(AudioVoice voice) = 0;
  /// Continues a paused voice where it stopped.
  virtual void resume(AudioVoice voice) = 0;
  virtual void stop(AudioVoice voice) = 0;
  /// True while the voice is sounding or paused; false once it ended or was stopped.
  virtual bool isActive(AudioVoice voice) const = 0;
};

}  // namespace engine
