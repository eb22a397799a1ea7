#include "MasterBus.h"

#include <algorithm>
#include <cmath>

#include "Dsp.h"

namespace vantrel::loops {

namespace {

/// Runs a low-pass over the loop twice around, keeping the second lap, so the filter's state at
/// the seam is what it would be in endless playback.
void lowPassCircular(std::vector<float>& x, double hz) {
    Biquad f(Biquad::Type::LowPass, hz, 0.6);
    for (float s : x) f.process(s);
    for (auto& s : x) s = f.process(s);
}

/// Gain curve of a look-ahead limiter on a circular signal, never above the gain each sample
/// needs to stay under the ceiling: the minimum of the needed gain over the look-ahead, a slow
/// release, then a moving average over the same span so the gain glides into every peak.
std::vector<float> limiterGain(const StereoBuffer& loop, float ceiling) {
    const std::size_t n = loop.left.size();
    const std::size_t ahead = std::min<std::size_t>(static_cast<std::size_t>(0.0015 * kSampleRate), n);
    std::vector<float> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float peak = std::max(std::fabs(loop.left[i]), std::fabs(loop.right[i]));
        need[i] = peak > ceiling ? ceiling / peak : 1.0f;
    }
    std::vector<float> held(n);
    for (std::size_t i = 0; i < n; ++i) {
        float g = 1.0f;
        for (std::size_t k = 0; k < ahead; ++k) g = std::min(g, need[(i + k) % n]);
        held[i] = g;
    }
    const float release = static_cast<float>(1.0 - decayPerSample(0.08));
    float g = 1.0f;
    std::vector<float> released(n);
    for (int lap = 0; lap < 2; ++lap)
        for (std::size_t i = 0; i < n; ++i) {
            g = held[i] < g ? held[i] : g + (held[i] - g) * release;
            released[i] = std::min(g, held[i]);
        }
    std::vector<float> gain(n);
    double sum = 0;
    for (std::size_t k = 1; k <= ahead; ++k) sum += released[(n - k) % n];
    for (std::size_t i = 0; i < n; ++i) {
        sum += released[i] - released[(i + n - ahead) % n];
        gain[i] = static_cast<float>(sum / static_cast<double>(ahead));
    }
    return gain;
}

}  // namespace

void master(StereoBuffer& loop, const MasterSettings& settings) {
    const std::size_t n = loop.left.size();
    if (n == 0) return;
    lowPassCircular(loop.left, settings.toneHz);
    lowPassCircular(loop.right, settings.toneHz);

    double energy = 0;
    float peak = 0;
    for (std::size_t i = 0; i < n; ++i) {
        energy += double(loop.left[i]) * loop.left[i] + double(loop.right[i]) * loop.right[i];
        peak = std::max({peak, std::fabs(loop.left[i]), std::fabs(loop.right[i])});
    }
    const double rms = std::sqrt(energy / (2.0 * static_cast<double>(n)));
    if (rms <= 0 || peak <= 0) return;
    const float gain = static_cast<float>(
        std::min(settings.targetRms / rms, double(settings.ceiling) * settings.maxReduction / peak));
    for (std::size_t i = 0; i < n; ++i) {
        loop.left[i] *= gain;
        loop.right[i] *= gain;
    }

    const std::vector<float> limit = limiterGain(loop, settings.ceiling);
    for (std::size_t i = 0; i < n; ++i) {
        loop.left[i] = std::clamp(loop.left[i] * limit[i], -settings.ceiling, settings.ceiling);
        loop.right[i] = std::clamp(loop.right[i] * limit[i], -settings.ceiling, settings.ceiling);
    }
}

}  // namespace vantrel::loops
