#include "LoopReader.h"

#include <algorithm>
#include <cstring>

namespace audio {

LoopReader::LoopReader(const SampleBuffer& buffer, bool looping, float gain)
    : buffer_(buffer), looping_(looping), gain_(gain) {}

void LoopReader::render(float* const* out, std::uint32_t frames) noexcept {
  const std::int64_t total = buffer_.frames();
  std::uint32_t done = 0;
  while (done < frames) {
    const std::int64_t cursor = looping_ && total > 0 ? read_ % total : read_;
    if (cursor >= total) {
      std::memset(out[0] + done, 0, (frames - done) * sizeof(float));
      std::memset(out[1] + done, 0, (frames - done) * sizeof(float));
      read_ += frames - done;
      return;
    }
    const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(frames - done, total - cursor));
    for (std::uint32_t i = 0; i < n; ++i) {
      out[0][done + i] = buffer_.left[static_cast<std::size_t>(cursor + i)] * gain_;
      out[1][done + i] = buffer_.right[static_cast<std::size_t>(cursor + i)] * gain_;
    }
    done += n;
    read_ += n;
  }
}

}  // namespace audio
