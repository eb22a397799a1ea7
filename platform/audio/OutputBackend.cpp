#include "OutputBackend.h"

#include "foundation/MainQueue.h"

namespace audio {

namespace {

/// Written and read on the main thread only.
std::function<void()>& lossListener() {
  static auto* listener = new std::function<void()>();
  return *listener;
}

}  // namespace

void OutputBackend::setLossListener(std::function<void()> listener) { lossListener() = std::move(listener); }

void OutputBackend::reportLoss() {
  // Captures nothing: the backend may be closed and gone by the time the main loop runs this.
  foundation::dispatchMain([] {
    if (const auto& listener = lossListener()) listener();
  });
}

}  // namespace audio
