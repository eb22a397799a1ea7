#pragma once
// Per-application typed settings, persisted as an XML property list in the user's config directory.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "NSObject.h"
#include "NSURL.h"
#include "Value.h"

namespace foundation {

class NSUserDefaults : public NSObject {
 public:
  /// The application's defaults, read from disk on first use:
  /// $XDG_CONFIG_HOME (or ~/.config)/vantrel/<bundle identifier>.plist.
  static std::shared_ptr<NSUserDefaults> standardUserDefaults();
  /// Drops the shared instance, so the next standardUserDefaults() reads the file again (tests).
  static void resetStandardUserDefaults();

  /// Defaults backed by the given file. A file that cannot be read or parsed is reported on
  /// stderr and moved aside (suffix ".corrupt-<timestamp>"); the defaults then start empty.
  explicit NSUserDefaults(std::filesystem::path file);

  /// The stored value, or none.
  std::optional<Value> valueForKey(const std::string& key) const;
  /// Stores the value (none removes the key) and writes the file.
  void setObjectForKey(std::optional<Value> value, const std::string& key);
  /// Stores the URL's absolute string; a null URL removes the key.
  void setURLForKey(const std::shared_ptr<NSURL>& url, const std::string& key);
  /// Writes the file now by atomic replace (temporary file, fsync, rename); false on failure.
  bool synchronize();

  /// The file the defaults live in.
  const std::filesystem::path& filePath() const { return file_; }
  /// The default file location for a bundle identifier.
  static std::filesystem::path defaultFilePath(const std::string& bundleIdentifier);

 private:
  /// Reads the file at construction; a bad file is reported and moved aside.
  void load();
  /// Writes values_ to the file; the caller holds mutex_.
  bool writeLocked() const;

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  Dictionary values_;
};

}  // namespace foundation
