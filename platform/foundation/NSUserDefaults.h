#pragma once
// Per-application typed settings, persisted as an XML property list in the user's config directory.
// Sets change the values at once and leave the file to a writer thread of the defaults' own.
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "NSObject.h"
#include "NSURL.h"
#include "Value.h"

namespace foundation {

class NSUserDefaults : public NSObject {
 public:
  /// The application's defaults, read from disk on first use:
  /// $XDG_CONFIG_HOME (or ~/.config)/vantrel/<bundle identifier>.plist.
  static std::shared_ptr<NSUserDefaults> standardUserDefaults();
  /// Writes the shared instance's pending changes and drops it, so the next
  /// standardUserDefaults() reads the file again.
  static void resetStandardUserDefaults();
  /// Writes what is pending in the shared instance, if there is one, on the calling thread.
  static void flushStandardUserDefaults();

  /// Defaults backed by the given file (a symbolic link is followed; its target is written).
  /// Leftover temporary files of an interrupted write are removed. A file that is not a property
  /// list is reported on stderr and moved aside (suffix ".corrupt-<timestamp>"); a file that cannot
  /// be read, or a path that is not a regular file, is reported and left alone: the defaults then
  /// live in memory only for this run.
  explicit NSUserDefaults(std::filesystem::path file);
  /// Writes what is pending, then stops the writer thread.
  ~NSUserDefaults() override;
  NSUserDefaults(const NSUserDefaults&) = delete;
  NSUserDefaults& operator=(const NSUserDefaults&) = delete;

  /// The stored value, or none.
  std::optional<Value> valueForKey(const std::string& key) const;
  /// Stores the value (none removes the key); the writer thread writes the file soon after.
  void setObjectForKey(std::optional<Value> value, const std::string& key);
  /// Stores the URL's absolute string; a null URL removes the key.
  void setURLForKey(const std::shared_ptr<NSURL>& url, const std::string& key);
  /// Writes every value set so far to disk on the calling thread (atomic replace: temporary file,
  /// fsync, rename, directory fsync); false when the write failed or the file is not written to.
  bool synchronize();

  /// The file the defaults live in, as given.
  const std::filesystem::path& filePath() const { return file_; }
  /// The default file location for a bundle identifier.
  static std::filesystem::path defaultFilePath(const std::string& bundleIdentifier);

 private:
  /// Reads the file at construction; a bad file is reported and moved aside or left alone.
  void load();
  /// Reports why the file is left alone and keeps every write away from it.
  void leaveAlone(const std::filesystem::path& target, const std::string& cause);
  /// The writer thread: writes the newest values whenever they changed, until stopped.
  void writeLoop();
  /// Writes the newest values when they changed since the last write (or anyway); the result.
  bool writePending(bool evenIfUnchanged);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  /// Held for the whole of one write, so that writes never overlap.
  std::timed_mutex writeMutex_;
  std::condition_variable changed_;
  Dictionary values_;
  /// False when the file must not be replaced (unreadable, or not a regular file).
  bool writable_ = true;
  /// Counts changes; the writer has written up to writtenGeneration_.
  std::uint64_t generation_ = 0;
  std::uint64_t writtenGeneration_ = 0;
  bool lastWriteSucceeded_ = true;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace foundation
