#pragma once
// WAV files: how the sounds leave the synthesiser.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace synth {

/// A canonical RIFF/WAVE file (44-byte header, then the data) of mono 16-bit PCM at `sampleRate`
/// samples per second. Samples are clamped to [-1, 1] and rounded to the nearest of 32767 steps.
std::vector<std::uint8_t> encodeWav(std::span<const float> samples, int sampleRate);

/// Writes encodeWav's bytes to `path`, replacing any file there. False if it cannot be written.
bool writeWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate);

}  // namespace synth
