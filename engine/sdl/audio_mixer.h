#pragma once
// The sound device on SDL_mixer: every sound, music included, plays on a mixer channel from a
// decoded WAV, so that the music and the underwater ambience can loop side by side.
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
/// Headroom: the mix never clips. Each clip's loudest sample is noted as it is decoded; whenever
/// a voice starts or changes volume, every sounding voice is turned down by one common gain if
/// their loudest samples at their volumes could add up past kHeadroom of full scale. Until the
/// next start or change the gain stays, so it never rises while a voice it counted still sounds.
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
  /// Stops every sound and closes the device. Must happen before SDL_Quit.
  ~MixerAudio() override;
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
  std::map<const Mix_Chunk*, float> peaks_;  // loudest sample of each clip, 0..1 of full scale
  struct ChannelLevel {
    float volume = 0;  // as asked, 0..1
    float peak = 0;    // of the clip it plays
  };
  std::vector<ChannelLevel> levels_;  // per channel
};

}  // namespace engine
