#pragma once
// A fixed-size first-in first-out store of stereo frames, sized once and never resized.
#include <cstdint>
#include <vector>

namespace audio {

class FrameFifo {
 public:
  explicit FrameFifo(std::uint32_t capacity) : left_(capacity), right_(capacity) {}
  FrameFifo(const FrameFifo&) = delete;
  FrameFifo& operator=(const FrameFifo&) = delete;

  std::uint32_t size() const { return size_; }
  std::uint32_t capacity() const { return static_cast<std::uint32_t>(left_.size()); }
  void clear() { head_ = size_ = 0; }
  /// Appends the frames; false (and nothing stored) when they do not fit.
  bool push(const float* const* in, std::uint32_t frames) noexcept;
  /// Removes `frames` frames into `out`; false (and nothing removed) when fewer are stored.
  bool pop(float* const* out, std::uint32_t frames) noexcept;

 private:
  std::vector<float> left_, right_;
  std::uint32_t head_ = 0;
  std::uint32_t size_ = 0;
};

}  // namespace audio
