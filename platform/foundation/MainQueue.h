#pragma once
// Work posted to the main thread, run by the GLib default main context.
#include <functional>

namespace foundation {

/// Queues the function to run on the main loop (never runs it inline). Safe from any thread
/// except the audio thread, which posts nothing.
void dispatchMain(std::function<void()> work);

/// Runs pending main-loop work without blocking (tests that have no running loop).
void drainMainQueue();

}  // namespace foundation
