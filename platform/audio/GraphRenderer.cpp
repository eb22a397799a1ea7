#include "GraphRenderer.h"

#include <algorithm>
#include <cstring>

namespace audio {

void GraphRenderer::render(float* const* channels, int channelCount, std::uint32_t frames) noexcept {
  // Counting the block as begun before reading the pointer lets the main thread tell when a
  // replaced graph can no longer be in use: every block begun before the swap has ended.
  begun_.fetch_add(1);
  AudioNode* root = live_.load();
  if (channelCount >= 2) {
    if (root) {
      float* stereo[2] = {channels[0], channels[1]};
      root->beginBlock();
      root->render(stereo, frames);
    } else {
      std::memset(channels[0], 0, frames * sizeof(float));
      std::memset(channels[1], 0, frames * sizeof(float));
    }
    for (int c = 2; c < channelCount; ++c) std::memset(channels[c], 0, frames * sizeof(float));
  } else if (channelCount == 1) {
    std::memset(channels[0], 0, frames * sizeof(float));
    const auto chunk = static_cast<std::uint32_t>(monoLeft_.size());
    if (root) root->beginBlock();
    for (std::uint32_t done = 0; root && chunk > 0 && done < frames;) {
      const std::uint32_t n = std::min(chunk, frames - done);
      float* stereo[2] = {monoLeft_.data(), monoRight_.data()};
      root->render(stereo, n);
      for (std::uint32_t i = 0; i < n; ++i) channels[0][done + i] = 0.5f * (stereo[0][i] + stereo[1][i]);
      done += n;
    }
  }
  ended_.fetch_add(1);
}

// A device with one channel gets the stereo graph folded down, chunk by chunk.
GraphRenderer::GraphRenderer() : monoLeft_(1024), monoRight_(1024) {}

void GraphRenderer::publish(std::shared_ptr<AudioNode> root) {
  live_.store(root.get());
  const std::uint64_t begun = begun_.load();
  if (current_) {
    retired_.push_back({std::move(current_), begun});
    retiredCount_.store(retired_.size());
  }
  current_ = std::move(root);
}

void GraphRenderer::collect(bool detached) {
  const std::uint64_t ended = ended_.load();
  std::erase_if(retired_, [&](const Retired& r) { return detached || ended >= r.begunAtSwap; });
  retiredCount_.store(retired_.size());
}

}  // namespace audio
