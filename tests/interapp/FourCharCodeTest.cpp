// Four-character codes: byte length decides, bytes are unsigned, first byte most significant.
#include <gtest/gtest.h>

#include "interapp/AudioComponentDescription.h"

namespace {

using interapp::fourCharCodeFromString;
using interapp::stringFromFourCharCode;

TEST(FourCharCode, CodesOfFourBytesOnly) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> code;
  };
  const Case cases[] = {
      {"aurg", 0x61757267u},
      {"auri", 0x61757269u},
      {"Vtrl", 0x5674726Cu},
      {"    ", 0x20202020u},
      {"aur", std::nullopt},
      {"aurgx", std::nullopt},
      {"", std::nullopt},
      // Three characters, four UTF-8 bytes: é is C3 A9, and bytes above 0x7F stay unsigned.
      {"a\xC3\xA9z", 0x61C3A97Au},
      {"\xC3\xA9zz", 0xC3A97A7Au},
      // Four characters, five bytes.
      {"ab\xC3\xA9z", std::nullopt},
      // One character of four bytes (U+1F941, a drum).
      {"\xF0\x9F\xA5\x81", 0xF09FA581u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fourCharCodeFromString(c.text), c.code);
  }
}

TEST(FourCharCode, EmbeddedZeroBytesCount) {
  EXPECT_EQ(fourCharCodeFromString(std::string_view("a\0bc", 4)), 0x61006263u);
}

TEST(FourCharCode, ReverseWritesTheBytesMostSignificantFirst) {
  EXPECT_EQ(stringFromFourCharCode(0x61757267u), "aurg");
  EXPECT_EQ(stringFromFourCharCode(0x61C3A97Au), "a\xC3\xA9z");
  for (const char* text : {"aurg", "vnlp", "Vtrl", "a\xC3\xA9z", "\xF0\x9F\xA5\x81"})
    EXPECT_EQ(stringFromFourCharCode(*fourCharCodeFromString(text)), text);
}

}  // namespace
