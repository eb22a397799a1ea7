#pragma once
// The output node's audio unit: the handle through which the output device is reached.
#include <string>
#include <vector>

#include "OutputBackend.h"
#include "foundation/NSObject.h"

namespace audio {

class AudioUnit : public foundation::NSObject {
 public:
  /// The session's output device as it stands now; null before the session's first activation.
  OutputBackend* backend() const;
  /// Full names of the device's output ports ("Vantrel:out_1"); empty when it has none.
  std::vector<std::string> outputPortNames() const;
};

}  // namespace audio
