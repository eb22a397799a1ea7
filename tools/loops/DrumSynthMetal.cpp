// The metal and shaken voices of DrumSynth: hats, ride, crash, cowbell, shaker.
#include <algorithm>
#include <array>
#include <cmath>

#include "DrumSynth.h"

namespace vantrel::loops {

namespace {

// Six detuned square waves, the classic recipe for a metallic, inharmonic cluster.
constexpr std::array<double, 6> kMetalHz{205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

}  // namespace

void DrumSynth::addMetal(double tune, double centreHz, float decay, float gain, std::vector<float>& out) {
    // Each square's second argument is a fresh rng_ draw, so consecutive metal layers differ.
    // Every call advances rng_ six times before any noise.
    std::array<Square, 6> squares{Square(kMetalHz[0] * tune, rng_.uniform()), Square(kMetalHz[1] * tune, rng_.uniform()),
                                  Square(kMetalHz[2] * tune, rng_.uniform()), Square(kMetalHz[3] * tune, rng_.uniform()),
                                  Square(kMetalHz[4] * tune, rng_.uniform()), Square(kMetalHz[5] * tune, rng_.uniform())};
    // Two identical band-passes in series narrow the band before the high-pass at hatCutoff
    // removes the low end.
    Biquad band1(Biquad::Type::BandPass, centreHz, 0.9), band2(Biquad::Type::BandPass, centreHz, 0.9);
    Biquad low(Biquad::Type::HighPass, kit_.hatCutoff, 0.7);
    const double fall = decayPerSample(decay), fastFall = decayPerSample(decay * 0.25);
    // The envelope starts at 0.6 + 0.4 = 1. The fast part decays four times sooner and leaves the
    // slow tail.
    double env = 0.6, fast = 0.4;
    for (auto& s : out) {
        float sum = 0;
        for (auto& sq : squares) sum += sq.next();
        // This adds into out rather than overwriting it, so callers must size and zero the buffer
        // first, as hat, ride and crash do with assign.
        s += gain * low.process(band2.process(band1.process(sum * (1.0f / 6.0f)))) * static_cast<float>(env + fast);
        env *= fall;
        fast *= fastFall;
    }
}

void DrumSynth::addPartials(const std::vector<Partial>& partials, float gain, float strike, std::vector<float>& out) {
    // Each mode rings with a loud short strike settling into its long sustain.
    const double strikeFall = decayPerSample(0.07);
    for (const auto& p : partials) {
        Resonator osc(p.hz);
        const double fall = decayPerSample(p.decay);
        // strike splits each mode's level. With ride's 0.65, that share fades on the 70 ms strike
        // constant while the other 0.35 follows the mode's own decay. Work grows with partials
        // times frames.
        double ring = p.amp * gain * (1.0f - strike), hit = p.amp * gain * strike;
        for (auto& s : out) {
            s += static_cast<float>(ring + hit) * osc.next();
            ring *= fall;
            hit *= strikeFall;
        }
    }
}

void DrumSynth::hat(float decay, float vel, float level, std::vector<float>& out) {
    // The decay drifts by 5 % per stroke, and the buffer lasts seven of these decay times.
    decay *= static_cast<float>(1.0 + 0.05 * rng_.gauss());
    out.assign(framesFor(decay * 7.0), 0.0f);
    // Softer strokes sound darker: move the band down a little.
    addMetal(kit_.hatTune, 9500.0 * (0.8 + 0.2 * vel), decay, 6.0f, out);
    Biquad hiss(Biquad::Type::HighPass, kit_.hatCutoff + 1500, 0.7);
    const double fall = decayPerSample(decay * 0.8);
    double env = 1;
    for (auto& s : out) {
        // Velocity and level scale the summed metal layer and hiss together.
        s = vel * level * (s + 0.45f * hiss.process(rng_.bipolar()) * static_cast<float>(env));
        env *= fall;
    }
}

void DrumSynth::ride(bool bell, float vel, std::vector<float>& out) {
    const float decay = kit_.rideDecay * (bell ? 1.3f : 1.0f);
    out.assign(framesFor(std::min(decay * 5.5f, 4.0f)), 0.0f);
    // The bell rings its low modes; the bow of the cymbal is mostly shimmer.
    std::vector<Partial> partials = ridePartials_;
    for (std::size_t i = 0; i < partials.size(); ++i)
        if (bell && partials[i].hz < kit_.cymbalHz * 6) partials[i].amp *= 6.0f;
    addPartials(partials, bell ? 0.07f : 0.06f, bell ? 0.5f : 0.65f, out);
    addMetal(kit_.hatTune * 1.6, 7000.0, decay * 0.5f, 1.6f, out);
    Biquad shimmer(Biquad::Type::HighPass, 5000, 0.7), body(Biquad::Type::HighPass, 300, 0.7);
    const double fall = decayPerSample(decay * 0.45), pingFall = decayPerSample(0.003);
    double env = 1, ping = 1;
    for (auto& s : out) {
        const float noise = shimmer.process(rng_.bipolar());
        // The 300 Hz high-pass runs over partials, metal and noise together. The 3 ms ping adds a
        // burst of shimmer at the stroke.
        s = vel * body.process(s + noise * static_cast<float>(0.12 * env + 0.9 * ping));
        env *= fall;
        ping *= pingFall;
    }
}

void DrumSynth::crash(float vel, std::vector<float>& out) {
    // The crash uses a fixed 1.1 s decay, independent of the kit, and its buffer lasts 3.96 s.
    const float decay = 1.1f;
    out.assign(framesFor(decay * 3.6f), 0.0f);
    addPartials(crashPartials_, 0.04f, 0.3f, out);
    addMetal(kit_.hatTune * 1.3, 6000.0, decay * 0.6f, 2.0f, out);
    Biquad wash(Biquad::Type::HighPass, 2500, 0.7), top(Biquad::Type::LowPass, 13000, 0.7);
    Biquad body(Biquad::Type::HighPass, 250, 0.7);
    const double fall = decayPerSample(decay), swellFall = decayPerSample(0.03);
    double env = 1, swell = 1;
    for (auto& s : out) {
        // The wash noise is limited to the 2500–13000 Hz band, with a 30 ms swell on top of the
        // slow envelope.
        const float noise = top.process(wash.process(rng_.bipolar()));
        s = vel * body.process(s + noise * static_cast<float>(0.5 * env + 0.6 * swell));
        env *= fall;
        swell *= swellFall;
    }
}

void DrumSynth::shaker(float vel, std::vector<float>& out) {
    out.resize(framesFor(0.25));
    Biquad grains(Biquad::Type::BandPass, 5500 * (1.0 + 0.03 * rng_.gauss()), 1.1);
    Biquad low(Biquad::Type::HighPass, 2800, 0.7);
    // The rise time drifts by 10 % per stroke.
    const double rise = 0.014 * (1.0 + 0.1 * rng_.gauss()), fall = 0.045;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // The quadratic rise reaches 1 exactly at rise, where the exponential fall also starts at
        // 1, so the envelope has no jump.
        const double env = t < rise ? (t / rise) * (t / rise) : std::exp(-(t - rise) / fall);
        out[i] = vel * 2.5f * low.process(grains.process(rng_.bipolar())) * static_cast<float>(env);
    }
}

void DrumSynth::cowbell(float vel, std::vector<float>& out) {
    out.resize(framesFor(0.6));
    // Both squares use fixed pitches and arguments, and the cowbell never draws from rng_. Its
    // hits vary only with velocity, and rendering it leaves the noise sequence untouched.
    Square a(562.0, 0.0), b(845.0, 0.25);
    Biquad band(Biquad::Type::BandPass, 1000, 0.9), top(Biquad::Type::LowPass, 5000, 0.7);
    const double knock = decayPerSample(0.01), ring = decayPerSample(0.09);
    // The 10 ms knock and 90 ms ring start at 0.65 and 0.35, so the envelope opens at 1.
    double e1 = 0.65, e2 = 0.35;
    for (auto& s : out) {
        s = vel * 1.6f * top.process(band.process(0.5f * (a.next() + b.next()))) * static_cast<float>(e1 + e2);
        e1 *= knock;
        e2 *= ring;
    }
}

}  // namespace vantrel::loops
