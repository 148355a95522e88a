#include "engine/audio.h"

#include "engine/fields.h"

namespace engine {

void AudioSource::declare(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("mute", &AudioSource::mute)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("music", &AudioSource::music);
}

void AudioSource::awake() {
  if (playOnAwake) play();
}

void AudioSource::play() {
  playing_ = true;
  ++playCount_;
}

void AudioSource::pause() { playing_ = false; }
void AudioSource::stop() { playing_ = false; }

IRONWAKE_COMPONENT(AudioSource)

}  // namespace engine
