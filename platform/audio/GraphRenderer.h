#pragma once
// What the output device calls each block: renders the graph published last. Graphs are
// swapped in by pointer without blocking the audio thread; the ones replaced are kept until no
// block can still be using them, then freed by the main thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "AudioNode.h"
#include "OutputBackend.h"

namespace audio {

class GraphRenderer : public Renderer {
 public:
  GraphRenderer();
  GraphRenderer(const GraphRenderer&) = delete;
  GraphRenderer& operator=(const GraphRenderer&) = delete;

  void render(float* const* channels, int channelCount, std::uint32_t frames) noexcept override;

  /// Publishes `root` as what the next block renders (null: silence). Main thread.
  void publish(std::shared_ptr<AudioNode> root);
  /// The node rendered now.
  const std::shared_ptr<AudioNode>& root() const { return current_; }
  /// Frees replaced graphs that no block can still use; all of them when `detached` (the
  /// renderer is installed nowhere). Main thread.
  void collect(bool detached);
  /// Replaced graphs not yet freed. Any thread.
  std::size_t retiredCount() const { return retiredCount_.load(); }
  /// Blocks rendered so far. Any thread.
  std::uint64_t blocks() const { return ended_.load(std::memory_order_relaxed); }

 private:
  struct Retired {
    std::shared_ptr<AudioNode> root;
    std::uint64_t begunAtSwap;
  };

  std::atomic<AudioNode*> live_{nullptr};
  std::atomic<std::uint64_t> begun_{0};
  std::atomic<std::uint64_t> ended_{0};
  std::atomic<std::size_t> retiredCount_{0};
  std::shared_ptr<AudioNode> current_;
  std::vector<Retired> retired_;
  std::vector<float> monoLeft_, monoRight_;
};

}  // namespace audio
