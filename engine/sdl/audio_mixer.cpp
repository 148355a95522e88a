#include "engine/sdl/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/assets.h"

namespace engine {
namespace {

// Rounded down, so that a channel is never louder than its share of the headroom.
int mixerVolume(float volume) {
  return static_cast<int>(std::floor(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

constexpr int kBlockMs = 10;
// How far behind the time since play() a voice's place in its sound may be: the device may start
// it a buffer or two later than asked.
constexpr std::uint64_t kLagMs = 150;

// Per 10 ms block of a decoded clip, the loudest sample from there to the end, 0..1 of full
// scale; the device's format is 16-bit mono at 22.05 kHz.
std::vector<float> tailPeaks(const Mix_Chunk& chunk) {
  const auto* samples = reinterpret_cast<const Sint16*>(chunk.abuf);
  const std::size_t count = chunk.alen / sizeof(Sint16);
  const std::size_t block = 22050 * kBlockMs / 1000;
  std::vector<float> peaks((count + block - 1) / block, 0.0f);
  int loudest = 0;
  for (std::size_t i = count; i-- > 0;) {
    loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    peaks[i / block] = static_cast<float>(loudest) / 32767.0f;
  }
  return peaks;
}

}  // namespace

std::unique_ptr<MixerAudio> MixerAudio::open(std::ostream& diagnostics) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    diagnostics << "no sound device (" << SDL_GetError() << "); playing silently\n";
    return nullptr;
  }
  // 22.05 kHz mono, as the sounds are made (tools/synth): loading one copies its samples where
  // another layout would resample every sound at start-up and keep it four times the size. With
  // no change allowed, a device that plays another rate or more channels (48 kHz stereo on most
  // phones) gets the mix converted by SDL as it plays, and the clips stay as they are made. 512
  // frames keep a shot within about 23 ms.
  if (Mix_OpenAudioDevice(22050, MIX_DEFAULT_FORMAT, 1, 512, nullptr, /*allowed_changes=*/0) != 0) {
    diagnostics << "cannot open the sound device (" << Mix_GetError() << "); playing silently\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  return std::unique_ptr<MixerAudio>(new MixerAudio(diagnostics));
}

MixerAudio::MixerAudio(std::ostream& diagnostics)
    : diagnostics_(diagnostics), generations_(kChannels, 0), levels_(kChannels) {}

MixerAudio::~MixerAudio() {
  // Chunks may only go once no channel plays them. Halted, under the mixer's lock, no channel
  // reads a clip again: a device left open mixes silence until the process ends.
  Mix_HaltChannel(-1);
  chunks_.clear();
  if (leftToProcessEnd_) return;
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::ChunkDeleter::operator()(Mix_Chunk* chunk) const {
  Mix_FreeChunk(chunk);
}

Mix_Chunk* MixerAudio::chunk(const Assets& assets, std::string_view clip) {
  if (auto known = chunks_.find(clip); known != chunks_.end()) return known->second.get();
  Mix_Chunk* decoded = nullptr;
  if (auto bytes = assets.read(clip)) {
    SDL_RWops* stream = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    decoded = stream ? Mix_LoadWAV_RW(stream, /*freesrc=*/1) : nullptr;
    if (!decoded)
      diagnostics_ << clip << ": cannot decode (" << Mix_GetError() << ")\n";
    else
      tailPeaks_[decoded] = tailPeaks(*decoded);
  } else {
    diagnostics_ << clip << ": not found in the asset folders\n";
  }
  chunks_.emplace(std::string(clip), decoded);
  return decoded;
}

bool MixerAudio::load(const Assets& assets, std::string_view clip) {
  return chunk(assets, clip) != nullptr;
}

int MixerAudio::freeChannel(bool music) const {
  const int first = music ? 0 : kMusicChannels;
  const int end = music ? kMusicChannels : kChannels;
  for (int channel = first; channel < end; ++channel)
    if (!Mix_Playing(channel)) return channel;  // a paused channel counts as playing
  return -1;
}

AudioVoice MixerAudio::play(const Assets& assets, std::string_view clip, SoundRequest request) {
  Mix_Chunk* sound = chunk(assets, clip);
  const int channel = sound ? freeChannel(request.music) : -1;
  if (channel < 0) return {};
  // Volume before sound: the channel still has its previous sound's volume, and the mixer
  // thread could mix a buffer in between.
  levels_[static_cast<std::size_t>(channel)] = {request.volume, &tailPeaks_[sound], request.loop,
                                                SDL_GetTicks64(), 0};
  balance(channel);
  if (Mix_PlayChannel(channel, sound, request.loop ? -1 : 0) < 0) return {};
  return {channel, ++generations_[static_cast<std::size_t>(channel)]};
}

bool MixerAudio::current(AudioVoice voice) const {
  return voice.channel >= 0 && voice.channel < kChannels &&
         generations_[static_cast<std::size_t>(voice.channel)] == voice.generation;
}

void MixerAudio::setVolume(AudioVoice voice, float volume) {
  if (!current(voice)) return;
  levels_[static_cast<std::size_t>(voice.channel)].volume = volume;
  balance();
}

void MixerAudio::balance(int starting) {
  // A paused voice counts as sounding: it may resume without a call here.
  auto sounding = [&](int channel) { return channel == starting || Mix_Playing(channel); };
  const std::uint64_t now = SDL_GetTicks64();
  float loudestSum = 0;
  for (int channel = 0; channel < kChannels; ++channel) {
    const ChannelLevel& level = levels_[static_cast<std::size_t>(channel)];
    if (sounding(channel))
      loudestSum += std::clamp(level.volume, 0.0f, 1.0f) * loudestToCome(level, now);
  }
  const float gain = loudestSum > kHeadroom ? kHeadroom / loudestSum : 1.0f;
  for (int channel = 0; channel < kChannels; ++channel)
    if (sounding(channel))
      Mix_Volume(channel, mixerVolume(levels_[static_cast<std::size_t>(channel)].volume * gain));
}

void MixerAudio::pause(AudioVoice voice) {
  if (!current(voice)) return;
  Mix_Pause(voice.channel);
  ChannelLevel& level = levels_[static_cast<std::size_t>(voice.channel)];
  if (level.pausedAtMs == 0) level.pausedAtMs = std::max<std::uint64_t>(SDL_GetTicks64(), 1);
}

void MixerAudio::resume(AudioVoice voice) {
  if (!current(voice)) return;
  // Its place in the sound stood still while paused: the loudest still to come counts from there.
  ChannelLevel& level = levels_[static_cast<std::size_t>(voice.channel)];
  if (level.pausedAtMs != 0) {
    level.startMs += SDL_GetTicks64() - level.pausedAtMs;
    level.pausedAtMs = 0;
  }
  Mix_Resume(voice.channel);
}

float MixerAudio::loudestToCome(const ChannelLevel& level, std::uint64_t nowMs) const {
  if (!level.tail || level.tail->empty()) return 0;
  if (level.loop) return level.tail->front();
  const std::uint64_t until = level.pausedAtMs != 0 ? level.pausedAtMs : nowMs;
  const std::uint64_t played = until > level.startMs ? until - level.startMs : 0;
  const std::size_t block =
      static_cast<std::size_t>((played > kLagMs ? played - kLagMs : 0) / kBlockMs);
  return block < level.tail->size() ? (*level.tail)[block] : 0.0f;
}

void MixerAudio::stop(AudioVoice voice) {
  if (!current(voice)) return;
  Mix_HaltChannel(voice.channel);
  ++generations_[static_cast<std::size_t>(voice.channel)];
}

bool MixerAudio::isActive(AudioVoice voice) const {
  return current(voice) && Mix_Playing(voice.channel);
}

}  // namespace engine
