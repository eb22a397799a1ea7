#pragma once
// A wake-up the audio thread gives the main loop without locking or allocating: one write on an
// eventfd that the main loop watches. The main loop then runs the handler; nothing wakes it while
// no signal is raised.
#include <functional>

namespace audio {

class MainLoopSignal {
 public:
  /// Watches a new eventfd from the default main context; `handler` runs there after raise().
  explicit MainLoopSignal(std::function<void()> handler);
  /// Stops watching and closes the eventfd.
  ~MainLoopSignal();
  MainLoopSignal(const MainLoopSignal&) = delete;
  MainLoopSignal& operator=(const MainLoopSignal&) = delete;

  /// Wakes the main loop, which runs the handler once for any number of raises since it last
  /// ran. Any thread, the audio thread included: one non-blocking write(2).
  void raise() noexcept;

 private:
  /// Main loop: empties the eventfd and runs the handler.
  static int dispatch(int fd, unsigned condition, void* self);

  std::function<void()> handler_;
  int fd_ = -1;
  unsigned source_ = 0;
};

}  // namespace audio
