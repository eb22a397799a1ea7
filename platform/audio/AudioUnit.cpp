/*
 * Asks the shared session for the device on each call, so a replaced device is seen at once.
 */
#include "AudioUnit.h"

#include "AVAudioSession.h"

namespace audio {

OutputBackend* AudioUnit::backend() const { return AVAudioSession::sharedInstance()->outputBackend(); }

std::vector<std::string> AudioUnit::outputPortNames() const {
  OutputBackend* device = backend();
  // With no device yet, the list is empty.
  return device ? device->portNames() : std::vector<std::string>{};
}

}  // namespace audio
