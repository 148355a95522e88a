// Audio sources without a device and on a recording device, then the SDL_mixer device itself
// (dummy and disk drivers: no sound card needed).
#include "engine/audio.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/prefs.h"
#include "engine/runtime.h"
#include "engine/sdl/audio_mixer.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioOutput;
using engine::AudioSource;
using engine::AudioVoice;
using engine::MixerAudio;

// Keeps what it was asked, one voice per play.
class RecordingAudio : public AudioOutput {
 public:
  // The request stays as it was handed over, while volume starts from it and then follows
  // setVolume, so a test can tell what was asked at the start from what is heard now.
  struct Voice {
    std::string clip;
    engine::SoundRequest request;
    float volume = 0;
    bool paused = false;
    bool stopped = false;
    bool ended = false;  // set by a test: the sound ran out
  };
  bool load(const engine::Assets&, std::string_view clip) override {
    loads.emplace_back(clip);
    return true;
  }
  // Each play appends a record and returns its index as the channel: the first play gives channel
  // 0, the third channel 2. No index is handed out twice, so the second value can stay 1 for all
  // voices.
  AudioVoice play(const engine::Assets&, std::string_view clip, engine::SoundRequest r) override {
    voices.push_back({std::string(clip), r, r.volume});
    return {static_cast<int>(voices.size() - 1), 1};
  }
  void setVolume(AudioVoice v, float volume) override { at(v).volume = volume; }
  void pause(AudioVoice v) override { at(v).paused = true; }
  void resume(AudioVoice v) override { at(v).paused = false; }
  void stop(AudioVoice v) override { at(v).stopped = true; }
  // An empty voice is answered with false before its channel is used as an index. Pausing does not
  // matter here: a paused voice is still active, and only a stop or a sound that ran out ends it.
  bool isActive(AudioVoice v) const override {
    return v && !voices[static_cast<std::size_t>(v.channel)].stopped &&
           !voices[static_cast<std::size_t>(v.channel)].ended;
  }
  // Needs at least one play before it. The reference points into the vector, so it must not be
  // held across another play, which may move the records.
  Voice& last() { return voices.back(); }

  std::vector<std::string> loads;
  std::vector<Voice> voices;

 private:
  // The expectation marks the test as failed but does not leave the function. The bounds check of
  // the vector then throws if the channel is not the index of a recorded voice.
  Voice& at(AudioVoice v) {
    EXPECT_TRUE(v) << "the device was handed an empty voice";
    return voices.at(static_cast<std::size_t>(v.channel));
  }
};

// Hands the runtime whatever device the test chose. The pointer is borrowed, and null stands for a
// machine without sound.
class DevicePlatform : public engine::HeadlessPlatform {
 public:
  AudioOutput* audio() override { return device; }
  AudioOutput* device = nullptr;
};

// A runtime with its own platform and preferences. The device is only borrowed and must outlive
// the world, because sources stop their voices on it while the runtime is torn down.
struct AudioWorld {
  explicit AudioWorld(AudioOutput* device, engine::RuntimeOptions options = {})
      : runtime(std::move(options), platform, prefs) {
    // The runtime is already constructed here, so audio() answers null during its construction and
    // gives the device from now on.
    platform.device = device;
  }
  // Game time moves by a sixtieth of a second per frame without any real waiting, so 60 frames are
  // one second of game time however fast they run.
  void frames(int count) {
    for (int i = 0; i < count; ++i) runtime.frame(1.0 / 60);
  }
  // A source on a fresh object, its fields set before it wakes, as the scene loader does.
  AudioSource& source(const std::function<void(AudioSource&)>& setUp = {}) {
    engine::GameObject& o = runtime.scene().createObject("Speaker");
    // Switched off before the component is added, so the source does not wake yet. With the object
    // active it would wake before clip, playOnAwake and the other fields had been set.
    o.setActive(false);
    auto& s = o.addComponent<AudioSource>();
    // Set ahead of setUp, so that a test can replace the clip by its own.
    s.clip = "sounds/fire.wav";
    if (setUp) setUp(s);
    o.setActive(true);
    return s;
  }
  // The runtime is built from references to the platform and the preferences, so both are declared
  // before it: they are constructed first and destroyed after it.
  DevicePlatform platform;
  engine::Preferences prefs;
  engine::Runtime runtime;
};

// One call on the source and what it must report a frame later; playCount is the total since the
// source was made.
struct Step {
  const char* action;
  bool playing;
  int playCount;
};

TEST(AudioSource, PlayPauseResumeStopWithAndWithoutADevice) {
  // The count rises only when a sound starts from its beginning. It is 1 after the first play and
  // stays 1 through pause and resume; the pause after the stop leaves nothing to resume, so the
  // next play makes it 2, and playing over a running sound makes it 3.
  const Step steps[] = {
      {"play", true, 1},  {"pause", false, 1}, {"play", true, 1},  // resumed, not restarted
      {"stop", false, 1}, {"pause", false, 1}, {"play", true, 2},
      {"play", true, 3},  // a second play restarts
  };
  RecordingAudio recorder;
  // The same steps must give the same answers with and without a device, so game logic does not
  // depend on sound hardware. The casts give both list entries one type, which the loop needs.
  for (AudioOutput* device :
       {static_cast<AudioOutput*>(nullptr), static_cast<AudioOutput*>(&recorder)}) {
    SCOPED_TRACE(device ? "recording device" : "no device");
    AudioWorld world(device);
    AudioSource& s = world.source();
    for (const Step& step : steps) {
      SCOPED_TRACE(step.action);
      const std::string action = step.action;
      if (action == "play")
        s.play();
      else if (action == "pause")
        s.pause();
      else
        s.stop();
      world.frames(1);
      EXPECT_EQ(s.isPlaying(), step.playing);
      EXPECT_EQ(s.playCount(), step.playCount);
    }
    // Muting must not be done by writing 0 into volume: the field has to read back 0.25 while mute
    // is on, or the level would be lost when the sound is unmuted.
    s.volume = 0.25f;
    s.mute = true;
    world.frames(1);
    EXPECT_EQ(s.volume, 0.25f);
    EXPECT_TRUE(s.mute);
    EXPECT_TRUE(s.isPlaying()) << "a muted source keeps playing";
  }
  // What the device saw: three voices; the first paused, resumed, stopped; the second cut short
  // by the restart; the third stopped as its world went.
  ASSERT_EQ(recorder.voices.size(), 3u);
  // The resume cleared this flag. It would be set again if the pause that followed the stop had
  // still been passed on to the first voice.
  EXPECT_FALSE(recorder.voices[0].paused);
  for (const auto& voice : recorder.voices) EXPECT_TRUE(voice.stopped);
}

TEST(AudioSource, StartsWithItsSettingsAndHearsVolumeAndMuteChangesAtOnce) {
  RecordingAudio device;
  AudioWorld world(&device);
  // The fields are set before the wake, so the start of the sound must already carry them: no
  // frame is run before the checks that follow.
  AudioSource& music = world.source([](AudioSource& s) {
    s.clip = "sounds/music_game.wav";
    s.volume = 0.8f;
    s.loop = s.music = s.playOnAwake = true;
  });
  EXPECT_EQ(device.loads, (std::vector<std::string>{"sounds/music_game.wav"})) << "decoded at wake";
  ASSERT_EQ(device.voices.size(), 1u) << "playOnAwake";
  EXPECT_EQ(device.last().clip, "sounds/music_game.wav");
  EXPECT_EQ(device.last().volume, 0.8f);
  EXPECT_TRUE(device.last().request.loop);
  EXPECT_TRUE(device.last().request.music);

  // What the device must hear is 0 while muted and otherwise the volume held to at most 1, so 2 is
  // heard as 1. The two rows with 0.3 change the volume during the mute and then lift it: the new
  // level has to come through, not the 0.5 from before.
  const struct {
    float volume;
    bool mute;
    float heard;
  } changes[] = {
      {0.5f, false, 0.5f}, {0.5f, true, 0}, {0.3f, true, 0}, {0.3f, false, 0.3f}, {2, false, 1}};
  for (const auto& c : changes) {
    music.volume = c.volume;
    music.mute = c.mute;
    // One frame is all a change gets to reach the device.
    world.frames(1);
    EXPECT_EQ(device.last().volume, c.heard) << c.volume << (c.mute ? " muted" : "");
  }
  EXPECT_EQ(device.voices.size(), 1u) << "the same voice all along";
  EXPECT_FALSE(device.last().paused || device.last().stopped);

  // Checked straight after play, with no frame in between, so the silence cannot come from a later
  // update: a muted source must not be heard even for a moment.
  AudioSource& muted = world.source([](AudioSource& s) { s.mute = true; });
  muted.play();
  EXPECT_EQ(device.last().volume, 0) << "a muted source starts silent";
}

TEST(AudioSource, StopsWhenSwitchedOffOrRemovedAndPlaysOnAwakeAgainWhenBack) {
  RecordingAudio device;
  AudioWorld world(&device);
  // Voice 0 starts at the wake, voice 1 when the object is switched on again, and voice 2 when the
  // component is enabled again.
  AudioSource& s = world.source([](AudioSource& a) { a.playOnAwake = a.loop = true; });
  s.object().setActive(false);
  EXPECT_TRUE(device.voices[0].stopped);
  EXPECT_FALSE(s.isPlaying());
  s.object().setActive(true);
  // The count goes on from before the object was switched off instead of starting over at 1.
  EXPECT_EQ(s.playCount(), 2);
  s.setEnabled(false);
  EXPECT_TRUE(device.voices[1].stopped);
  s.setEnabled(true);
  world.runtime.scene().destroy(s.object().ref());
  // The removal gets a frame to take effect. From here on only the device is asked, since the
  // source may be gone with its object.
  world.frames(1);
  EXPECT_TRUE(device.voices[2].stopped) << "removed with its object";
}

TEST(AudioSource, ApplicationPauseHoldsWhatIsPlayingAndLeavesWhatWasPaused) {
  RecordingAudio device;
  AudioWorld world(&device);
  AudioSource& playing = world.source();
  AudioSource& paused = world.source();
  // The order of the plays fixes the indexes used below: voice 0 belongs to playing and voice 1 to
  // paused.
  playing.play();
  paused.play();
  paused.pause();
  // Called directly on the sources, so no application event has to be simulated. Both voices are
  // held, but the source has to remember which one it held itself.
  for (AudioSource* s : {&playing, &paused}) s->onApplicationPause(true);
  EXPECT_TRUE(device.voices[0].paused && device.voices[1].paused);
  for (AudioSource* s : {&playing, &paused}) s->onApplicationPause(false);
  EXPECT_FALSE(device.voices[0].paused);
  EXPECT_TRUE(device.voices[1].paused) << "the game paused it; coming back does not resume it";
}

TEST(AudioSource, SoundThatRanOutIsNoLongerPlayingAndPlayAfterPauseStartsItAfresh) {
  RecordingAudio device;
  AudioWorld world(&device);
  AudioSource& s = world.source();
  s.play();
  // Only the device knows that the sound ran out. No frame follows, so isPlaying has to ask the
  // device and cannot rely on a state of its own.
  device.last().ended = true;
  EXPECT_FALSE(s.isPlaying());
  // Pausing a sound that has ended must not leave anything to resume. Otherwise the next play
  // would resume the dead voice 0 and nothing would be heard; a second voice and a count of 2 show
  // a fresh start.
  s.pause();
  s.play();
  EXPECT_EQ(device.voices.size(), 2u);
  EXPECT_EQ(s.playCount(), 2);
  EXPECT_TRUE(s.isPlaying());
}

// --- The SDL_mixer device ----------------------------------------------------------------------

// The sounds the build made.
engine::Assets gameAssets() {
  // Built anew for each call and passed as a temporary, so it is gone once the statement that uses
  // it ends.
  return engine::Assets({IRONWAKE_GENERATED_ASSETS});
}

// SDL chooses its driver when audio is opened, so the variable is set first; it stays set for the
// process, and each test names its own. The device also writes later load errors to the stream,
// which therefore has to outlive it.
std::unique_ptr<MixerAudio> openWith(const char* driver, std::ostream& diagnostics) {
  ::setenv("SDL_AUDIODRIVER", driver, 1);
  return MixerAudio::open(diagnostics);
}

TEST(MixerAudio, WithoutADeviceSaysSoInOneLineAndGivesNone) {
  std::ostringstream diagnostics;
  // SDL knows no driver of this name, so opening fails. The caller gets null, which is the same
  // value sources accept as having no device.
  EXPECT_EQ(openWith("no-such-driver", diagnostics), nullptr);
  const std::string text = diagnostics.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("playing silently"), std::string::npos) << text;
}

TEST(MixerAudio, DecodesEveryGameSound) {
  std::ostringstream diagnostics;
  auto audio = openWith("dummy", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  // A clip that fails is named and the loop goes on, so one run shows all the clips that do not
  // decode.
  for (const char* name : {"fire", "explosion", "underwater_explosion", "nuke", "ship_hit",
                           "sub_hit", "sinking", "torpedo", "pickup", "button", "victory", "defeat",
                           "music_game", "music_menu", "underwater"})
    EXPECT_TRUE(audio->load(gameAssets(), std::string("sounds/") + name + ".wav")) << name;
  EXPECT_EQ(diagnostics.str(), "");
}

TEST(MixerAudio, MissingClipIsReportedOnceAndPlaysNothing) {
  std::ostringstream diagnostics;
  auto audio = openWith("dummy", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  EXPECT_FALSE(audio->play(gameAssets(), "sounds/nothing.wav", {}));
  EXPECT_FALSE(audio->load(gameAssets(), "sounds/nothing.wav"));
  // The whole text is compared after both calls: the failed play reported the clip, and the load
  // that followed had to fail again without a second line.
  EXPECT_EQ(diagnostics.str(), "sounds/nothing.wav: not found in the asset folders\n");
}

// A sound emptied or cut short (a truncated install) is said once and plays nothing.
TEST(MixerAudio, AnEmptyOrCutShortSoundIsReportedOnceAndPlaysNothing) {
  const testing_support::TempFolder root;
  std::filesystem::create_directories(root / "sounds");
  // The unnamed stream creates the file with no bytes in it and closes it at the end of the
  // statement, before the device reads it.
  std::ofstream(root / "sounds" / "empty.wav");
  std::ofstream(root / "sounds" / "cut.wav") << "RIFF\x24\x08\x00\x00WAVEfmt ";
  std::ostringstream diagnostics;
  auto audio = openWith("dummy", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  const engine::Assets assets({root});
  // Each clip is asked for twice, first to play and then to load. Two clips and four failures must
  // leave two lines.
  for (const char* clip : {"sounds/empty.wav", "sounds/cut.wav"}) {
    EXPECT_FALSE(audio->play(assets, clip, {})) << clip;
    EXPECT_FALSE(audio->load(assets, clip)) << clip;
  }
  const std::string text = diagnostics.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("sounds/empty.wav: cannot decode"), std::string::npos) << text;
  EXPECT_NE(text.find("sounds/cut.wav: cannot decode"), std::string::npos) << text;
}

TEST(MixerAudio, TwoLoopsPlayTogetherAndABurstOfEffectsCannotCrowdThemOut) {
  std::ostringstream diagnostics;
  auto audio = openWith("dummy", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  std::vector<AudioVoice> effects;
  // These effects loop, so none runs out and frees its channel during the test. There are as many
  // attempts as channels, and the last kMusicChannels of them must come back empty, because those
  // channels are kept for music.
  for (int i = 0; i < MixerAudio::kChannels; ++i)
    if (AudioVoice v = audio->play(gameAssets(), "sounds/explosion.wav", {1, true, false}))
      effects.push_back(v);
  EXPECT_EQ(effects.size(), std::size_t{MixerAudio::kChannels - MixerAudio::kMusicChannels});
  // With every effect channel taken, both loops still have to find a place, and each needs a
  // channel of its own.
  const AudioVoice music = audio->play(gameAssets(), "sounds/music_game.wav", {1, true, true});
  const AudioVoice ambience =
      audio->play(gameAssets(), "sounds/underwater.wav", {0.5f, true, true});
  ASSERT_TRUE(music && ambience);
  EXPECT_NE(music.channel, ambience.channel);
  EXPECT_TRUE(audio->isActive(music) && audio->isActive(ambience));

  // A stopped voice goes stale: its channel's next sound is not touched through it.
  audio->stop(effects[0]);
  EXPECT_FALSE(audio->isActive(effects[0]));
  const AudioVoice next = audio->play(gameAssets(), "sounds/fire.wav", {});
  // Only the channel just freed is open to effects, so the new sound has to land on it. Without
  // the shared channel the next stop would prove nothing.
  ASSERT_EQ(next.channel, effects[0].channel);
  // The old voice names the same channel as the new one, yet the stop must do nothing. A voice is
  // therefore more than its channel number.
  audio->stop(effects[0]);
  EXPECT_TRUE(audio->isActive(next));
  audio->pause(music);
  EXPECT_TRUE(audio->isActive(music)) << "paused is still active";
}

// Reads the raw 16-bit samples the disk driver wrote; the loudest one.
int loudestSample(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int loudest = 0;
  // Two bytes make a sample; a single byte left at the end is skipped. A file that is empty or
  // missing gives 0.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::copy_n(&bytes[i], 2, reinterpret_cast<char*>(&sample));
    // Widened to int before the sign is dropped, because -32768 becomes 32768, which does not fit
    // into 16 bits.
    loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
  }
  return loudest;
}

TEST(MixerAudio, SourceIsHeardOnTheDiskDriverUnlessMuted) {
  const testing_support::TempFolder folder;
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "heard");
    // The disk driver takes its output path from the environment when it opens, so each pass sets
    // a file of its own before opening the device.
    const fs::path file = folder / (muted ? "muted.raw" : "heard.raw");
    ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::ostringstream diagnostics;
    auto audio = openWith("disk", diagnostics);
    ASSERT_NE(audio, nullptr) << diagnostics.str();
    {
      // The world lives in this inner block so that it ends before the device is reset. Its source
      // stops its voice on the device as it goes.
      engine::RuntimeOptions options;
      options.assetRoots = {IRONWAKE_GENERATED_ASSETS};
      AudioWorld world(audio.get(), options);
      AudioSource& s = world.source([&](AudioSource& a) {
        a.playOnAwake = true;
        a.mute = muted;
      });
      world.frames(1);
      ASSERT_TRUE(s.isPlaying());
      // The disk driver writes in real time; a quarter second of the shot is plenty.
      const auto start = fs::file_size(file);
      // Bounds the wait, so a driver that writes nothing ends in a failed check and not in a
      // hanging test.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (fs::file_size(file) < start + 44100 * 4 / 4 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    audio.reset();  // closes the file
    // Measured after the device has closed the file, when everything it wrote can be read.
    const int loudest = loudestSample(file);
    fs::remove(file);
    if (muted)
      EXPECT_EQ(loudest, 0);
    else
      EXPECT_GT(loudest, 1000);
  }
}

}  // namespace

namespace {

// The raw 16-bit samples the disk driver wrote that sit at full scale.
int clippedSamples(const fs::path& file) {
  // Reads the samples in pairs of bytes as loudestSample does, but counts instead of keeping a
  // maximum, so one sample at the limit is enough to be noticed.
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int clipped = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::copy_n(&bytes[i], 2, reinterpret_cast<char*>(&sample));
    // Both ends count as full scale: 32767 at the top, -32767 and -32768 at the bottom.
    if (sample >= 32767 || sample <= -32767) ++clipped;
  }
  return clipped;
}

TEST(MixerAudio, ABurstOfLoudSoundsIsTurnedDownTogetherAndNeverClips) {
  const testing_support::TempFolder folder;
  const fs::path file = folder / "burst.raw";
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  std::ostringstream diagnostics;
  auto audio = openWith("disk", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  // A nuclear blast over a full volley's explosions and the music: far past full scale summed.
  const AudioVoice music = audio->play(gameAssets(), "sounds/music_game.wav", {1, true, true});
  // The music, twelve explosions and the blast all need a channel at once: 14 voices, each asked
  // for at full volume.
  EXPECT_TRUE(music);
  for (int i = 0; i < 12; ++i) EXPECT_TRUE(audio->play(gameAssets(), "sounds/explosion.wav", {1}));
  const AudioVoice blast = audio->play(gameAssets(), "sounds/nuke.wav", {1});
  ASSERT_TRUE(blast);
  // Asks for the volume the blast already has. A change of volume must keep the common turning
  // down in force and not put this one voice back to full level.
  audio->setVolume(blast, 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (fs::file_size(file) < 22050 * 2 / 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  audio.reset();  // closes the file
  const int loudest = loudestSample(file);
  const int clipped = clippedSamples(file);
  fs::remove(file);
  // The lower bound is about a quarter of full scale (8000 of 32767). Without it a silent file
  // would pass the clipping check.
  EXPECT_GT(loudest, 8000) << "turned down, not silenced";
  EXPECT_EQ(clipped, 0);
}

}  // namespace

namespace {

// Every sound the scenes and templates play, by the part it has in the mix.
enum class Role { Ui, Launch, Pickup, Hit, Explosion, Bomb, Other };

Role roleOf(const std::string& clip) {
  static const std::vector<std::pair<std::string, Role>> kRoles = {
      {"sounds/button.wav", Role::Ui},
      {"sounds/fire.wav", Role::Launch},
      {"sounds/torpedo.wav", Role::Launch},
      {"sounds/pickup.wav", Role::Pickup},
      {"sounds/sub_hit.wav", Role::Hit},
      {"sounds/ship_hit.wav", Role::Hit},
      {"sounds/explosion.wav", Role::Explosion},
      {"sounds/underwater_explosion.wav", Role::Explosion},
      {"sounds/sinking.wav", Role::Explosion},
      {"sounds/nuke.wav", Role::Bomb}};
  for (const auto& [name, role] : kRoles)
    if (name == clip) return role;
  // Clips without a row are gathered here and compared with nothing, so a new sound is only held
  // to the order of levels once it has a row above.
  return Role::Other;
}

// Walks the whole JSON tree and files the volume of each audio source under the role of its clip.
// Plain values end the walk.
void collectVolumes(const nlohmann::json& node, std::map<Role, std::vector<float>>& out) {
  if (node.is_object()) {
    // The object check above is needed first, because value() throws on anything else. A source
    // without a volume counts as 1, and a source without a clip is left out.
    if (node.value("type", "") == "AudioSource" && node.contains("clip"))
      out[roleOf(node["clip"].get<std::string>())].push_back(node.value("volume", 1.0f));
    for (const auto& [key, value] : node.items()) collectVolumes(value, out);
  } else if (node.is_array()) {
    for (const auto& value : node) collectVolumes(value, out);
  }
}

TEST(SoundLevels, UiClicksAreQuietExplosionsLoudAndTheBombLoudest) {
  std::map<Role, std::vector<float>> volumes;
  for (const char* folder : {"scenes", "templates"})
    for (const auto& file : fs::directory_iterator(fs::path(IRONWAKE_SOURCE_ASSETS) / folder)) {
      if (file.path().filename() == "showcase.json") continue;  // the renderer's test scene
      std::ifstream in(file.path());
      collectVolumes(nlohmann::json::parse(in), volumes);
    }
  // Both need a role with at least one volume: on an empty list they would read past its end. The
  // assertions below make sure of that before the first call.
  auto quietest = [&](Role r) { return *std::min_element(volumes[r].begin(), volumes[r].end()); };
  auto loudest = [&](Role r) { return *std::max_element(volumes[r].begin(), volumes[r].end()); };
  for (Role role : {Role::Ui, Role::Launch, Role::Pickup, Role::Hit, Role::Explosion, Role::Bomb})
    ASSERT_FALSE(volumes[role].empty()) << static_cast<int>(role);
  // The loudest of the quieter role has to stay below the quietest of the louder one, so the
  // ranges may not even touch: a hit at 0.5 and an explosion at 0.5 would fail. Clicks, launches
  // and pickups have no order among themselves.
  EXPECT_LT(loudest(Role::Ui), quietest(Role::Hit));
  EXPECT_LT(loudest(Role::Launch), quietest(Role::Hit));
  EXPECT_LT(loudest(Role::Pickup), quietest(Role::Hit));
  EXPECT_LT(loudest(Role::Hit), quietest(Role::Explosion));
  EXPECT_LT(loudest(Role::Explosion), quietest(Role::Bomb));
}

}  // namespace

namespace {

TEST(MixerAudio, OnceLoudSoundsArePastTheirAttackTheyAreTurnedBackUp) {
  std::ostringstream diagnostics;
  auto audio = openWith("dummy", diagnostics);
  ASSERT_NE(audio, nullptr) << diagnostics.str();
  std::vector<AudioVoice> blasts;
  for (int i = 0; i < 4; ++i)
    blasts.push_back(audio->play(gameAssets(), "sounds/explosion.wav", {1}));
  for (AudioVoice v : blasts) ASSERT_TRUE(v);
  // A volume of -1 makes Mix_Volume return the channel's level without changing it. MIX_MAX_VOLUME
  // is 128, so each blast has to be below 64 although it was played at full volume.
  EXPECT_LT(Mix_Volume(blasts[0].channel, -1), MIX_MAX_VOLUME / 2) << "four attacks at once";
  // The explosions' tails are far quieter than their attacks: a shot now leaves room for all.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // No other play or volume change comes between the two readings, so starting this shot must be
  // what brings the levels of the earlier voices up again.
  ASSERT_TRUE(audio->play(gameAssets(), "sounds/fire.wav", {0.2f}));
  for (AudioVoice v : blasts) {
    // A blast that has ended is skipped, since its channel may already carry the quieter shot.
    if (audio->isActive(v)) {
      EXPECT_EQ(Mix_Volume(v.channel, -1), MIX_MAX_VOLUME);
    }
  }
}

}  // namespace
