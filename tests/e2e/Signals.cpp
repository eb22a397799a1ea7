/*
 * Measurements on recorded audio, built on rms and on correlationAt, the Pearson correlation of
 * two equal-length stretches. envelope turns samples into per-window RMS, bestPeriod correlates an
 * envelope with itself at each lag, and bestCorrelation slides one envelope along another.
 * readLeft loads a file through libsndfile and resamples its first channel linearly.
 */
#include "Signals.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace e2e {

double rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float s : samples) sum += double(s) * s;
  return std::sqrt(sum / samples.size());
}

// Walks back from the end: {0.5, 0, 0} at 0.1 gives 1, and an all-quiet vector gives 0.
size_t silentFrom(const std::vector<float>& samples, float threshold) {
  size_t last = samples.size();
  while (last > 0 && std::fabs(samples[last - 1]) < threshold) --last;
  return last;
}

// A trailing partial window is dropped: 1000 samples in windows of 480 give two values.
std::vector<double> envelope(const std::vector<float>& samples, size_t window) {
  std::vector<double> env;
  for (size_t at = 0; at + window <= samples.size(); at += window)
    env.push_back(rms({samples.begin() + at, samples.begin() + at + window}));
  return env;
}

namespace {

double correlationAt(const std::vector<double>& a, const std::vector<double>& b, size_t offset, size_t length) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < length; ++i) ma += a[offset + i], mb += b[i];
  ma /= length, mb /= length;
  double num = 0, da = 0, db = 0;
  for (size_t i = 0; i < length; ++i) {
    const double x = a[offset + i] - ma, y = b[i] - mb;
    num += x * y, da += x * x, db += y * y;
  }
  // A flat stretch has no variance and scores 0 rather than dividing by zero.
  return da > 0 && db > 0 ? num / std::sqrt(da * db) : 0;
}

}  // namespace

size_t bestPeriod(const std::vector<double>& env, size_t minLag, size_t maxLag) {
  size_t best = minLag;
  // -2 lies below any correlation, so the first lag tried replaces it; ties keep the shorter lag.
  double bestScore = -2;
  for (size_t lag = minLag; lag <= maxLag && lag < env.size(); ++lag) {
    const size_t length = env.size() - lag;
    std::vector<double> shifted(env.begin() + lag, env.end());
    const double score = correlationAt(env, shifted, 0, length);
    if (score > bestScore) bestScore = score, best = lag;
  }
  return best;
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
  if (b.empty() || a.size() < b.size()) return 0;
  double best = -1;
  for (size_t offset = 0; offset + b.size() <= a.size(); ++offset)
    best = std::max(best, correlationAt(a, b, offset, b.size()));
  return best;
}

double activeZeroCrossingRate(const std::vector<float>& samples, size_t window, double threshold) {
  size_t crossings = 0, counted = 0;
  for (size_t at = 0; at + window <= samples.size(); at += window) {
    const std::vector<float> part(samples.begin() + at, samples.begin() + at + window);
    if (rms(part) < threshold) continue;
    for (size_t i = 1; i < part.size(); ++i) crossings += (part[i - 1] < 0) != (part[i] < 0);
    // Each loud window adds window-1 sample pairs, so sign changes across window borders are not
    // counted.
    counted += part.size() - 1;
  }
  return counted ? double(crossings) / counted : 0;
}

std::vector<float> readLeft(const std::string& path, double rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<float> interleaved(size_t(info.frames) * info.channels);
  sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  // Source frames per output frame: 44100 to 48000 gives 0.91875.
  const double step = double(info.samplerate) / rate;
  std::vector<float> out;
  // Keeping at + 1 below the frame count keeps i + 1 in range for the interpolation.
  for (double at = 0; at + 1 < info.frames; at += step) {
    const auto i = size_t(at);
    const double frac = at - i;
    out.push_back(float(interleaved[i * info.channels] * (1 - frac) + interleaved[(i + 1) * info.channels] * frac));
  }
  return out;
}

}  // namespace e2e
