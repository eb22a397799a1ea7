#pragma once
// A fresh directory under the system's temporary directory, removed with everything in it when
// the object goes.
#include <filesystem>
#include <string>

namespace testsupport {

class TemporaryDirectory {
 public:
  /// Makes "<tmp>/<prefix>XXXXXX"; throws std::runtime_error when it cannot.
  explicit TemporaryDirectory(const std::string& prefix = "vantrel-test-");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  /// The directory.
  const std::filesystem::path& path() const { return path_; }
  /// A path inside the directory.
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
