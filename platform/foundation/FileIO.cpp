#include "FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace foundation::fileio {

namespace {

Result failure(const char* step, int error = errno) { return Result{error, step}; }

// Closes a descriptor on scope exit.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

Result writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("write");
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// The temporary file's name before its six random characters.
std::string temporaryPrefix(const std::filesystem::path& path) { return "." + path.filename().string() + ".tmp-"; }

std::filesystem::path directoryOf(const std::filesystem::path& path) {
  return path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
}

Result syncDirectory(const std::filesystem::path& dir) {
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd < 0) return failure("open directory");
  if (::fsync(d.fd) != 0) return failure("fsync directory");
  return {};
}

}  // namespace

Result readFile(const std::filesystem::path& path, std::string& bytes) {
  // Non-blocking, so that opening a named pipe returns at once; a regular file reads the same.
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (f.fd < 0) return failure("open");
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return failure("stat");
  if (!S_ISREG(st.st_mode)) return Result{EINVAL, "check"};
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure("read");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return {};
}

std::filesystem::path resolveLinks(const std::filesystem::path& path) {
  std::filesystem::path current = path;
  // As many hops as the kernel allows before ELOOP.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(current, ec)) return current;
    const auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target : directoryOf(current) / target;
  }
  return current;
}

int removeStaleTemporaryFiles(const std::filesystem::path& path) {
  const auto dir = directoryOf(path);
  const std::string prefix = temporaryPrefix(path);
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const auto candidate = dir / name;
    // A writer holds its lock from creation to rename: a file whose lock can be taken is left over.
    Fd f{::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW)};
    if (f.fd < 0) continue;
    struct stat st;
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(candidate.c_str()) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

Result writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  const auto dir = directoryOf(path);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Result{ec.value(), "create directory"};

  std::string temp = (dir / (temporaryPrefix(path) + "XXXXXX")).string();
  Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
  if (f.fd < 0) return failure("create temporary file");
  auto discard = [&](Result r) {
    ::unlink(temp.c_str());
    return r;
  };
  // Tells removeStaleTemporaryFiles in another process that this file is being written.
  if (::flock(f.fd, LOCK_EX | LOCK_NB) != 0) return discard(failure("lock temporary file"));
  ::fchmod(f.fd, 0644);
  if (auto r = writeAll(f.fd, bytes); !r) return discard(r);
  if (::fsync(f.fd) != 0) return discard(failure("fsync"));
  // Renamed while still open and locked, so the file is never seen unlocked under its temporary name.
  if (::rename(temp.c_str(), path.c_str()) != 0) return discard(failure("rename"));
  const int closed = ::close(f.fd);
  f.fd = -1;
  if (closed != 0) return failure("close");
  return syncDirectory(dir);
}

Result moveAside(const std::filesystem::path& path, const std::string& suffix, std::filesystem::path& movedTo) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path target = path;
    target += suffix;
    if (attempt) target += "-" + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      movedTo = target;
      return syncDirectory(directoryOf(path));
    }
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return failure("rename");
    // The filesystem cannot refuse to replace: check first, then rename.
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) continue;
    if (::rename(path.c_str(), target.c_str()) != 0) return failure("rename");
    movedTo = target;
    return {};
  }
  return Result{EEXIST, "rename"};
}

}  // namespace foundation::fileio
