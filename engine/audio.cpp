/*
 * Keeps the play, pause and stop state of one sound and mirrors it to the platform's audio device
 * when there is one. play() obtains a voice, update() sends it volume changes, and stop(), also
 * run on disable and destroy, gives it up. playing_ and paused_ change the same way without a
 * device.
 */
#include "engine/audio.h"

#include <algorithm>

#include "engine/fields.h"
#include "engine/platform.h"
#include "engine/runtime.h"

namespace engine {

void AudioSource::declare(ClassBuilder<AudioSource>& c) {
  c.field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("mute", &AudioSource::mute)
      .field("loop", &AudioSource::loop)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("music", &AudioSource::music);
  c.state(
       "playing", +[](const AudioSource& a) { return a.isPlaying(); })
      .state("playCount", &AudioSource::playCount_);
}

void AudioSource::awake() {
  // Decoding now keeps the first shot from stalling a frame mid-game.
  if (AudioOutput* out = device(); out && !clip.empty()) out->load(runtime().assets(), clip);
}

void AudioSource::onEnable() {
  if (playOnAwake) play();
}

void AudioSource::update() {
  if (!voice_) return;
  const float heard = heardVolume();
  // The device is called only when the audible volume has changed.
  if (heard == sentVolume_) return;
  if (AudioOutput* out = device()) out->setVolume(voice_, heard);
  sentVolume_ = heard;
}

void AudioSource::onDisable() {
  stop();
}
void AudioSource::onDestroy() {
  stop();
}

void AudioSource::onApplicationPause(bool paused) {
  // Remembered even when nothing plays, so that a sound started during the pause is held at once
  // by play().
  applicationPaused_ = paused;
  AudioOutput* out = device();
  if (!out || !voice_ || !playing_) return;
  if (paused)
    out->pause(voice_);
  else
    out->resume(voice_);
}

void AudioSource::play() {
  AudioOutput* out = device();
  // A paused sound the device no longer has active cannot be resumed; it starts over below and
  // counts as a new play.
  if (paused_ && (!out || out->isActive(voice_))) {
    paused_ = false;
    playing_ = true;
    if (out && !applicationPaused_) out->resume(voice_);
    return;
  }
  if (out && voice_) out->stop(voice_);
  voice_ = {};
  paused_ = false;
  playing_ = true;
  // Counted before the device and clip checks, so it also rises when nothing can be heard.
  ++playCount_;
  if (!out || clip.empty()) return;
  sentVolume_ = heardVolume();
  voice_ = out->play(runtime().assets(), clip, {sentVolume_, loop, music});
  if (voice_ && applicationPaused_) out->pause(voice_);
}

void AudioSource::pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  if (AudioOutput* out = device(); out && voice_) out->pause(voice_);
}

void AudioSource::stop() {
  if (AudioOutput* out = device(); out && voice_) out->stop(voice_);
  voice_ = {};
  playing_ = false;
  paused_ = false;
}

bool AudioSource::isPlaying() const {
  const AudioOutput* out = device();
  // Without a device nothing reports the sound's end, so this stays true until pause() or stop().
  return playing_ && (!out || out->isActive(voice_));
}

AudioOutput* AudioSource::device() const {
  return runtime().platform().audio();
}

float AudioSource::heardVolume() const {
  return mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

IRONWAKE_COMPONENT(AudioSource)

}  // namespace engine
