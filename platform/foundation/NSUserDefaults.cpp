#include "NSUserDefaults.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "FileIO.h"
#include "NSBundle.h"
#include "NSDictionary.h"
#include "UserDirectories.h"

namespace foundation {

namespace {

std::mutex standardMutex;
std::shared_ptr<NSUserDefaults> standardInstance;

// "20250131T235959Z": when the file was moved aside, sortable and free of ':'.
std::string utcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

}  // namespace

std::shared_ptr<NSUserDefaults> NSUserDefaults::standardUserDefaults() {
  std::lock_guard lock(standardMutex);
  if (!standardInstance) {
    standardInstance = std::make_shared<NSUserDefaults>(defaultFilePath(NSBundle::mainBundle()->bundleIdentifier()));
  }
  return standardInstance;
}

void NSUserDefaults::resetStandardUserDefaults() {
  std::lock_guard lock(standardMutex);
  standardInstance.reset();
}

std::filesystem::path NSUserDefaults::defaultFilePath(const std::string& bundleIdentifier) {
  std::string name = bundleIdentifier.empty() ? "org.vantrel.Vantrel" : bundleIdentifier;
  for (char& c : name) {
    if (c == '/') c = '_';  // an identifier never names a directory
  }
  return userConfigDirectory() / "vantrel" / (name + ".plist");
}

NSUserDefaults::NSUserDefaults(std::filesystem::path file) : file_(std::move(file)) { load(); }

void NSUserDefaults::load() {
  std::string bytes;
  const auto read = fileio::readFile(file_, bytes);
  // First run, or a directory that does not exist yet: nothing stored. A broken directory
  // chain (ENOTDIR) is not the file's fault; writes will report it.
  if (!read && (read.error == ENOENT || read.error == ENOTDIR)) return;

  std::string cause;
  if (!read) {
    cause = "cannot " + read.step + ": " + std::strerror(read.error);
  } else if (const auto root = plist::parse(bytes); !root) {
    cause = "not a property list";
  } else if (!root->isDictionary()) {
    cause = "root is not a dictionary";
  } else {
    values_ = *root->asDictionary();
    return;
  }

  // Keep the bad file for inspection, out of the way of the next write.
  std::filesystem::path movedTo;
  const auto moved = fileio::moveAside(file_, ".corrupt-" + utcTimestamp(), movedTo);
  if (moved) {
    std::fprintf(stderr, "vantrel: user defaults %s: %s; moved aside to %s, starting empty\n", file_.c_str(),
                 cause.c_str(), movedTo.c_str());
  } else {
    std::fprintf(stderr, "vantrel: user defaults %s: %s; could not move it aside (%s: %s), starting empty\n",
                 file_.c_str(), cause.c_str(), moved.step.c_str(), std::strerror(moved.error));
  }
}

std::optional<Value> NSUserDefaults::valueForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void NSUserDefaults::setObjectForKey(std::optional<Value> value, const std::string& key) {
  std::lock_guard lock(mutex_);
  if (value) values_.insert_or_assign(key, std::move(*value));
  else values_.erase(key);
  writeLocked();
}

void NSUserDefaults::setURLForKey(const std::shared_ptr<NSURL>& url, const std::string& key) {
  setObjectForKey(url ? std::optional<Value>(url->absoluteString()) : std::nullopt, key);
}

bool NSUserDefaults::synchronize() {
  std::lock_guard lock(mutex_);
  return writeLocked();
}

bool NSUserDefaults::writeLocked() const {
  const auto written = fileio::writeFileAtomically(file_, plist::toXML(Value(values_)));
  if (!written) {
    std::fprintf(stderr, "vantrel: could not write user defaults %s (%s: %s)\n", file_.c_str(),
                 written.step.c_str(), std::strerror(written.error));
  }
  return static_cast<bool>(written);
}

}  // namespace foundation
