#pragma once

#include <pthread.h>

#include <type_traits>
#include <utility>

namespace audio {

/// Runs a JACK callback's body with thread cancellation held off, and returns what it returns.
///
/// libjack runs its process and notification threads with asynchronous cancellation and cancels
/// them when a client is deactivated or closed. A cancellation that lands inside C++ code which
/// may not throw (a noexcept function, a destructor) ends the whole program with
/// std::terminate; one that lands while a lock is held leaves the lock taken. Held off, the
/// cancellation waits until the body is done and is acted on when it is enabled again, here, in
/// a frame that may unwind. Both calls only change the thread's own flags: no system call, no
/// lock, safe on the real-time thread.
template <typename Body>
auto withJackCancellationHeld(Body&& body) {
  int previous = PTHREAD_CANCEL_ENABLE;
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
  if constexpr (std::is_void_v<decltype(body())>) {
    std::forward<Body>(body)();
    pthread_setcancelstate(previous, nullptr);
  } else {
    auto result = std::forward<Body>(body)();
    pthread_setcancelstate(previous, nullptr);
    return result;
  }
}

}  // namespace audio
