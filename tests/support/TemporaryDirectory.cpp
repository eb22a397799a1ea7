/*
 * Makes a unique directory with mkdtemp when constructed and removes its whole tree when
 * destroyed.
 */
#include "TemporaryDirectory.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace testsupport {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp rewrites the six Xs in place, so pattern then names the directory made.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory from " + pattern);
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // Errors are ignored, so a destructor never throws.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testsupport
