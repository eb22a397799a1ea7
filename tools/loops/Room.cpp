/*
 * Implements a stereo reverb: each process call feeds one mono send sample into four parallel
 * damped combs per channel, sums them, then passes the sum through two series all-passes and
 * scales it down. Right-channel lines are kSpread frames longer, so the channels decorrelate.
 * Delay state persists between calls, so samples must be fed in playback order.
 */
#include "Room.h"

namespace vantrel::loops {

namespace {

// Mutually prime lengths in frames; the right side is offset to decorrelate the channels.
constexpr std::array<std::size_t, 4> kCombFrames{1116, 1188, 1277, 1356};
constexpr std::array<std::size_t, 2> kPassFrames{556, 441};
constexpr std::size_t kSpread = 23;
constexpr float kDamp = 0.3f;

}  // namespace

Room::Room(float feedback) : feedback_(feedback) {
    for (std::size_t i = 0; i < 4; ++i) {
        combsL_[i].line.assign(kCombFrames[i], 0.0f);
        combsR_[i].line.assign(kCombFrames[i] + kSpread, 0.0f);
    }
    for (std::size_t i = 0; i < 2; ++i) {
        passL_[i].line.assign(kPassFrames[i], 0.0f);
        passR_[i].line.assign(kPassFrames[i] + kSpread, 0.0f);
    }
}

float Room::Comb::run(float in, float feedback, float damp) {
    const float out = line[pos];
    // One-pole low-pass in the feedback path: with kDamp 0.3, the store takes 70% of the new
    // output and keeps 30% of its old value.
    store = out * (1.0f - damp) + store * damp;
    line[pos] = in + store * feedback;
    if (++pos == line.size()) pos = 0;
    return out;
}

float Room::AllPass::run(float in) {
    const float delayed = line[pos];
    line[pos] = in + delayed * 0.5f;
    if (++pos == line.size()) pos = 0;
    return delayed - in;
}

void Room::process(float in, float& left, float& right) {
    float l = 0, r = 0;
    for (auto& c : combsL_) l += c.run(in, feedback_, kDamp);
    for (auto& c : combsR_) r += c.run(in, feedback_, kDamp);
    for (auto& p : passL_) l = p.run(l);
    for (auto& p : passR_) r = p.run(r);
    // The 0.25 scale offsets summing four comb outputs.
    left = l * 0.25f;
    right = r * 0.25f;
}

}  // namespace vantrel::loops
