#include "AttackFinder.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
// Energy is measured in hops of 1 ms or so; a hop is an attack when it and the next are 8 dB
// louder than the 10 ms before, and it is no quieter than 40 dB below the loop's loudest hop.
constexpr double kHopSeconds = 0.00125;
constexpr double kRise = 6.3;       // power ratio, 8 dB
constexpr double kFloor = 1e-4;     // power ratio, -40 dB
constexpr double kHistorySeconds = 0.010;
// Hits closer than this to the previous one are taken as part of it.
constexpr double kMinimumSpacingSeconds = 0.030;
}  // namespace

std::vector<Attack> AttackFinder::find(const SampleVector& left, const SampleVector& right, double sampleRate) {
  std::vector<Attack> attacks;
  const auto frames = static_cast<std::int64_t>(left.size());
  const auto hop = std::max<std::int64_t>(1, std::llround(kHopSeconds * sampleRate));
  const std::int64_t hops = frames / hop;
  const auto history = std::max<std::int64_t>(1, std::llround(kHistorySeconds * sampleRate / static_cast<double>(hop)));
  if (hops < 4 * history) return attacks;
  const auto sample = [&](std::int64_t i) {
    i = ((i % frames) + frames) % frames;
    return 0.5f * (left[static_cast<std::size_t>(i)] + right[static_cast<std::size_t>(i)]);
  };
  std::vector<double> power(static_cast<std::size_t>(hops));
  const float* l = left.data();
  const float* r = right.data();
  for (std::int64_t h = 0; h < hops; ++h) {
    float sum = 0;
    for (std::int64_t i = h * hop; i < (h + 1) * hop; ++i) {
      const float m = 0.5f * (l[i] + r[i]);
      sum += m * m;
    }
    power[static_cast<std::size_t>(h)] = static_cast<double>(sum) / static_cast<double>(hop);
  }
  const double loudest = *std::max_element(power.begin(), power.end());
  if (loudest <= 0) return attacks;
  const auto spacing = static_cast<std::int64_t>(kMinimumSpacingSeconds * sampleRate);
  const auto at = [&](std::int64_t h) { return power[static_cast<std::size_t>(((h % hops) + hops) % hops)]; };
  for (std::int64_t h = 0; h < hops; ++h) {
    // This hop and the next against the 10 ms before the hop just before (left out, so a hit that
    // starts late in it is still found here). Means over several hops keep the dips of a low
    // tone between its peaks from passing for silence.
    double earlier = 0;
    for (std::int64_t k = 2; k <= history + 1; ++k) earlier += at(h - k);
    earlier /= static_cast<double>(history);
    const double now = 0.5 * (at(h) + at(h + 1));
    if (at(h) < kFloor * loudest || now < kRise * earlier) continue;
    // The hit starts at the first frame of this hop or the two before whose magnitude passes a
    // tenth of the hop's peak.
    float peak = 0;
    for (std::int64_t i = h * hop; i < (h + 1) * hop; ++i) peak = std::max(peak, std::fabs(sample(i)));
    std::int64_t start = (h - 2) * hop;
    while (start < (h + 1) * hop && std::fabs(sample(start)) < 0.1f * peak) ++start;
    if (!attacks.empty() && start - attacks.back().frame < spacing) continue;
    Attack attack;
    attack.frame = start;
    // Levels of the 20 ms before and the 10 ms after.
    const auto rms = [&](std::int64_t from, std::int64_t count) {
      double sum = 0;
      for (std::int64_t i = from; i < from + count; ++i) sum += double(sample(i)) * sample(i);
      return std::sqrt(sum / static_cast<double>(count));
    };
    const auto tenMs = static_cast<std::int64_t>(0.010 * sampleRate);
    const double after = rms(start, tenMs);
    attack.before = after > 0 ? static_cast<float>(std::min(1.0, rms(start - 2 * tenMs, 2 * tenMs) / after)) : 1.0f;
    attacks.push_back(attack);
  }
  // The loop wraps: a hit just before the end and one just after the start are the same hit.
  if (attacks.size() > 1 && attacks.front().frame + frames - attacks.back().frame < spacing) attacks.pop_back();
  // A hit found a little before the first frame belongs at the end.
  for (Attack& attack : attacks) attack.frame = ((attack.frame % frames) + frames) % frames;
  std::sort(attacks.begin(), attacks.end(), [](const Attack& a, const Attack& b) { return a.frame < b.frame; });
  return attacks;
}

}  // namespace audio
