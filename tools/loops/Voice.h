#pragma once
// The instruments a kit can play, how each sits in the mix, and which cut each other off.

#include <optional>

namespace vantrel::loops {

/// One instrument of a kit.
enum class Voice {
    Kick, Snare, Rim, Clap, ClosedHat, OpenHat, PedalHat, Ride, RideBell, Crash,
    HighTom, MidTom, FloorTom, Shaker, Cowbell, HighConga, LowConga,
};

/// Where a voice sits in the stereo mix.
struct VoiceMix {
    float pan;    ///< -1 left … +1 right
    float level;  ///< gain into the mix
    float send;   ///< gain into the room reverb
};

/// The voice a pattern letter names, none for an unknown letter.
std::optional<Voice> voiceForLetter(char letter);

/// Pan, level and reverb send of a voice.
VoiceMix mixOf(Voice voice);

/// True when a new hit of `next` cuts off a ringing `held` (an open hat closed by the pedal,
/// a kick head struck again).
bool chokes(Voice next, Voice held);

}  // namespace vantrel::loops
