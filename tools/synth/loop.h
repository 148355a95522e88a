#pragma once
// Seamless loops: music and ambience play on repeat, and the seam must not click.
#include <cstddef>

#include "synth/samples.h"

namespace synth {

/// Adds `source` times `gain` into `loop` at `atSeconds`, wrapping whatever runs past the end
/// round to the start: a note held over the seam rings on into the next time round.
void mixIntoLooped(Samples& loop, const Samples& source, double atSeconds, float gain = 1.0f);

/// Cuts `samples` to its first `loopSamples`, blending the rest (no longer than the loop) into the
/// head with an equal-power crossfade. The last kept sample is then followed, in the recording,
/// by what now starts the loop, so the seam is as smooth as anywhere else.
void crossfadeTailIntoHead(Samples& samples, std::size_t loopSamples);

}  // namespace synth
