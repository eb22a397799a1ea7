/*
 * Synthesises each drum hit sample by sample from sine phases, resonators, filtered noise and
 * multiplied-down envelopes, then trims it and fades its edges. The constructor fixes two sets of
 * 60 cymbal partials from the kit alone. render clamps velocity, lets one voice method size and
 * fill the buffer, then cuts it to maxFrames and shapes its edges. Every voice except cowbell
 * draws jitter or noise from the shared rng_. A hit's exact samples therefore depend on all hits
 * rendered before it by the same synthesiser.
 */
#include "DrumSynth.h"

#include <algorithm>
#include <cmath>

namespace vantrel::loops {

namespace {

/// Shapes the first and last frames of a hit so it neither starts nor stops with a step.
void shapeEdges(std::vector<float>& out, std::size_t attackFrames, std::size_t releaseFrames) {
    // A raised-cosine ramp is applied at each end. Using i + 0.5 keeps the first gain above zero
    // and the last below one. For example, 2 attack frames get gains 0.146 and 0.854. Zero frames
    // or an empty buffer skip the loops, so nothing is ever divided by zero. On a buffer shorter
    // than both ramps, the two fades overlap and both apply.
    const std::size_t n = out.size();
    attackFrames = std::min(attackFrames, n);
    for (std::size_t i = 0; i < attackFrames; ++i)
        out[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / attackFrames));
    releaseFrames = std::min(releaseFrames, n);
    for (std::size_t i = 0; i < releaseFrames; ++i)
        out[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / releaseFrames));
}

}  // namespace

DrumSynth::DrumSynth(const Kit& kit, std::uint64_t seed) : kit_(kit), rng_(seed) {
    // A cymbal's modes are fixed by its metal: choose them once per kit, spread on a log scale,
    // higher modes dying sooner.
    Rng modes(static_cast<std::uint64_t>(kit.cymbalHz * 1000.0f) + 17);
    const double span = std::log(30.0);
    for (int i = 0; i < 60; ++i) {
        const double ratio = std::exp(modes.uniform() * span);
        // height is the draw itself. A draw of 0.5 gives ratio √30 ≈ 5.48, an amplitude of 0.5
        // times a 0.3–1 scatter, and life 1.2 − 0.3 = 0.9. Low modes keep at least 0.15 of the
        // level.
        const double height = std::log(ratio) / span;  // 0 at the base pitch, 1 at the top
        const float amp = static_cast<float>((0.3 + 0.7 * modes.uniform()) * std::max(0.15, height));
        const float life = static_cast<float>(1.2 - 0.6 * height);
        ridePartials_.push_back({kit.cymbalHz * ratio, amp, kit.rideDecay * life});
        // Crash modes share the ride's amplitudes but sit 1.13 times higher and use a fixed 0.9 s
        // scale instead of rideDecay.
        crashPartials_.push_back({kit.cymbalHz * 1.13 * ratio, amp, 0.9f * life});
    }
}

void DrumSynth::render(Voice voice, float velocity, std::size_t maxFrames, std::vector<float>& out) {
    // Clearing first means every voice starts from an empty buffer, whether it resizes or assigns.
    out.clear();
    const float v = std::clamp(velocity, 0.02f, 1.0f);
    switch (voice) {
        case Voice::Kick: kick(v, out); break;
        case Voice::Snare: snare(v, out); break;
        case Voice::Rim: rim(v, out); break;
        case Voice::Clap: clap(v, out); break;
        case Voice::ClosedHat: hat(kit_.hatClosedDecay, v, 1.0f, out); break;
        case Voice::OpenHat: hat(kit_.hatOpenDecay, v, 0.9f, out); break;
        case Voice::PedalHat: hat(kit_.hatClosedDecay * 0.6f, v, 0.7f, out); break;
        case Voice::Ride: ride(false, v, out); break;
        case Voice::RideBell: ride(true, v, out); break;
        case Voice::Crash: crash(v, out); break;
        case Voice::HighTom: tom(kit_.tomHz * 1.78, kit_.tomDecay * 0.8f, v, out); break;
        case Voice::MidTom: tom(kit_.tomHz * 1.35, kit_.tomDecay * 0.9f, v, out); break;
        case Voice::FloorTom: tom(kit_.tomHz, kit_.tomDecay * 1.15f, v, out); break;
        case Voice::Shaker: shaker(v, out); break;
        case Voice::Cowbell: cowbell(v, out); break;
        case Voice::HighConga: conga(kit_.tomHz * 3.4, 0.16f, v, out); break;
        case Voice::LowConga: conga(kit_.tomHz * 2.4, 0.22f, v, out); break;
    }
    // A truncated hit gets a 6 ms release instead of 2 ms. The shaker gets a 4 ms attack, since
    // its own envelope starts at zero. With maxFrames 0, the output stays empty.
    const bool cut = out.size() > maxFrames;
    if (cut) out.resize(maxFrames);
    shapeEdges(out, framesFor(voice == Voice::Shaker ? 0.004 : 0.0004), framesFor(cut ? 0.006 : 0.002));
}

void DrumSynth::kick(float vel, std::vector<float>& out) {
    // The length is seven decay times capped at 3 s. For example, a kickDecay of 0.5 asks for 3.5
    // s and gets 3.0.
    out.resize(framesFor(std::min(kit_.kickDecay * 7.0f, 3.0f)));
    // The start pitch drifts by 2 % per hit and drops with softer strokes. Velocity 1 keeps the
    // full pitch, while velocity 0.02 gives about 0.853 of it.
    const double startHz = kit_.kickStartHz * (1.0 + 0.02 * rng_.gauss()) * (0.85 + 0.15 * vel);
    const double drive = kit_.kickDrive;
    const double norm = 1.0 / std::tanh(drive);
    const double amp = decayPerSample(kit_.kickDecay), sweep = decayPerSample(kit_.kickSweep);
    const double clickDecay = decayPerSample(0.0012);
    Biquad clickTone(Biquad::Type::BandPass, 3200, 0.7);
    double phase = 0, env = 1, bend = 1, click = kit_.kickClick * vel;
    for (auto& s : out) {
        // bend shrinks every frame, so the pitch glides from startHz toward kickEndHz.
        const double hz = kit_.kickEndHz + (startHz - kit_.kickEndHz) * bend;
        phase += 2 * kPi * hz / kSampleRate;
        // Dividing by tanh(drive) maps a full-envelope peak of sin = 1 back to 1, whatever the
        // drive.
        const double body = std::tanh(drive * std::sin(phase) * env) * norm;
        // The click is band-passed noise near 3200 Hz scaled by kickClick and velocity. It dies
        // with a 1.2 ms time constant.
        s = static_cast<float>(vel * body) + static_cast<float>(click) * clickTone.process(rng_.bipolar()) * 2.5f;
        env *= amp;
        bend *= sweep;
        click *= clickDecay;
    }
}

void DrumSynth::snare(float vel, std::vector<float>& out) {
    // Length is 6.5 times the longer of the two decays.
    out.resize(framesFor(std::max(kit_.snareNoiseDecay, kit_.snareToneDecay) * 6.5));
    const double hz = kit_.snareHz * (1.0 + 0.01 * rng_.gauss());
    Resonator shell1(hz), shell2(hz * 1.62);
    // Soft strokes excite fewer high wires.
    Biquad wiresLow(Biquad::Type::HighPass, 1400, 0.7);
    // The wires' upper cutoff scales with 0.45 + 0.55 × velocity. That is the full snareNoiseTop
    // at velocity 1 and about 0.46 of it at 0.02.
    Biquad wiresTop(Biquad::Type::LowPass, kit_.snareNoiseTop * (0.45 + 0.55 * vel), 0.7);
    const double toneDecay = decayPerSample(kit_.snareToneDecay), noiseDecay = decayPerSample(kit_.snareNoiseDecay);
    const double snapDecay = decayPerSample(0.004);
    double toneEnv = 1, noiseEnv = 1, snap = 1;
    // More shell tone means less wire. A snareTone of 1 leaves the wires at 0.6.
    const float tone = kit_.snareTone, wires = 1.0f - 0.4f * kit_.snareTone;
    for (auto& s : out) {
        const float t = (0.65f * shell1.next() + 0.35f * shell2.next()) * static_cast<float>(toneEnv);
        // snap starts at 1 beside noiseEnv, so the noise begins at double level and loses the
        // extra within a few milliseconds.
        const float n = wiresTop.process(wiresLow.process(rng_.bipolar())) * static_cast<float>(noiseEnv + snap);
        s = vel * (tone * t + wires * 1.6f * n);
        toneEnv *= toneDecay;
        noiseEnv *= noiseDecay;
        snap *= snapDecay;
    }
}

void DrumSynth::rim(float vel, std::vector<float>& out) {
    out.resize(framesFor(0.09));
    Resonator high(1750 * (1.0 + 0.01 * rng_.gauss())), low(520);
    Biquad crack(Biquad::Type::HighPass, 2500, 0.7);
    const double dHigh = decayPerSample(0.007), dLow = decayPerSample(0.014), dCrack = decayPerSample(0.0015);
    double eHigh = 1, eLow = 1, eCrack = 1;
    for (auto& s : out) {
        s = vel * static_cast<float>(0.7 * high.next() * eHigh + 0.5 * low.next() * eLow +
                                     0.8 * crack.process(rng_.bipolar()) * eCrack);
        eHigh *= dHigh;
        eLow *= dLow;
        eCrack *= dCrack;
    }
}

void DrumSynth::clap(float vel, std::vector<float>& out) {
    // Several hands a few milliseconds apart, then the room's short smear.
    double bursts[4];
    // Bursts fall at 0, 10.5, 21 and 31.5 ms, each after the first shifted by a gaussian of 1.5 ms
    // scale. The buffer lasts past the last burst by six tail constants, 0.72 s.
    for (int i = 0; i < 4; ++i) bursts[i] = i * 0.0105 + (i ? 0.0015 * rng_.gauss() : 0.0);
    const double tail = 0.12;
    out.resize(framesFor(bursts[3] + tail * 6.0));
    Biquad body(Biquad::Type::BandPass, 1150, 1.1);
    Biquad air(Biquad::Type::HighPass, 500, 0.7);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double env = 0;
        for (double b : bursts)
            if (t >= b) env = std::max(env, std::exp(-(t - b) / 0.0038));
        // The room tail starts only at the last burst, at 0.45 level with a 120 ms time constant.
        if (t >= bursts[3]) env += 0.45 * std::exp(-(t - bursts[3]) / tail);
        out[i] = vel * 3.2f * air.process(body.process(rng_.bipolar())) * static_cast<float>(env);
    }
}

void DrumSynth::tom(double hz, float decay, float vel, std::vector<float>& out) {
    out.resize(framesFor(decay * 6.5));
    hz *= 1.0 + 0.008 * rng_.gauss();
    Resonator mode2(hz * 1.59);
    Biquad stick(Biquad::Type::BandPass, hz * 4, 0.9);
    const double amp = decayPerSample(decay), amp2 = decayPerSample(decay * 0.45);
    const double bendDecay = decayPerSample(0.05), stickDecay = decayPerSample(0.006);
    double phase = 0, env = 1, env2 = 1, bend = 1, hit = 1;
    for (auto& s : out) {
        // The pitch starts 40 % high and bends down to hz with a 50 ms time constant.
        phase += 2 * kPi * hz * (1.0 + 0.4 * bend) / kSampleRate;
        const double body = std::sin(phase) * env + 0.22 * mode2.next() * env2;
        // Dividing by tanh(1.3) makes a body of 1 come out as 1 after the soft clip. The stick
        // noise band-passed at four times the pitch is added after the clip.
        s = vel * static_cast<float>(std::tanh(1.3 * body) / std::tanh(1.3) + 0.5 * stick.process(rng_.bipolar()) * hit);
        env *= amp;
        env2 *= amp2;
        bend *= bendDecay;
        hit *= stickDecay;
    }
}

void DrumSynth::conga(double hz, float decay, float vel, std::vector<float>& out) {
    out.resize(framesFor(decay * 6.5));
    hz *= 1.0 + 0.006 * rng_.gauss();
    Resonator overtone(hz * 1.52);
    Biquad slap(Biquad::Type::BandPass, 1900, 1.0);
    const double amp = decayPerSample(decay), bendDecay = decayPerSample(0.012), slapDecay = decayPerSample(0.006);
    double phase = 0, env = 1, bend = 1, hit = 1;
    for (auto& s : out) {
        // The conga bends only 12 % and faster than the tom.
        phase += 2 * kPi * hz * (1.0 + 0.12 * bend) / kSampleRate;
        s = vel * static_cast<float>((std::sin(phase) + 0.15 * overtone.next()) * env +
                                     0.9 * vel * slap.process(rng_.bipolar()) * hit);
        env *= amp;
        bend *= bendDecay;
        hit *= slapDecay;
    }
}

}  // namespace vantrel::loops
