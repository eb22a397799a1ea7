#pragma once
// The renderer an output device's audio thread calls, swapped by the main thread without
// blocking the audio thread: the swap returns once no block can still be inside the renderer it
// replaced, so the caller may then let that renderer go. Every backend uses one.
#include <atomic>
#include <cstdint>

#include "OutputBackend.h"

namespace audio {

class RendererSlot {
 public:
  RendererSlot() = default;
  RendererSlot(const RendererSlot&) = delete;
  RendererSlot& operator=(const RendererSlot&) = delete;

  /// Counts a block as begun and gives the renderer to call (null: silence). Audio thread.
  Renderer* enter() noexcept {
    entered_.fetch_add(1);
    return renderer_.load();
  }
  /// Counts the block begun by enter() as ended. Audio thread.
  void leave() noexcept { left_.fetch_add(1); }

  /// Installs `renderer` for the next block and waits until every block begun before has ended.
  /// The wait ends early once `threadGone` is set (the audio thread will never finish its block,
  /// as when a JACK server goes away). Main thread.
  void swap(Renderer* renderer, const std::atomic<bool>* threadGone = nullptr);
  /// The renderer installed. Any thread.
  Renderer* current() const noexcept { return renderer_.load(); }

 private:
  std::atomic<Renderer*> renderer_{nullptr};
  std::atomic<std::uint64_t> entered_{0};
  std::atomic<std::uint64_t> left_{0};
};

}  // namespace audio
