/*
 * Builds a whole WAV file in memory from float samples, then saves it in one write. encodeWav
 * appends each field through a ByteWriter that refers to its byte vector, so the order of the
 * calls is the layout of the file. Both size fields come from the sample count up front, so
 * nothing is patched afterwards.
 */
#include "synth/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

namespace synth {
namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBytesPerSample = 2;
constexpr std::uint32_t kFormatChunkBytes = 16;
// What the RIFF size counts besides the data: "WAVE", the format chunk, and the data chunk's
// tag and size.
constexpr std::uint32_t kRiffOverheadBytes = 4 + (8 + kFormatChunkBytes) + 8;

// RIFF is little-endian whatever the machine is, so bytes are written one by one.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void tag(std::string_view fourCharacters) {
    bytes_.insert(bytes_.end(), fourCharacters.begin(), fourCharacters.end());
  }
  void u16(std::uint16_t value) {
    for (int shift = 0; shift < 16; shift += 8)
      bytes_.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }
  // Lowest byte first: 22050 is 0x5622, so it goes out as 22 56 00 00.
  void u32(std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

}  // namespace

std::vector<std::uint8_t> encodeWav(std::span<const float> samples, int sampleRate) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  std::vector<std::uint8_t> bytes;
  // The extra 8 are the RIFF tag and its size field, which the RIFF size leaves out: 36 + 8 = 44
  // header bytes.
  bytes.reserve(kRiffOverheadBytes + 8 + dataBytes);
  ByteWriter out(bytes);
  out.tag("RIFF");
  out.u32(kRiffOverheadBytes + dataBytes);
  out.tag("WAVE");
  out.tag("fmt ");
  out.u32(kFormatChunkBytes);
  out.u16(kPcmFormat);
  out.u16(kChannels);
  out.u32(rate);
  // Bytes per second, then bytes per frame: 44100 and 2 for mono at 22050.
  out.u32(rate * kChannels * kBytesPerSample);
  out.u16(kChannels * kBytesPerSample);
  out.u16(8 * kBytesPerSample);
  out.tag("data");
  out.u32(dataBytes);
  for (const float sample : samples) {
    // Clamping first keeps the result within -32767 to 32767, so it fits 16 bits.
    const long step = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    // Negative steps keep their two's complement bits: -1 becomes 0xFFFF.
    out.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(step)));
  }
  return bytes;
}

bool writeWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate) {
  const std::vector<std::uint8_t> bytes = encodeWav(samples, sampleRate);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // A failed open also leaves the stream in a failed state, so this one test reports it too.
  return static_cast<bool>(file);
}

}  // namespace synth
