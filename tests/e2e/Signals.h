#pragma once
// Measurements on recorded audio: level, silence, envelope, loop period, likeness to a file.
#include <string>
#include <vector>

namespace e2e {

/// Root mean square of the samples.
double rms(const std::vector<float>& samples);
/// Index of the first frame after which every sample stays below the threshold; size() if never.
size_t silentFrom(const std::vector<float>& samples, float threshold);
/// RMS per window of `window` frames.
std::vector<double> envelope(const std::vector<float>& samples, size_t window);
/// The lag (in envelope windows, between minLag and maxLag) at which the envelope best matches itself.
size_t bestPeriod(const std::vector<double>& env, size_t minLag, size_t maxLag);
/// Best normalised correlation of two envelopes over all alignments of b within a.
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b);
/// Sign changes per sample, counted only inside windows louder than `threshold` RMS: a measure
/// of pitch and brightness that does not depend on how many hits fall into a second.
double activeZeroCrossingRate(const std::vector<float>& samples, size_t window, double threshold);
/// Left channel of a WAV file resampled (linearly) to `rate`.
std::vector<float> readLeft(const std::string& path, double rate);

}  // namespace e2e
