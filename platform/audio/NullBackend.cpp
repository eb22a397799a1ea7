/*
 * Consumes blocks without playing them. RealTime mode runs a thread that renders one block per
 * block period into its own buffers, while Offline mode renders only when pull() is called. Both
 * paths go through renderBlock(), which enters the renderer slot around each block so that
 * setRenderer() can wait for the block in flight.
 */
#include "NullBackend.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace audio {

// A non-positive rate falls back to 48000 and a zero block size to 1, so the period in run() is
// never zero or infinite.
NullBackend::NullBackend(double sampleRate, std::uint32_t blockFrames, Mode mode)
    : sampleRate_(sampleRate > 0 ? sampleRate : 48000.0),
      blockFrames_(std::max<std::uint32_t>(1, blockFrames)),
      mode_(mode),
      left0_(blockFrames_),
      right0_(blockFrames_) {}

NullBackend::~NullBackend() { close(); }

bool NullBackend::open(foundation::NSErrorPtr*) {
  // A second open() is a no-op. quit_ is cleared before the thread starts, so a backend that was
  // closed can run again.
  if (open_.load()) return true;
  quit_.store(false);
  open_.store(true);
  if (mode_ == Mode::RealTime) thread_ = std::thread([this] { run(); });
  return true;
}

void NullBackend::close() {
  // The exchange lets only the first close() after an open() act. Joining the thread means that no
  // RealTime block is still rendering once this returns.
  if (!open_.exchange(false)) return;
  quit_.store(true);
  if (thread_.joinable()) thread_.join();
}

// Offline the caller of pull() is the audio thread, so the wait only matters when the two run
// side by side.
void NullBackend::setRenderer(Renderer* renderer) { slot_.swap(renderer); }

void NullBackend::renderBlock(float* const* out, std::uint32_t frames) {
  Renderer* renderer = slot_.enter();
  // open_ is checked here too, so an offline pull() after close() gives silence even while a
  // renderer is set.
  if (renderer && open_.load()) {
    renderer->render(out, 2, frames);
    blocks_.fetch_add(1, std::memory_order_relaxed);
  } else {
    std::memset(out[0], 0, frames * sizeof(float));
    std::memset(out[1], 0, frames * sizeof(float));
  }
  slot_.leave();
}

void NullBackend::pull(float* const* out, std::uint32_t frames) {
  std::uint32_t done = 0;
  while (done < frames) {
    const std::uint32_t n = std::min(blockFrames_, frames - done);
    float* block[2] = {out[0] + done, out[1] + done};
    renderBlock(block, n);
    done += n;
  }
}

void NullBackend::run() {
  using clock = std::chrono::steady_clock;
  // The period is one block's duration: for example, 256 frames at 48000 Hz gives about 5.33 ms.
  const auto period = std::chrono::duration_cast<clock::duration>(
      std::chrono::duration<double>(blockFrames_ / sampleRate_));
  float* block[2] = {left0_.data(), right0_.data()};
  auto next = clock::now();
  while (!quit_.load()) {
    renderBlock(block, blockFrames_);
    next += period;
    const auto now = clock::now();
    if (next < now - 10 * period) next = now;  // fell far behind: do not burst to catch up
    std::this_thread::sleep_until(next);
  }
}

}  // namespace audio
