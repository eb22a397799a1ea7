#pragma once
// What the JACK backend records about its own process callback: how long each call took, in a
// histogram of 10 µs steps, and the scheduling policy its thread ran under. Written by the audio
// thread without locks; read by anyone.
#include <array>
#include <atomic>
#include <cstdint>

namespace audio {

class CallbackStats {
 public:
  /// Width of one step of the histogram, in nanoseconds.
  static constexpr std::uint64_t kStepNanoseconds = 10'000;
  /// Steps kept; longer calls land in the last one.
  static constexpr std::size_t kSteps = 2048;

  CallbackStats() = default;
  CallbackStats(const CallbackStats&) = delete;
  CallbackStats& operator=(const CallbackStats&) = delete;

  /// The monotonic clock in nanoseconds, for timing a call. Any thread; never blocks.
  static std::uint64_t nowNanoseconds() noexcept;
  /// Counts one call of that duration. Audio thread.
  void record(std::uint64_t nanoseconds) noexcept;
  /// Counts the scheduling policy the calling thread runs under (SCHED_FIFO, SCHED_OTHER...) and
  /// keeps the thread's id. Audio thread.
  void notePolicy(int policy) noexcept;
  /// The kernel id of the thread that last noted its policy (0 before), to read its figures in /proc.
  int threadId() const noexcept { return threadId_.load(std::memory_order_relaxed); }

  /// Calls recorded.
  std::uint64_t calls() const noexcept { return calls_.load(std::memory_order_relaxed); }
  /// The duration, in microseconds, that the given fraction of calls (0.9999 for the 99.99th
  /// percentile) did not exceed, to the upper edge of its step.
  double percentileMicroseconds(double fraction) const noexcept;
  /// The longest call, in microseconds.
  double longestMicroseconds() const noexcept { return static_cast<double>(longest_.load()) / 1000.0; }
  /// Policy checks that found the thread real-time (SCHED_FIFO or SCHED_RR), and all checks.
  std::uint64_t realTimeChecks() const noexcept { return realTime_.load(std::memory_order_relaxed); }
  std::uint64_t policyChecks() const noexcept { return checks_.load(std::memory_order_relaxed); }
  /// Forgets everything recorded. Not while the audio thread records.
  void reset() noexcept;

 private:
  std::array<std::atomic<std::uint64_t>, kSteps> steps_{};
  std::atomic<std::uint64_t> calls_{0};
  std::atomic<std::uint64_t> longest_{0};
  std::atomic<std::uint64_t> realTime_{0};
  std::atomic<std::uint64_t> checks_{0};
  std::atomic<int> threadId_{0};
};

}  // namespace audio
