#pragma once
// A drum kit: the tuning, decay and level of each voice, and the room the kit is played in.

namespace vantrel::loops {

/// Sound-shaping parameters of one kit.
struct Kit {
    // kick: a sine swept from start to end pitch, with a click on top and a little drive
    float kickStartHz, kickEndHz, kickSweep, kickDecay, kickClick, kickDrive;
    // snare: two shell tones plus band-limited noise for the wires
    float snareHz, snareToneDecay, snareNoiseDecay, snareNoiseTop, snareTone;
    // hats: a cluster of square waves scaled by hatTune, high-passed at hatCutoff
    float hatTune, hatCutoff, hatClosedDecay, hatOpenDecay;
    // toms: the floor tom's pitch (mid and high are tuned above it) and their decay
    float tomHz, tomDecay;
    // ride and crash: base pitch of the partials and the ride's decay
    float cymbalHz, rideDecay;
    // room: how much of the kit goes to the reverb and how long the reverb rings
    float roomSend, roomFeedback;
    // overall tone: corner of a gentle low-pass on the whole mix (lower is duller)
    float toneHz;
    // playing: timing spread in milliseconds and velocity spread (fraction)
    float humanizeMs, velocitySpread;
};

/// The kit with the given index (0..6); out-of-range indices give kit 0.
const Kit& kitAt(int index);

}  // namespace vantrel::loops
