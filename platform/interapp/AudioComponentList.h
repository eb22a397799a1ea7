#pragma once
// The component list of an information property list: the array under "AudioComponents", read
// once here for the application's sender port and for the metadata the port publishes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AudioComponentDescription.h"
#include "foundation/NSDictionary.h"

namespace interapp {

/// One well-formed element of "AudioComponents".
struct AudioComponentEntry {
  std::uint32_t type = 0;
  std::uint32_t subtype = 0;
  std::string name;
  std::uint32_t manufacturer = 0;
  /// The element's integer "version", when it has one.
  std::optional<std::int64_t> version;

  /// The entry's type, subtype and manufacturer, with flags and mask 0.
  AudioComponentDescription description() const { return {type, subtype, manufacturer, 0, 0}; }
};

/// The elements of "AudioComponents" in list order. A missing list, or an element without one of
/// "type", "subtype", "name", "manufacturer" as a string or with a code string that is not four
/// bytes, is passed over; each such problem is added to `problems` (when given) as one sentence.
std::vector<AudioComponentEntry> readAudioComponents(const foundation::NSDictionary& info,
                                                     std::vector<std::string>* problems = nullptr);

}  // namespace interapp
