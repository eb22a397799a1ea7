#include "GrainSkipper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

namespace {
constexpr std::uint32_t kScratchFrames = 2048;
constexpr std::uint32_t kAheadFrames = 2 * GrainSkipper::kSearchFrames + GrainSkipper::kFadeFrames;
// Joins whose audio correlates at least this well are faded with curves that sum to one (the two
// sides add in phase); less alike audio adds in power, so its curves keep the power at one.
constexpr double kAlike = 0.5;
}  // namespace

GrainSkipper::GrainSkipper()
    : tailLeft_(kFadeFrames),
      tailRight_(kFadeFrames),
      scratchLeft_(kScratchFrames),
      scratchRight_(kScratchFrames),
      aheadLeft_(kAheadFrames),
      aheadRight_(kAheadFrames),
      powerIn_(kFadeFrames),
      gainIn_(kFadeFrames) {
  for (std::uint32_t k = 0; k < kFadeFrames; ++k) {
    const double x = (k + 0.5) / kFadeFrames;
    powerIn_[k] = static_cast<float>(std::sin(M_PI / 2 * x));
    gainIn_[k] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * x));
  }
}

void GrainSkipper::reset() noexcept {
  grainPos_ = 0;
  aheadPos_ = aheadEnd_ = 0;
  haveTail_ = false;
  factor_ = 1.0;
  carry_ = 0.0;
}

void GrainSkipper::skip(AudioNode& source, std::int64_t frames) noexcept {
  float* scratch[2] = {scratchLeft_.data(), scratchRight_.data()};
  while (frames > 0) {
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(frames, kScratchFrames));
    source.render(scratch, n);
    frames -= n;
  }
}

// The start among the first `candidates` frames read ahead whose next kFadeFrames best match the
// tail: normalised correlation of the two channels' sum, over every second frame.
std::uint32_t GrainSkipper::bestMatch(std::uint32_t candidates, bool* alike) const noexcept {
  float tail[kFadeFrames / 2];
  float ahead[kAheadFrames];
  double tailPower = 0;
  for (std::uint32_t i = 0; i < kFadeFrames / 2; ++i) {
    tail[i] = tailLeft_[2 * i] + tailRight_[2 * i];
    tailPower += double(tail[i]) * tail[i];
  }
  const std::uint32_t span = candidates - 1 + kFadeFrames;
  for (std::uint32_t i = 0; i < span; ++i) ahead[i] = aheadLeft_[i] + aheadRight_[i];
  // Power of the compared frames for even and for odd starts, slid two frames at a time.
  double power[2] = {0, 0};
  for (std::uint32_t i = 0; i < kFadeFrames; i += 2) {
    power[0] += double(ahead[i]) * ahead[i];
    power[1] += double(ahead[i + 1]) * ahead[i + 1];
  }
  std::uint32_t best = candidates / 2;
  double bestScore = -2;
  for (std::uint32_t k = 0; k < candidates; ++k) {
    double& p = power[k % 2];
    if (k >= 2) p = std::max(0.0, p - double(ahead[k - 2]) * ahead[k - 2] + double(ahead[k - 2 + kFadeFrames]) * ahead[k - 2 + kFadeFrames]);
    float dot = 0;
    for (std::uint32_t i = 0; i < kFadeFrames / 2; ++i) dot += tail[i] * ahead[k + 2 * i];
    const double norm = std::sqrt(tailPower * p);
    const double score = norm > 1e-12 ? dot / norm : 0.0;
    if (score > bestScore) {
      bestScore = score;
      best = k;
    }
  }
  *alike = bestScore >= kAlike;
  return best;
}

void GrainSkipper::join(AudioNode& source) noexcept {
  // Keep what follows the grain for the crossfade, then skip to the search window around the next
  // grain's nominal place and read the window ahead.
  float* tail[2] = {tailLeft_.data(), tailRight_.data()};
  take(source, tail, kFadeFrames);
  haveTail_ = true;
  const double gap = factor_ * kGrainFrames - kGrainFrames - kFadeFrames + carry_;
  const auto whole = static_cast<std::int64_t>(std::floor(gap));
  carry_ = gap - static_cast<double>(whole);
  // The window reaches kSearchFrames past the nominal place, and as far before it as the gap allows.
  const auto before = static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole, 0, kSearchFrames));
  skip(source, whole - before);
  float* ahead[2] = {aheadLeft_.data(), aheadRight_.data()};
  const std::uint32_t window = before + kSearchFrames + kFadeFrames;
  source.render(ahead, window);
  const std::uint32_t start = bestMatch(before + kSearchFrames + 1, &alike_);
  // A grain that starts later than its nominal place is made up for by the next gap.
  carry_ -= static_cast<double>(start) - static_cast<double>(before);
  aheadPos_ = start;
  aheadEnd_ = window;
}

// Frames read ahead first, then the source.
void GrainSkipper::take(AudioNode& source, float* const* out, std::uint32_t frames) noexcept {
  const std::uint32_t fromAhead = std::min(frames, aheadEnd_ - aheadPos_);
  if (fromAhead > 0) {
    std::memcpy(out[0], aheadLeft_.data() + aheadPos_, fromAhead * sizeof(float));
    std::memcpy(out[1], aheadRight_.data() + aheadPos_, fromAhead * sizeof(float));
    aheadPos_ += fromAhead;
  }
  if (fromAhead < frames) {
    float* rest[2] = {out[0] + fromAhead, out[1] + fromAhead};
    source.render(rest, frames - fromAhead);
  }
}

void GrainSkipper::read(AudioNode& source, float* const* out, std::uint32_t frames, double factor) noexcept {
  std::uint32_t done = 0;
  while (done < frames) {
    if (grainPos_ == kGrainFrames) {
      grainPos_ = 0;
      haveTail_ = false;
      if (factor_ >= kMinimumFactor) {
        join(source);
      } else {
        carry_ = 0.0;
      }
    }
    if (grainPos_ == 0) factor_ = factor;
    const std::uint32_t n = std::min(frames - done, kGrainFrames - grainPos_);
    float* block[2] = {out[0] + done, out[1] + done};
    take(source, block, n);
    if (haveTail_ && grainPos_ < kFadeFrames) {
      const std::vector<float>& curve = alike_ ? gainIn_ : powerIn_;
      const std::uint32_t end = std::min(n, kFadeFrames - grainPos_);
      for (std::uint32_t i = 0; i < end; ++i) {
        const std::uint32_t k = grainPos_ + i;
        const float in = curve[k];
        const float fadeOut = curve[kFadeFrames - 1 - k];
        block[0][i] = block[0][i] * in + tailLeft_[k] * fadeOut;
        block[1][i] = block[1][i] * in + tailRight_[k] * fadeOut;
      }
    }
    grainPos_ += n;
    done += n;
  }
}

}  // namespace audio
