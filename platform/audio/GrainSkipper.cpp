#include "GrainSkipper.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {
constexpr std::uint32_t kScratchFrames = 2048;
}

GrainSkipper::GrainSkipper()
    : tailLeft_(kFadeFrames),
      tailRight_(kFadeFrames),
      scratchLeft_(kScratchFrames),
      scratchRight_(kScratchFrames),
      fadeIn_(kFadeFrames) {
  // Equal-power curves: the joined grains are unrelated audio, so their powers add.
  for (std::uint32_t k = 0; k < kFadeFrames; ++k) {
    fadeIn_[k] = static_cast<float>(std::sin(M_PI / 2 * (k + 0.5) / kFadeFrames));
  }
}

void GrainSkipper::reset() noexcept {
  grainPos_ = 0;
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

void GrainSkipper::read(AudioNode& source, float* const* out, std::uint32_t frames, double factor) noexcept {
  std::uint32_t done = 0;
  while (done < frames) {
    if (grainPos_ == kGrainFrames) {
      // End of a grain: keep what follows it for the crossfade, then jump to the next grain.
      grainPos_ = 0;
      haveTail_ = false;
      if (factor_ >= kMinimumFactor) {
        float* tail[2] = {tailLeft_.data(), tailRight_.data()};
        source.render(tail, kFadeFrames);
        haveTail_ = true;
        const double gap = factor_ * kGrainFrames - kGrainFrames - kFadeFrames + carry_;
        const auto whole = static_cast<std::int64_t>(std::floor(gap));
        carry_ = gap - static_cast<double>(whole);
        skip(source, whole);
      } else {
        carry_ = 0.0;
      }
    }
    if (grainPos_ == 0) factor_ = factor;
    const std::uint32_t n = std::min(frames - done, kGrainFrames - grainPos_);
    float* block[2] = {out[0] + done, out[1] + done};
    source.render(block, n);
    if (haveTail_ && grainPos_ < kFadeFrames) {
      const std::uint32_t end = std::min(n, kFadeFrames - grainPos_);
      for (std::uint32_t i = 0; i < end; ++i) {
        const std::uint32_t k = grainPos_ + i;
        const float in = fadeIn_[k];
        const float out = fadeIn_[kFadeFrames - 1 - k];
        block[0][i] = block[0][i] * in + tailLeft_[k] * out;
        block[1][i] = block[1][i] * in + tailRight_[k] * out;
      }
    }
    grainPos_ += n;
    done += n;
  }
}

}  // namespace audio
