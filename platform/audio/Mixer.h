#pragma once
// The mixer node: the sum of its inputs, at an output volume.
#include <atomic>
#include <memory>
#include <vector>

#include "AudioNode.h"

namespace audio {

class Mixer : public AudioNode {
 public:
  /// A mixer fed by the given nodes (null entries are ignored).
  static std::shared_ptr<Mixer> create(std::vector<std::shared_ptr<AudioNode>> inputs);

  explicit Mixer(std::vector<std::shared_ptr<AudioNode>> inputs);

  const std::vector<std::shared_ptr<AudioNode>>& inputs() const { return inputs_; }
  /// Gain applied to the sum; at or below 0 it is 0.
  void setOutputVolume(double volume) { volume_.store(volume > 0 ? static_cast<float>(volume) : 0.0f); }
  double outputVolume() const { return volume_.load(); }

  void prepare(const RenderContext& context) override;
  void render(float* const* out, std::uint32_t frames) noexcept override;

 private:
  static constexpr std::uint32_t kChunkFrames = 1024;
  const std::vector<std::shared_ptr<AudioNode>> inputs_;
  std::atomic<float> volume_{1.0f};
  std::vector<float> scratchLeft_, scratchRight_;
  float gain_ = 1.0f;
};

}  // namespace audio
