#pragma once
// The final stage of a loop: overall tone, level and a gentle peak limiter, all applied around
// the loop's circle so that the seam sees the same processing as any other point.

#include <vector>

namespace vantrel::loops {

/// Stereo loop audio, one vector per channel, both of the loop's exact length.
struct StereoBuffer {
    std::vector<float> left;
    std::vector<float> right;
};

/// Level target and ceiling of the mastered loops.
struct MasterSettings {
    float targetRms = 0.15f;    ///< level the loop is brought to (about -16.5 dBFS)
    float ceiling = 0.89f;      ///< no sample exceeds this (about -1 dBFS)
    float maxReduction = 1.6f;  ///< the limiter takes peaks down by at most this factor (~4 dB)
    float toneHz = 16000.0f;    ///< corner of the gentle low-pass on the whole mix
};

/// Applies tone, level and limiting to a loop in place.
void master(StereoBuffer& loop, const MasterSettings& settings);

}  // namespace vantrel::loops
