#pragma once
// Synthesises single drum hits from scratch for one kit.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Dsp.h"
#include "Kit.h"
#include "Voice.h"

namespace vantrel::loops {

/// Renders one hit of any voice of a kit as a mono buffer. Each hit differs a little (its own
/// noise, small tuning drift), the way real strokes do, but the whole sequence follows the seed.
class DrumSynth {
public:
    /// A synthesiser for a kit; `seed` fixes every random choice it makes.
    DrumSynth(const Kit& kit, std::uint64_t seed);

    /// Writes one hit at `velocity` (0..1) into `out`, at most `maxFrames` long; a hit cut short
    /// fades out over its last milliseconds.
    void render(Voice voice, float velocity, std::size_t maxFrames, std::vector<float>& out);

private:
    /// One sine mode of a cymbal: frequency, amplitude and decay time.
    struct Partial {
        double hz;
        float amp;
        float decay;
    };

    void kick(float vel, std::vector<float>& out);
    void snare(float vel, std::vector<float>& out);
    void rim(float vel, std::vector<float>& out);
    void clap(float vel, std::vector<float>& out);
    void tom(double hz, float decay, float vel, std::vector<float>& out);
    void conga(double hz, float decay, float vel, std::vector<float>& out);
    void hat(float decay, float vel, float level, std::vector<float>& out);
    void ride(bool bell, float vel, std::vector<float>& out);
    void crash(float vel, std::vector<float>& out);
    void shaker(float vel, std::vector<float>& out);
    void cowbell(float vel, std::vector<float>& out);
    /// Adds the kit's square-wave cluster, band-passed around `centreHz`, with an envelope.
    void addMetal(double tune, double centreHz, float decay, float gain, std::vector<float>& out);
    /// Adds a set of decaying sine partials; `strike` is the share of each that dies quickly.
    static void addPartials(const std::vector<Partial>& partials, float gain, float strike, std::vector<float>& out);

    const Kit& kit_;
    Rng rng_;
    std::vector<Partial> ridePartials_;
    std::vector<Partial> crashPartials_;
};

/// Number of frames a sound lasting `seconds` takes.
inline std::size_t framesFor(double seconds) { return static_cast<std::size_t>(seconds * kSampleRate); }

}  // namespace vantrel::loops
