#include "Fatal.h"

#include <cstdio>
#include <cstdlib>

#include "NSUserDefaults.h"

namespace foundation {

void fatalError(const std::string& category, const std::string& message, const std::string& source, int line) {
  std::fprintf(stderr, "%s:%d: %s: %s\n", source.c_str(), line, category.c_str(), message.c_str());
  std::fflush(stderr);
  // What the application set before the failure still reaches the disk.
  NSUserDefaults::flushStandardUserDefaults();
  std::abort();
}

}  // namespace foundation
