#pragma once
// Pieces of launch kept apart so they can be tested alone: the launch line, the reading of the
// component list, and the report of a session that cannot be had.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "interapp/AudioComponentList.h"

namespace vantrel {

/// "Starting audiobus stuff:" followed by Optional("<description>") or nil.
std::string launchLine(const std::shared_ptr<foundation::NSObject>& controller);

/// One well-formed element of Info.plist's "AudioComponents".
using AudioComponentEntry = interapp::AudioComponentEntry;

/// The elements of "AudioComponents" in list order. A missing list or an element without one of
/// "type", "subtype", "name", "manufacturer" as a string, or with a code string that is not four
/// bytes, is reported on stderr and passed over.
std::vector<AudioComponentEntry> readAudioComponents(const foundation::NSDictionary& info);

/// One line on stderr: the audio session could not be <what>, with the cause.
void reportSessionFailure(const std::string& what, const foundation::NSErrorPtr& error);

}  // namespace vantrel
