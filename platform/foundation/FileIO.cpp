#include "FileIO.h"

#include <fcntl.h>
#include <stdio.h>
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

Result syncDirectory(const std::filesystem::path& dir) {
  Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (d.fd < 0) return failure("open directory");
  if (::fsync(d.fd) != 0) return failure("fsync directory");
  return {};
}

}  // namespace

Result readFile(const std::filesystem::path& path, std::string& bytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return failure("open");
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

Result writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  const auto dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Result{ec.value(), "create directory"};

  std::string temp = (dir / ("." + path.filename().string() + ".tmp-XXXXXX")).string();
  Fd f{::mkostemp(temp.data(), O_CLOEXEC)};
  if (f.fd < 0) return failure("create temporary file");
  auto discard = [&](Result r) {
    ::unlink(temp.c_str());
    return r;
  };
  ::fchmod(f.fd, 0644);
  if (auto r = writeAll(f.fd, bytes); !r) return discard(r);
  if (::fsync(f.fd) != 0) return discard(failure("fsync"));
  const int closed = ::close(f.fd);
  f.fd = -1;
  if (closed != 0) return discard(failure("close"));
  if (::rename(temp.c_str(), path.c_str()) != 0) return discard(failure("rename"));
  return syncDirectory(dir);
}

Result moveAside(const std::filesystem::path& path, const std::string& suffix, std::filesystem::path& movedTo) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::filesystem::path target = path;
    target += suffix;
    if (attempt) target += "-" + std::to_string(attempt);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      movedTo = target;
      return syncDirectory(path.parent_path().empty() ? "." : path.parent_path());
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
