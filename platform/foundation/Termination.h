#pragma once
// Work that must be done once the application has been told it terminates, after its delegate:
// layers below the UI (the store) register here what they close on the way out.
#include <functional>

namespace foundation {

/// Adds work to run at termination, in the order added.
void addTerminationHandler(std::function<void()> handler);
/// Runs the handlers added so far, once each, and forgets them (the application does so at termination).
void runTerminationHandlers();

}  // namespace foundation
