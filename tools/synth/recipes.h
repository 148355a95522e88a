#pragma once
// The game's sounds, one recipe each. Every recipe returns a finished sound at kSampleRate,
// peaking at kMasterPeakDecibels, and the same samples every time it runs.
#include "synth/samples.h"

namespace synth {

/// A depth charge rolled off the stern: a clunk on the rack, then a splash (0.4 s).
Samples fire();
/// A surface explosion: a punchy boom with a noisy tail (1.2 s).
Samples explosion();
/// A deep, muffled boom under water with a bubbly tail (1.5 s).
Samples underwaterExplosion();
/// A nuclear bomb: a bright crack, then a huge low rumble (3 s).
Samples nuke();
/// A torpedo launched: a thump of air, then a rising whoosh (0.6 s).
Samples torpedo();

/// A hit on the player's hull: a metal clang (0.5 s).
Samples shipHit();
/// A hit on a submarine: a dull thud through the water (0.4 s).
Samples subHit();
/// A submarine going down: groaning metal and bubbles (1.5 s).
Samples sinking();

/// A pickup collected: a bright rising arpeggio (0.5 s).
Samples pickup();
/// A button pressed: a soft blip (0.08 s).
Samples button();
/// A won level: a short triumphant fanfare (2 s).
Samples victory();
/// A lost game: a descending sad motif (2 s).
Samples defeat();

/// The battle music: 16 bars at 120 bpm in A minor, a seamless 32 s loop.
Samples musicGame();
/// The menu music: pads and a gentle arpeggio, a seamless 24 s loop.
Samples musicMenu();
/// The sound of the deep: rumble, distant creaks and bubbles, a seamless 12 s loop.
Samples underwater();

}  // namespace synth
