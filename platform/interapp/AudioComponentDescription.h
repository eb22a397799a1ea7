#pragma once
// The record that names an audio component, and the four-character codes its fields hold.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace interapp {

/// Type, subtype and manufacturer of an audio component, each a four-character code.
struct AudioComponentDescription {
  std::uint32_t componentType = 0;
  std::uint32_t componentSubType = 0;
  std::uint32_t componentManufacturer = 0;
  std::uint32_t componentFlags = 0;
  std::uint32_t componentFlagsMask = 0;

  bool operator==(const AudioComponentDescription&) const = default;
};

/// 'aurg': a component that generates audio for other applications.
inline constexpr std::uint32_t kAudioUnitType_RemoteGenerator = 0x61757267;
/// 'auri': a component that plays notes other applications send it.
inline constexpr std::uint32_t kAudioUnitType_RemoteInstrument = 0x61757269;

/// The code of a string whose UTF-8 form is exactly four bytes, first byte most significant;
/// none for any other length.
std::optional<std::uint32_t> fourCharCodeFromString(std::string_view text);

/// The four bytes of a code, most significant first, as a string.
std::string stringFromFourCharCode(std::uint32_t code);

}  // namespace interapp
