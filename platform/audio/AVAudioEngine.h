#pragma once
// The engine object the application names: it owns the output node.
#include <memory>

#include "AVAudioOutputNode.h"
#include "foundation/NSObject.h"

namespace audio {

class AVAudioEngine : public foundation::NSObject {
 public:
  AVAudioEngine() : outputNode_(std::make_shared<AVAudioOutputNode>()) {}

  /// The engine's single output node.
  std::shared_ptr<AVAudioOutputNode> outputNode() const { return outputNode_; }

 private:
  const std::shared_ptr<AVAudioOutputNode> outputNode_;
};

}  // namespace audio
