#include "PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

namespace audio {
namespace {

constexpr std::int64_t kMaxPhases = 1024;
// Zero crossings of the sinc on each side, and the Kaiser window's shape: about 90 dB of
// rejection with a passband to 92% of the lower rate's Nyquist frequency.
constexpr double kZeroCrossings = 16;
constexpr double kBeta = 8.6;
constexpr double kRolloff = 0.92;
// Output frames per thread, below which a conversion stays on one thread.
constexpr std::int64_t kFramesPerThread = 96000;

double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

std::int64_t wholeRate(double rate) { return static_cast<std::int64_t>(std::llround(rate)); }

}  // namespace

bool PolyphaseResampler::supports(double inRate, double outRate) {
  const auto in = wholeRate(inRate), out = wholeRate(outRate);
  if (in <= 0 || out <= 0 || in != inRate || out != outRate) return false;
  return out / std::gcd(in, out) <= kMaxPhases;
}

PolyphaseResampler::PolyphaseResampler(double inRate, double outRate) {
  const auto in = wholeRate(inRate), out = wholeRate(outRate);
  const std::int64_t divisor = std::gcd(in, out);
  phases_ = out / divisor;
  step_ = in / divisor;
  // Cutoff in cycles per input frame.
  const double cutoff = 0.5 * kRolloff * std::min(1.0, static_cast<double>(out) / static_cast<double>(in));
  const double reach = kZeroCrossings / (2 * cutoff);
  half_ = static_cast<std::int64_t>(std::ceil(reach));
  const std::int64_t taps = 2 * half_;
  bank_.assign(static_cast<std::size_t>(phases_ * taps), 0.0f);
  const double norm = besselI0(kBeta);
  for (std::int64_t phase = 0; phase < phases_; ++phase) {
    // Tap m weighs input frame n - half + 1 + m for an output between frames n and n + 1.
    double sum = 0;
    std::vector<double> h(static_cast<std::size_t>(taps));
    for (std::int64_t m = 0; m < taps; ++m) {
      const double t = static_cast<double>(phase) / static_cast<double>(phases_) + static_cast<double>(half_ - 1 - m);
      const double x = 2 * cutoff * t;
      const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
      const double r = t / reach;
      const double window = std::fabs(r) >= 1 ? 0.0 : besselI0(kBeta * std::sqrt(1 - r * r)) / norm;
      h[m] = sinc * window;
      sum += h[m];
    }
    // Each phase passes a constant unchanged.
    for (std::int64_t m = 0; m < taps; ++m) bank_[phase * taps + m] = static_cast<float>(h[m] / sum);
  }
}

std::int64_t PolyphaseResampler::outputFrames(std::int64_t inFrames) const {
  return std::max<std::int64_t>(1, (inFrames * phases_ + step_ / 2) / step_);
}

void PolyphaseResampler::convertRange(const float* padded, std::int64_t from, std::int64_t to, float* out) const {
  const std::int64_t taps = 2 * half_;
  for (std::int64_t k = from; k < to; ++k) {
    const std::int64_t position = k * step_;
    const std::int64_t n = position / phases_;
    const float* h = &bank_[static_cast<std::size_t>((position % phases_) * taps)];
    const float* x = padded + n + 1;  // padded[half_ + n - half_ + 1]
    // Eight partial sums, so the compiler can use vector lanes without reordering one sum.
    float acc[8] = {};
    std::int64_t m = 0;
    for (; m + 8 <= taps; m += 8) {
      for (int i = 0; i < 8; ++i) acc[i] += h[m + i] * x[m + i];
    }
    for (; m < taps; ++m) acc[0] += h[m] * x[m];
    out[k] = ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
  }
}

SampleVector PolyphaseResampler::convertLoop(const float* in, std::int64_t inFrames) const {
  // The loop with `half_` frames of its own end before it and of its start after it.
  SampleVector padded(static_cast<std::size_t>(inFrames + 2 * half_ + 1));
  for (std::int64_t i = 0; i < half_; ++i) {
    padded[i] = in[((i - half_) % inFrames + inFrames) % inFrames];
  }
  std::copy(in, in + inFrames, padded.begin() + half_);
  for (std::int64_t i = half_ + inFrames; i < static_cast<std::int64_t>(padded.size()); ++i) {
    padded[i] = in[(i - half_) % inFrames];
  }
  const std::int64_t length = outputFrames(inFrames);
  SampleVector out(static_cast<std::size_t>(length));
  const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
  const std::int64_t chunks = std::clamp<std::int64_t>(length / kFramesPerThread, 1, cores);
  std::vector<std::thread> threads;
  for (std::int64_t p = 1; p < chunks; ++p) {
    threads.emplace_back([&, p] { convertRange(padded.data(), length * p / chunks, length * (p + 1) / chunks, out.data()); });
  }
  convertRange(padded.data(), 0, length / chunks, out.data());
  for (auto& thread : threads) thread.join();
  return out;
}

}  // namespace audio
