#pragma once
// What the nodes report from the audio thread: counters and the end of a playback. The engine
// hands one to every node it prepares, so a node never has to find the engine itself.
#include <atomic>
#include <cstdint>
#include <functional>

#include "MainLoopSignal.h"

namespace audio {

class EngineEvents {
 public:
  /// Events whose completions wake the main loop, which then runs `onCompletion`.
  explicit EngineEvents(std::function<void()> onCompletion) : wake_(std::move(onCompletion)) {}
  EngineEvents(const EngineEvents&) = delete;
  EngineEvents& operator=(const EngineEvents&) = delete;

  /// Counts a chunk the time-pitch stage could not fill. Audio thread; lock-free.
  void countUnderrun() noexcept { underruns_.fetch_add(1, std::memory_order_relaxed); }
  /// A player ended by itself; the engine delivers its completion on the main thread. Audio thread.
  void signalCompletion() noexcept {
    completion_.store(true);
    wake_.raise();
  }

  /// Chunks the time-pitch stage could not fill so far. Any thread.
  std::uint64_t underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }
  /// Whether a completion was signalled since the last call; clears the flag. Any thread.
  bool takeCompletion() noexcept { return completion_.exchange(false); }

 private:
  std::atomic<std::uint64_t> underruns_{0};
  std::atomic<bool> completion_{false};
  MainLoopSignal wake_;
};

/// What a node is prepared for: the engine's rate, the largest block and where it reports.
struct RenderContext {
  double sampleRate = 0.0;        ///< frames per second of every block
  std::uint32_t maxFrames = 0;    ///< the largest block a render call asks for
  EngineEvents* events = nullptr; ///< counters and events; never null once the engine prepares
};

}  // namespace audio
