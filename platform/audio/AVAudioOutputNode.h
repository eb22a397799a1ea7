#pragma once
// The engine's output node: where the output mixer's signal leaves the graph.
#include <memory>

#include "AudioUnit.h"
#include "foundation/NSObject.h"

namespace audio {

class AVAudioOutputNode : public foundation::NSObject {
 public:
  AVAudioOutputNode() : audioUnit_(std::make_shared<AudioUnit>()) {}

  /// The audio unit behind the node (always the same object).
  std::shared_ptr<AudioUnit> audioUnit() const { return audioUnit_; }

 private:
  const std::shared_ptr<AudioUnit> audioUnit_;
};

}  // namespace audio
