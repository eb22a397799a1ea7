#pragma once
// Whole-file reads and crash-safe writes, reporting the errno of what failed.
#include <filesystem>
#include <string>

namespace foundation::fileio {

/// Outcome of a file operation: error is 0 on success, else the errno that stopped it.
struct Result {
  int error = 0;
  /// What was being done when it failed ("open", "read", "fsync", "rename"…).
  std::string step;
  /// True when the operation succeeded.
  explicit operator bool() const { return error == 0; }
};

/// Reads the whole file into bytes. Only a regular file is read: anything else (a named pipe, a
/// device, a directory) fails with EINVAL at the step "check", without blocking.
Result readFile(const std::filesystem::path& path, std::string& bytes);

/// The path a chain of symbolic links ends at (the path itself when it is no link); a dangling
/// link gives the path it points to, so that a write creates the target and keeps the link.
std::filesystem::path resolveLinks(const std::filesystem::path& path);

/// Removes the temporary files that writeFileAtomically left beside the file when a process was
/// killed mid-write. A temporary file that a live write holds is left alone. Returns how many went.
int removeStaleTemporaryFiles(const std::filesystem::path& path);

/// Replaces the file atomically: a temporary file in the same directory is written and fsynced,
/// renamed over the target, and the directory is fsynced. Creates missing parent directories.
/// The temporary file never outlives a failure, and is locked while written.
Result writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);

/// Renames the file to "<path><suffix>", adding "-1", "-2"… when that name is taken, so nothing
/// existing is ever replaced. On success, movedTo holds the new path.
Result moveAside(const std::filesystem::path& path, const std::string& suffix, std::filesystem::path& movedTo);

}  // namespace foundation::fileio
