#include "RenderAhead.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace audio {

RenderAhead::RenderAhead(RendererSlot& slot, std::uint32_t pieceFrames, std::uint32_t reserveFrames)
    : slot_(slot),
      pieceFrames_(std::clamp<std::uint32_t>(pieceFrames, 1, kMaxPeriod)),
      reserveFrames_(std::min(reserveFrames, kMaxPeriod)),
      // Value-initialised, so every page is written here rather than first on a real-time thread.
      ringLeft_(kRingFrames),
      ringRight_(kRingFrames),
      pieceLeft_(pieceFrames_),
      pieceRight_(pieceFrames_) {
  sem_init(&wake_, 0, 0);
}

RenderAhead::~RenderAhead() {
  stop();
  sem_destroy(&wake_);
}

bool RenderAhead::start(const ThreadStarter& startThread) {
  if (running_) return true;
  stopping_.store(false);
  running_ = startThread(&thread_, &RenderAhead::run, this) == 0;
  return running_;
}

void RenderAhead::stop() {
  if (!running_) return;
  stopping_.store(true);
  sem_post(&wake_);
  pthread_join(thread_, nullptr);
  running_ = false;
}

void* RenderAhead::run(void* context) {
  auto* self = static_cast<RenderAhead*>(context);
  for (;;) {
    while (sem_wait(&self->wake_) != 0 && errno == EINTR) {
    }
    if (self->stopping_.load()) return nullptr;
    self->fill();
  }
}

// REALTIME: the worker, at the device thread's priority.
void RenderAhead::fill() noexcept {
  const std::uint64_t begin = CallbackStats::nowNanoseconds();
  if (fills_++ % 256 == 0) stats_.notePolicy(sched_getscheduler(0));
  // The period the device will ask for next, and the reserve that stays behind once it has.
  const std::uint32_t period = period_.load(std::memory_order_relaxed);
  const std::uint32_t target = period + std::min(period, reserveFrames_);
  std::uint64_t written = written_.load(std::memory_order_relaxed);
  for (;;) {
    const auto held = static_cast<std::uint32_t>(written - read_.load(std::memory_order_acquire));
    if (held >= target) break;
    const std::uint32_t count = std::min(pieceFrames_, target - held);
    float* piece[2] = {pieceLeft_.data(), pieceRight_.data()};
    // Entering the slot for each piece lets a renderer swap wait for this piece only.
    if (Renderer* renderer = slot_.enter()) {
      renderer->render(piece, 2, count);
    } else {
      std::memset(piece[0], 0, count * sizeof(float));
      std::memset(piece[1], 0, count * sizeof(float));
    }
    slot_.leave();
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>((written + i) & (kRingFrames - 1));
      ringLeft_[at] = piece[0][i];
      ringRight_[at] = piece[1][i];
    }
    written += count;
    written_.store(written, std::memory_order_release);
  }
  stats_.record(CallbackStats::nowNanoseconds() - begin);
}

// REALTIME: the device thread.
void RenderAhead::pull(float* const* channels, std::uint32_t frames) noexcept {
  const std::uint32_t wanted = std::min(frames, kMaxPeriod);
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  const std::uint64_t held = written_.load(std::memory_order_acquire) - read;
  const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(held, wanted));
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>((read + i) & (kRingFrames - 1));
    channels[0][i] = ringLeft_[at];
    channels[1][i] = ringRight_[at];
  }
  std::memset(channels[0] + count, 0, (frames - count) * sizeof(float));
  std::memset(channels[1] + count, 0, (frames - count) * sizeof(float));
  read_.store(read + count, std::memory_order_release);
  // The first period after start has nothing rendered ahead, by design.
  if (count < wanted && pulls_ > 0) late_.fetch_add(1, std::memory_order_relaxed);
  ++pulls_;
  period_.store(wanted, std::memory_order_relaxed);
  sem_post(&wake_);
}

void RenderAhead::resetStats() noexcept {
  stats_.reset();
  late_.store(0);
}

}  // namespace audio
