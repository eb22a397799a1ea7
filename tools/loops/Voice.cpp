/*
 * Maps pattern letters to drum voices, gives each voice a fixed pan, level and reverb send, and
 * decides which held voice a new hit cuts off. The three functions are pure lookups with no shared
 * state; the Voice that voiceForLetter returns is the key the other two take.
 */
#include "Voice.h"

namespace vantrel::loops {

// Only the seventeen upper-case letters below name a voice; lower-case letters, digits and every
// other character give nullopt.
std::optional<Voice> voiceForLetter(char letter) {
    switch (letter) {
        case 'K': return Voice::Kick;
        case 'S': return Voice::Snare;
        case 'R': return Voice::Rim;
        case 'C': return Voice::Clap;
        case 'H': return Voice::ClosedHat;
        case 'O': return Voice::OpenHat;
        case 'P': return Voice::PedalHat;
        case 'Y': return Voice::Ride;
        case 'B': return Voice::RideBell;
        case 'Z': return Voice::Crash;
        case 'T': return Voice::HighTom;
        case 'M': return Voice::MidTom;
        case 'F': return Voice::FloorTom;
        case 'A': return Voice::Shaker;
        case 'W': return Voice::Cowbell;
        case 'G': return Voice::HighConga;
        case 'L': return Voice::LowConga;
        default: return std::nullopt;
    }
}

VoiceMix mixOf(Voice voice) {
    // Panned as heard from the audience: hats to the left, ride and floor tom to the right.
    switch (voice) {
        case Voice::Kick: return {0.0f, 0.90f, 0.10f};
        case Voice::Snare: return {0.05f, 0.80f, 1.00f};
        case Voice::Rim: return {0.10f, 0.55f, 0.80f};
        case Voice::Clap: return {0.0f, 0.65f, 1.00f};
        case Voice::ClosedHat: return {-0.35f, 0.60f, 0.35f};
        case Voice::OpenHat: return {-0.35f, 0.45f, 0.45f};
        case Voice::PedalHat: return {-0.35f, 0.45f, 0.35f};
        case Voice::Ride: return {0.40f, 0.40f, 0.45f};
        case Voice::RideBell: return {0.40f, 0.40f, 0.45f};
        case Voice::Crash: return {-0.45f, 0.40f, 0.60f};
        case Voice::HighTom: return {-0.25f, 0.65f, 0.80f};
        case Voice::MidTom: return {0.10f, 0.65f, 0.80f};
        case Voice::FloorTom: return {0.40f, 0.75f, 0.80f};
        case Voice::Shaker: return {0.55f, 0.40f, 0.40f};
        case Voice::Cowbell: return {-0.30f, 0.30f, 0.50f};
        case Voice::HighConga: return {-0.50f, 0.55f, 0.60f};
        case Voice::LowConga: return {0.50f, 0.55f, 0.60f};
    }
    // Reached only for a Voice value outside the enumerators, which then gets a centred, silent
    // mix with no reverb send.
    return {0.0f, 0.0f, 0.0f};
}

// Only a held Kick or OpenHat can be cut off. Every other pair returns false, including the
// reverse order, such as a held closed hat and a newly struck open hat.
bool chokes(Voice next, Voice held) {
    if (held == Voice::Kick) return next == Voice::Kick;
    if (held == Voice::OpenHat)
        return next == Voice::ClosedHat || next == Voice::PedalHat || next == Voice::OpenHat;
    return false;
}

}  // namespace vantrel::loops
