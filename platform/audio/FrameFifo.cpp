#include "FrameFifo.h"

namespace audio {

bool FrameFifo::push(const float* const* in, std::uint32_t frames) noexcept {
  if (frames > capacity() - size_) return false;
  std::uint32_t at = (head_ + size_) % capacity();
  for (std::uint32_t i = 0; i < frames; ++i) {
    left_[at] = in[0][i];
    right_[at] = in[1][i];
    if (++at == capacity()) at = 0;
  }
  size_ += frames;
  return true;
}

bool FrameFifo::pop(float* const* out, std::uint32_t frames) noexcept {
  if (frames > size_) return false;
  for (std::uint32_t i = 0; i < frames; ++i) {
    out[0][i] = left_[head_];
    out[1][i] = right_[head_];
    if (++head_ == capacity()) head_ = 0;
  }
  size_ -= frames;
  return true;
}

}  // namespace audio
