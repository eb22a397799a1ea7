#pragma once
// A small stereo room (parallel damped combs into series all-passes, after Schroeder and Moorer).

#include <array>
#include <vector>

namespace vantrel::loops {

/// Stereo room reverb fed from a mono send.
class Room {
public:
    /// A room whose combs feed back by `feedback` (0.7 short … 0.85 long).
    explicit Room(float feedback);
    /// Feeds one send sample and returns the room's left and right outputs.
    void process(float in, float& left, float& right);

private:
    /// A delay line with a one-pole low-pass in its feedback path.
    struct Comb {
        std::vector<float> line;
        std::size_t pos = 0;
        float store = 0;
        float run(float in, float feedback, float damp);
    };
    /// A Schroeder all-pass that diffuses the echoes.
    struct AllPass {
        std::vector<float> line;
        std::size_t pos = 0;
        float run(float in);
    };

    float feedback_;
    std::array<Comb, 4> combsL_, combsR_;
    std::array<AllPass, 2> passL_, passR_;
};

}  // namespace vantrel::loops
