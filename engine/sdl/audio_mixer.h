#pragma once
// The sound device on SDL_mixer: every sound, music included, plays on a mixer channel from a
// decoded WAV, so that the music and the underwater ambience can loop side by side.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio_output.h"

struct Mix_Chunk;

namespace engine {

/// SDL_mixer behind AudioOutput. Channels 0 to kMusicChannels-1 are kept for sources marked
/// music, effects share the rest; a voice gets a free channel of its kind or none (a new shot
/// never cuts an older one short). Decoded clips are kept until the device closes. Main thread.
///
/// Headroom: the mix never clips. As a clip is decoded, the loudest sample of what is left of it
/// from every 10 ms on is noted. Whenever a voice starts or changes volume, every sounding voice
/// is turned down by one common gain if the loudest samples still to come of all of them, at
/// their volumes, could add up past kHeadroom of full scale. What is left of a sound only gets
/// quieter, so the gain holds until the next start or change; an explosion's attack, once past,
/// leaves room for the next one.
class MixerAudio : public AudioOutput {
 public:
  /// Channels kept for music sources, and the total.
  static constexpr int kMusicChannels = 4;
  static constexpr int kChannels = 32;
  /// The share of full scale the loudest possible sum of the voices may reach.
  static constexpr float kHeadroom = 0.97f;

  /// Opens the default audio device (SDL_AUDIODRIVER chooses the driver). When there is none,
  /// writes one line to `diagnostics` and returns nullptr: the game then plays silently.
  /// `diagnostics` must outlive the device, which reports unplayable clips there later.
  static std::unique_ptr<MixerAudio> open(std::ostream& diagnostics);
  /// Stops every sound and closes the device (unless leftToProcessEnd). Must happen before
  /// SDL_Quit.
  ~MixerAudio() override;
  /// For a process that ends right after the device: the destructor then stops every sound and
  /// frees the clips but leaves the device for the system to close with the process. SDL's close
  /// waits for its audio thread, which first sleeps two buffer lengths to let the last sound play
  /// out (some 50 ms here, more on devices with longer buffers): time a quit should not take for
  /// a sound nobody hears. Not where the process outlives the game (Android, a browser page).
  void leaveToProcessEnd() { leftToProcessEnd_ = true; }
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  bool load(const Assets& assets, std::string_view clip) override;
  AudioVoice play(const Assets& assets, std::string_view clip, SoundRequest request) override;
  void setVolume(AudioVoice voice, float volume) override;
  void pause(AudioVoice voice) override;
  void resume(AudioVoice voice) override;
  void stop(AudioVoice voice) override;
  bool isActive(AudioVoice voice) const override;

 private:
  explicit MixerAudio(std::ostream& diagnostics);
  Mix_Chunk* chunk(const Assets& assets, std::string_view clip);
  int freeChannel(bool music) const;
  bool current(AudioVoice voice) const;
  /// Works out the common gain over the sounding voices (and `starting`, about to sound) and
  /// gives each of them its volume under it.
  void balance(int starting = -1);

  struct ChunkDeleter {
    void operator()(Mix_Chunk* chunk) const;
  };
  std::ostream& diagnostics_;
  // A failed clip stays in as nullptr, so that it is reported once.
  std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>, std::less<>> chunks_;
  std::vector<std::uint32_t> generations_;  // per channel; moves on with every play there
  // Per clip, per 10 ms block: the loudest sample from that block to the end, 0..1 of full scale.
  std::map<const Mix_Chunk*, std::vector<float>> tailPeaks_;
  struct ChannelLevel {
    float volume = 0;                          // as asked, 0..1
    const std::vector<float>* tail = nullptr;  // of the clip it plays
    bool loop = false;
    std::uint64_t startMs = 0;     // when the sound would have begun had it never been paused
    std::uint64_t pausedAtMs = 0;  // while paused; 0 when not
  };
  /// The loudest sample still to come of the channel's sound, at full volume.
  float loudestToCome(const ChannelLevel& level, std::uint64_t nowMs) const;
  std::vector<ChannelLevel> levels_;  // per channel
  bool leftToProcessEnd_ = false;
};

}  // namespace engine
