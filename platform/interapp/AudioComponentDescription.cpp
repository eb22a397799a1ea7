#include "AudioComponentDescription.h"

namespace interapp {

std::optional<std::uint32_t> fourCharCodeFromString(std::string_view text) {
  // std::string_view counts bytes, so a multi-byte character counts as its UTF-8 length.
  if (text.size() != 4) return std::nullopt;
  std::uint32_t code = 0;
  for (const char c : text) code = (code << 8) | static_cast<unsigned char>(c);
  return code;
}

std::string stringFromFourCharCode(std::uint32_t code) {
  std::string text(4, '\0');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (8 * (3 - i))) & 0xFF);
  return text;
}

}  // namespace interapp
