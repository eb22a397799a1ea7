#pragma once
// The controller most inter-app tests start from: one generator port named "Loops" on a fresh
// audio unit.
#include <memory>

#include "audio/AudioUnit.h"
#include "interapp/AudioComponentDescription.h"
#include "interapp/InterAppAudioController.h"
#include "interapp/SenderPort.h"

namespace interapptest {

/// A controller holding one "Loops" generator port; none when no controller can be had.
inline std::shared_ptr<interapp::InterAppAudioController> loopsController() {
  auto controller = interapp::InterAppAudioController::create();
  if (!controller) return nullptr;
  const interapp::AudioComponentDescription description{interapp::kAudioUnitType_RemoteGenerator,
                                                        *interapp::fourCharCodeFromString("vnlp"),
                                                        *interapp::fourCharCodeFromString("Vtrl"), 0, 0};
  controller->addSenderPort(
      interapp::SenderPort::create("Loops", "Loops", description, std::make_shared<audio::AudioUnit>()));
  return controller;
}

}  // namespace interapptest
