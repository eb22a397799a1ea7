#include "RendererSlot.h"

#include <thread>

namespace audio {

void RendererSlot::swap(Renderer* renderer, const std::atomic<bool>* threadGone) {
  renderer_.store(renderer);
  // A block that loaded the previous renderer counted itself in before loading it, so waiting for
  // the blocks begun so far is enough. A block lasts a period at most: yielding is short.
  const std::uint64_t entered = entered_.load();
  while (left_.load() < entered) {
    if (threadGone && threadGone->load()) return;
    std::this_thread::yield();
  }
}

}  // namespace audio
