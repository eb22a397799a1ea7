#pragma once
// Renders an output device's blocks ahead of it, on a real-time worker thread one step below the
// device thread's priority, and hands them over through a lock-free ring. The device's callback
// only copies out a period rendered earlier and wakes the worker. The ring holds the period the
// device asks for next plus a reserve of a few milliseconds (never more than a period), so a block
// that costs more than most (the stretcher does a whole analysis step in the block that completes
// one) has that reserve as slack on top of its period, instead of making the device's callback
// miss its deadline. The price is the ring's length in latency.
#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "CallbackStats.h"
#include "RendererSlot.h"

namespace audio {

class RenderAhead {
 public:
  /// Starts a thread running `body(argument)`, 0 on success; the device starts it real-time,
  /// below its own thread.
  using ThreadStarter = std::function<int(pthread_t* thread, void* (*body)(void*), void* argument)>;
  /// The longest period handed over, in frames.
  static constexpr std::uint32_t kMaxPeriod = 8192;

  /// Renders whatever `slot` holds, in pieces of at most `pieceFrames` frames (the largest block
  /// its renderers are prepared for), keeping `reserveFrames` (at most a period) rendered beyond
  /// the period the device asks for next. The ring is allocated and touched here.
  RenderAhead(RendererSlot& slot, std::uint32_t pieceFrames, std::uint32_t reserveFrames);
  /// Stops the worker.
  ~RenderAhead();
  RenderAhead(const RenderAhead&) = delete;
  RenderAhead& operator=(const RenderAhead&) = delete;

  /// Starts the worker through `startThread`; false when no thread could be started.
  bool start(const ThreadStarter& startThread);
  /// Ends the worker once its current period is rendered and waits for it. Not on the device thread.
  void stop();
  /// Copies the period rendered ahead into `channels` (two buffers of `frames` floats; silence for
  /// any frame the worker has not rendered in time) and wakes the worker for the next. Device thread.
  void pull(float* const* channels, std::uint32_t frames) noexcept;
  /// Periods the worker had not finished when the device asked for them.
  std::uint64_t lateBlocks() const noexcept { return late_.load(std::memory_order_relaxed); }
  /// How long the worker took to render each period, and its scheduling policy.
  const CallbackStats& renderStats() const noexcept { return stats_; }
  /// Forgets the figures (between benchmark phases).
  void resetStats() noexcept;

 private:
  static constexpr std::uint32_t kRingFrames = 2 * kMaxPeriod;  // a power of two

  static void* run(void* self);
  /// Renders until the ring holds the period the device last asked for.
  void fill() noexcept;

  RendererSlot& slot_;
  const std::uint32_t pieceFrames_;
  const std::uint32_t reserveFrames_;
  std::vector<float> ringLeft_, ringRight_;
  std::vector<float> pieceLeft_, pieceRight_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint32_t> period_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> late_{0};
  std::uint64_t pulls_ = 0;  // device thread only
  std::uint64_t fills_ = 0;  // worker only
  sem_t wake_{};
  pthread_t thread_{};
  bool running_ = false;
  CallbackStats stats_;
};

}  // namespace audio
