#pragma once
// Names derived from a loop's index: its file and its cell pictures.
#include <optional>
#include <string>

namespace vantrel {

/// "s" followed by the index in decimal: the loop's file name and the stored name.
inline std::string loopName(long index) { return "s" + std::to_string(index); }

/// "i<n>", with a further "i" when the stored name is exactly this loop's name.
inline std::string cellPictureName(long index, const std::optional<std::string>& storedName) {
  std::string name = "i" + std::to_string(index);
  if (storedName && *storedName == loopName(index)) name += "i";
  return name;
}

}  // namespace vantrel
