/*
 * Keeps a locked list of termination handlers and runs them in the order they were added.
 */
#include "Termination.h"

#include <mutex>
#include <vector>

namespace foundation {

namespace {

std::mutex handlersMutex;
std::vector<std::function<void()>> handlers;

}  // namespace

void addTerminationHandler(std::function<void()> handler) {
  std::lock_guard lock(handlersMutex);
  handlers.push_back(std::move(handler));
}

void runTerminationHandlers() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(handlersMutex);
    // The handlers run outside the lock, so a handler added while they run waits for the next
    // call.
    due.swap(handlers);
  }
  for (auto& handler : due) handler();
}

}  // namespace foundation
