/*
 * Sums the non-null inputs into a stereo block, then ramps the output volume from the last block's
 * gain to the current target. prepare() must run before render() whenever there are two or more
 * inputs, because only prepare() sizes the scratch buffers.
 */
#include "Mixer.h"

#include <algorithm>
#include <cstring>

namespace audio {

std::shared_ptr<Mixer> Mixer::create(std::vector<std::shared_ptr<AudioNode>> inputs) {
  return std::make_shared<Mixer>(std::move(inputs));
}

// Null entries are dropped here, so neither prepare() nor render() checks for them.
Mixer::Mixer(std::vector<std::shared_ptr<AudioNode>> inputs) : inputs_([&] {
  std::vector<std::shared_ptr<AudioNode>> kept;
  for (auto& node : inputs) {
    if (node) kept.push_back(std::move(node));
  }
  return kept;
}()) {}

void Mixer::prepare(const RenderContext& context) {
  for (const auto& node : inputs_) node->prepare(context);
  // Sized once: a live mixer may be prepared again while the audio thread renders it.
  if (inputs_.size() > 1 && scratchLeft_.empty()) {
    scratchLeft_.assign(kChunkFrames, 0.0f);
    scratchRight_.assign(kChunkFrames, 0.0f);
  }
}

void Mixer::render(float* const* out, std::uint32_t frames) noexcept {
  std::memset(out[0], 0, frames * sizeof(float));
  std::memset(out[1], 0, frames * sizeof(float));
  // Every input gets beginBlock before any input renders in this block.
  for (const auto& node : inputs_) node->beginBlock();
  if (inputs_.size() == 1) {
    inputs_.front()->render(out, frames);
  } else if (!inputs_.empty()) {
    // Summed in chunks no longer than the scratch buffers prepared off the audio thread.
    const auto chunk = static_cast<std::uint32_t>(scratchLeft_.size());
    // The chunk > 0 test covers a mixer with several inputs that was never prepared: its scratch
    // is empty, nothing is summed and the output stays silent.
    for (std::uint32_t done = 0; chunk > 0 && done < frames;) {
      const std::uint32_t n = std::min(chunk, frames - done);
      float* scratch[2] = {scratchLeft_.data(), scratchRight_.data()};
      for (const auto& node : inputs_) {
        node->render(scratch, n);
        for (std::uint32_t i = 0; i < n; ++i) {
          out[0][done + i] += scratch[0][i];
          out[1][done + i] += scratch[1][i];
        }
      }
      done += n;
    }
  }
  const float target = volume_.load(std::memory_order_relaxed);
  if (target == 1.0f && gain_ == 1.0f) return;
  // The ramp reaches the target exactly on the last frame. For example, a gain of 1 moving to 0.5
  // over 4 frames gives 0.875, 0.75, 0.625 and 0.5.
  const float step = (target - gain_) / static_cast<float>(frames);
  for (std::uint32_t i = 0; i < frames; ++i) {
    const float g = gain_ + step * static_cast<float>(i + 1);
    out[0][i] *= g;
    out[1][i] *= g;
  }
  gain_ = target;
}

}  // namespace audio
