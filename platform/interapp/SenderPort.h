#pragma once
// An audio sender port: the audio unit whose output other applications may record, with the
// component description it is published under. Creating one publishes nothing.
#include <memory>
#include <string>

#include "AudioComponentDescription.h"
#include "foundation/NSObject.h"

namespace audio {
class AudioUnit;
}

namespace interapp {

class SenderPort : public foundation::NSObject {
  struct Token {};

 public:
  /// A port with the given name, title, description and the audio unit it sends from.
  static std::shared_ptr<SenderPort> create(std::string name, std::string title, AudioComponentDescription description,
                                            std::shared_ptr<audio::AudioUnit> audioUnit);

  /// Use create().
  SenderPort(Token, std::string name, std::string title, AudioComponentDescription description,
             std::shared_ptr<audio::AudioUnit> audioUnit);

  /// The name the port is published under.
  const std::string& name() const { return name_; }
  /// The title shown to people.
  const std::string& title() const { return title_; }
  /// The component description (a copy of the one given).
  const AudioComponentDescription& componentDescription() const { return description_; }
  /// The audio unit whose output the port sends.
  const std::shared_ptr<audio::AudioUnit>& audioUnit() const { return audioUnit_; }

 private:
  std::string name_;
  std::string title_;
  AudioComponentDescription description_;
  std::shared_ptr<audio::AudioUnit> audioUnit_;
};

}  // namespace interapp
