#pragma once
// Running a stateful processor (a filter, an echo, a reverb) over a whole buffer.
#include "synth/samples.h"

namespace synth {

/// Replaces each sample by `processor.process(sample)`, from first to last. `Processor` is any
/// type with `float process(float)`.
template <class Processor>
void apply(Samples& samples, Processor&& processor) {
  for (float& sample : samples) sample = processor.process(sample);
}

/// Like apply, for a buffer the game plays on repeat: a first pass, thrown away, leaves the
/// processor holding the tail of the loop's end, which then rings on over the start of the real
/// pass just as it will when the loop comes round. The buffer must outlast the processor's memory.
template <class Processor>
void applyLooped(Samples& samples, Processor&& processor) {
  for (const float sample : samples) processor.process(sample);
  apply(samples, processor);
}

}  // namespace synth
