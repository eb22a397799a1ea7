/*
 * Counts callback durations in a histogram and tallies scheduling checks, all in relaxed atomics.
 * The audio thread records without locking, and readers get figures that may lag one call behind.
 */
#include "CallbackStats.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace audio {

std::uint64_t CallbackStats::nowNanoseconds() noexcept {
  // The monotonic clock, read through the vDSO: no system call on the real-time thread.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

void CallbackStats::record(std::uint64_t nanoseconds) noexcept {
  // 25,300 ns lands in step 2 (20 to 30 µs); 20.48 ms or more lands in the last step, 2047.
  const std::size_t step = std::min<std::uint64_t>(nanoseconds / kStepNanoseconds, kSteps - 1);
  steps_[step].fetch_add(1, std::memory_order_relaxed);
  calls_.fetch_add(1, std::memory_order_relaxed);
  if (nanoseconds > longest_.load(std::memory_order_relaxed)) longest_.store(nanoseconds, std::memory_order_relaxed);
}

void CallbackStats::notePolicy(int policy) noexcept {
  checks_.fetch_add(1, std::memory_order_relaxed);
  threadId_.store(static_cast<int>(gettid()), std::memory_order_relaxed);
  if (policy == SCHED_FIFO || policy == SCHED_RR) realTime_.fetch_add(1, std::memory_order_relaxed);
}

double CallbackStats::percentileMicroseconds(double fraction) const noexcept {
  const std::uint64_t total = calls();
  if (total == 0) return 0.0;
  // For 0.5 of 10 calls, wanted is 5; the first step whose running count reaches 5 gives its upper
  // edge, so step 2 gives 30 µs.
  const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(total)));
  std::uint64_t seen = 0;
  for (std::size_t step = 0; step < kSteps; ++step) {
    seen += steps_[step].load(std::memory_order_relaxed);
    if (seen >= wanted) return static_cast<double>((step + 1) * kStepNanoseconds) / 1000.0;
  }
  // Reached only when the steps add up to less than wanted, for instance with a fraction above 1.
  return longestMicroseconds();
}

void CallbackStats::reset() noexcept {
  for (auto& step : steps_) step.store(0);
  // The four counters are zeroed in one chained assignment; threadId_ keeps its value.
  calls_ = longest_ = realTime_ = checks_ = 0;
}

}  // namespace audio
