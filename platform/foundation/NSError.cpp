/*
 * Stores an error's four parts by move and formats them as one line of text.
 */
#include "NSError.h"

namespace foundation {

NSError::NSError(std::string domain, NSInteger code, std::string localizedDescription, Dictionary userInfo)
    : domain_(std::move(domain)),
      code_(code),
      localizedDescription_(std::move(localizedDescription)),
      userInfo_(std::move(userInfo)) {}

std::string NSError::description() const {
  // Domain "IO", code 2, "Not found" gives: Error Domain=IO Code=2 "Not found".
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription_ + "\"";
}

}  // namespace foundation
