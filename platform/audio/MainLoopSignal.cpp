/*
 * Turns raise() on any thread into one handler run on the default main context: raise() adds to an
 * eventfd counter, and dispatch() empties that counter and calls the handler.
 */
#include "MainLoopSignal.h"

#include <glib-unix.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace audio {

MainLoopSignal::MainLoopSignal(std::function<void()> handler)
    : handler_(std::move(handler)), fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  // If eventfd fails, no source is added, so raise() returns at once and the handler never runs.
  if (fd_ >= 0)
    source_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&MainLoopSignal::dispatch), this);
}

MainLoopSignal::~MainLoopSignal() {
  if (source_) g_source_remove(source_);
  if (fd_ >= 0) close(fd_);
}

void MainLoopSignal::raise() noexcept {
  if (fd_ < 0) return;
  const std::uint64_t one = 1;
  // Only fails when the counter is full, and then the main loop is woken already.
  [[maybe_unused]] const ssize_t written = write(fd_, &one, sizeof one);
}

int MainLoopSignal::dispatch(int fd, unsigned, void* context) {
  std::uint64_t count = 0;
  // Reading an eventfd made without EFD_SEMAPHORE returns the whole count and resets it to zero,
  // so many raises become one handler run.
  [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
  auto* self = static_cast<MainLoopSignal*>(context);
  if (self->handler_) self->handler_();
  return G_SOURCE_CONTINUE;
}

}  // namespace audio
