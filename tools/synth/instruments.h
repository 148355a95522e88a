#pragma once
// The band: the voices the music and the jingles are played on. Each tonal one fits Instrument
// (pitch in hertz, hold in seconds) and rings on for its release after the hold.
#include "synth/samples.h"

namespace synth {

/// A punchy kick: a sine that drops from a knock to a sub thump.
Samples kickDrum();

/// A snare: a band of noise for the wires over a short tonal body.
Samples snareDrum();

/// A closed hi-hat: a tick of bright noise.
Samples hiHat();

/// A driving synth bass: saw and square through a low-pass that closes as the note goes on.
Samples bassNote(double hertz, double heldSeconds);

/// A lead: a mellow square with vibrato on long notes.
Samples leadNote(double hertz, double heldSeconds);

/// A pad: three detuned saws, softened, that swell in and fade out slowly.
Samples padNote(double hertz, double heldSeconds);

/// A pluck: a bell-like triangle with a sine an octave up, dying away like a harp string.
Samples pluckNote(double hertz, double heldSeconds);

/// A sub bass: a plain sine with a soft start, felt more than heard.
Samples subNote(double hertz, double heldSeconds);

/// A brass stab: saws whose low-pass opens on the attack, as a horn's tone brightens when blown.
Samples brassNote(double hertz, double heldSeconds);

/// A soft, sad voice: a triangle with slow vibrato.
Samples sighNote(double hertz, double heldSeconds);

/// A chime: a sine with a little of its second and third harmonics, struck and left to ring.
Samples chimeNote(double hertz, double heldSeconds);

/// A timpani: a tuned, low boom for fanfares.
Samples timpaniHit(double hertz);

}  // namespace synth
