// The sound synthesiser: valid WAV files, and recipes that are reproducible, loud enough without
// clipping, and loop without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "synth/catalogue.h"
#include "synth/mix.h"
#include "synth/wav_writer.h"

namespace synth {

// Names a recipe by its file in test output, rather than as raw bytes.
void PrintTo(const Recipe& recipe, std::ostream* out) {
  *out << recipe.fileName;
}

}  // namespace synth

namespace {

// Puts the lowest byte first: 0x22, 0x56 gives 0x5622, which is 22050. `width` may be at most 4,
// the size of the result; reading past the end throws through at().
std::uint32_t readLittleEndian(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                               std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes.at(offset + i)} << (8 * i);
  return value;
}

// Turns a four-letter tag into the number readLittleEndian gives for the same bytes, so tags and
// sizes share one table. The array of 5 counts the literal's closing zero, so a literal of another
// length doesn't compile.
std::uint32_t tag(const char (&fourCharacters)[5]) {
  const std::vector<std::uint8_t> bytes(fourCharacters, fourCharacters + 4);
  return readLittleEndian(bytes, 0, 4);
}

struct HeaderField {
  const char* name;
  std::size_t offset;
  std::size_t width;
  std::uint32_t expected;
};

TEST(WavWriter, HeaderDescribesMono16BitPcm) {
  const std::vector<float> samples = {0.0f, 0.5f, -1.0f};
  const std::vector<std::uint8_t> bytes = synth::encodeWav(samples, 22050);
  // 44 bytes of header and three samples of 2 bytes. Checked first because the reads below rely on
  // that length.
  ASSERT_EQ(bytes.size(), 44u + 6u);
  // The RIFF size leaves out the first 8 bytes, hence 36 + 6 for a file of 50. The byte rate is
  // 22050 samples of 2 bytes, 44100.
  const HeaderField fields[] = {
      {"RIFF tag", 0, 4, tag("RIFF")},
      {"RIFF size", 4, 4, 36 + 6},
      {"WAVE tag", 8, 4, tag("WAVE")},
      {"fmt tag", 12, 4, tag("fmt ")},
      {"fmt size", 16, 4, 16},
      {"PCM format", 20, 2, 1},
      {"channels", 22, 2, 1},
      {"sample rate", 24, 4, 22050},
      {"byte rate", 28, 4, 44100},
      {"block align", 32, 2, 2},
      {"bits", 34, 2, 16},
      {"data tag", 36, 4, tag("data")},
      {"data size", 40, 4, 6},
  };
  for (const HeaderField& field : fields) {
    EXPECT_EQ(readLittleEndian(bytes, field.offset, field.width), field.expected) << field.name;
  }
}

TEST(WavWriter, SamplesAreRoundedAndClampedToSixteenBits) {
  struct Case {
    float sample;
    std::int16_t expected;
  };
  // Full scale is 32767 both ways, so -1 gives -32767 and not -32768. 0.5 gives 16383.5, which
  // rounds away from zero to 16384.
  const Case cases[] = {{0.0f, 0},       {0.5f, 16384}, {-0.5f, -16384}, {1.0f, 32767},
                        {-1.0f, -32767}, {3.0f, 32767}, {-3.0f, -32767}};
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = synth::encodeWav(std::vector<float>{c.sample}, 22050);
    // The cast brings back the sign: -16384 is stored as 49152.
    const auto written = static_cast<std::int16_t>(readLittleEndian(bytes, 44, 2));
    EXPECT_EQ(written, c.expected) << "for " << c.sample;
  }
}

// Test names can't hold a dot, so the one in the file name becomes an underscore.
std::string testName(const testing::TestParamInfo<synth::Recipe>& info) {
  std::string name(info.param.fileName);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

float peakOf(const synth::Samples& samples) {
  float peak = 0.0f;
  for (const float sample : samples) peak = std::max(peak, std::abs(sample));
  return peak;
}

class EverySound : public testing::TestWithParam<synth::Recipe> {};

TEST_P(EverySound, IsTheSameEveryTime) {
  // Two separate runs must match sample for sample, so a recipe can't depend on state left by an
  // earlier run.
  EXPECT_TRUE(GetParam().make() == GetParam().make());
}

TEST_P(EverySound, PeaksJustUnderFullScale) {
  const float peak = peakOf(GetParam().make());
  EXPECT_LE(peak, 1.0f);
  // Converts the peak to decibels below full scale; a peak of 0.5 would be about -6.02.
  EXPECT_NEAR(20.0 * std::log10(peak), synth::kMasterPeakDecibels, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Synth, EverySound, testing::ValuesIn(synth::catalogue()), testName);

std::vector<synth::Recipe> loopingRecipes() {
  std::vector<synth::Recipe> loops;
  std::ranges::copy_if(synth::catalogue(), std::back_inserter(loops),
                       [](const synth::Recipe& recipe) { return recipe.loops; });
  return loops;
}

class EveryLoop : public testing::TestWithParam<synth::Recipe> {};

TEST_P(EveryLoop, EndFlowsIntoStart) {
  // About -30 dBFS: a step a click would make, and far more than the waveforms take here.
  constexpr float kSmallStep = 0.03f;
  const synth::Samples samples = GetParam().make();
  // The slope below needs the last two samples; with fewer, the index would wrap round.
  ASSERT_GE(samples.size(), 2u);
  const float last = samples.back();
  // In a loop the first sample follows the last. With 0.08 and 0.10 at the end and 0.12 at the
  // start, both steps are 0.02, so the slope carries on unbroken.
  const float seamStep = samples.front() - last;
  const float stepBefore = last - samples[samples.size() - 2];
  EXPECT_LT(std::abs(seamStep), kSmallStep);
  EXPECT_LT(std::abs(seamStep - stepBefore), kSmallStep) << "the slope breaks at the seam";
}

INSTANTIATE_TEST_SUITE_P(Synth, EveryLoop, testing::ValuesIn(loopingRecipes()), testName);

}  // namespace
