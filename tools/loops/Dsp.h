#pragma once
// Small signal-processing building blocks shared by the drum voices and the mix bus.
// Everything here is deterministic: the same inputs give the same samples on every run.

#include <cmath>
#include <cstdint>

namespace vantrel::loops {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

/// Deterministic pseudo-random source (xorshift64*); the standard distributions are avoided
/// because their output is left to each library.
class Rng {
public:
    /// Seeds the generator; any seed, zero included, gives a usable sequence.
    explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull ^ 0xD1B54A32D192ED03ull) {
        if (state_ == 0) state_ = 1;
        for (int i = 0; i < 4; ++i) next();
    }
    /// Next raw 64-bit value.
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    /// Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    /// Uniform in [-1, 1).
    float bipolar() { return static_cast<float>(uniform() * 2.0 - 1.0); }
    /// Roughly normal with mean 0 and deviation 1 (sum of three uniforms).
    double gauss() { return (uniform() + uniform() + uniform() - 1.5) * 2.0; }

private:
    std::uint64_t state_;
};

/// Second-order filter (RBJ cookbook coefficients, transposed direct form II).
class Biquad {
public:
    enum class Type { LowPass, HighPass, BandPass };
    /// Designs the filter for a corner or centre frequency in Hz and a quality factor.
    Biquad(Type type, double hz, double q) {
        const double w = 2.0 * kPi * std::fmin(hz, kSampleRate * 0.45) / kSampleRate;
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        double b0 = 0, b1 = 0, b2 = 0;
        switch (type) {
            case Type::LowPass: b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2; break;
            case Type::HighPass: b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2; break;
            case Type::BandPass: b0 = alpha; b1 = 0; b2 = -alpha; break;
        }
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0;
        a1_ = -2.0 * cw / a0; a2_ = (1.0 - alpha) / a0;
    }
    /// Filters one sample.
    float process(float x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return static_cast<float>(y);
    }

private:
    double b0_, b1_, b2_, a1_, a2_;
    double z1_ = 0, z2_ = 0;
};

/// Sine oscillator by complex rotation: one multiply per sample, no library call.
class Resonator {
public:
    /// Starts at zero phase at the given frequency in Hz.
    explicit Resonator(double hz) : c_(std::cos(2 * kPi * hz / kSampleRate)), s_(std::sin(2 * kPi * hz / kSampleRate)) {}
    /// Next sample of the sine.
    float next() {
        const double re = re_ * c_ - im_ * s_;
        im_ = re_ * s_ + im_ * c_;
        re_ = re;
        return static_cast<float>(im_);
    }

private:
    double c_, s_;
    double re_ = 1.0, im_ = 0.0;
};

/// Square wave of a fixed frequency (used for the metallic cymbal clusters).
class Square {
public:
    /// Starts at a given phase (0..1) at the given frequency in Hz.
    Square(double hz, double phase) : inc_(hz / kSampleRate), phase_(phase) {}
    /// Next sample, +1 or -1.
    float next() {
        phase_ += inc_;
        if (phase_ >= 1.0) phase_ -= 1.0;
        return phase_ < 0.5 ? 1.0f : -1.0f;
    }

private:
    double inc_, phase_;
};

/// Decay constant per sample for an exponential that falls by 1/e over `seconds`.
inline double decayPerSample(double seconds) { return std::exp(-1.0 / (seconds * kSampleRate)); }

}  // namespace vantrel::loops
