#include "NSUserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// What a path that is not a regular file is, for the message.
const char* fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something else";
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
  std::shared_ptr<NSUserDefaults> dropped;
  {
    std::lock_guard lock(standardMutex);
    dropped = std::move(standardInstance);
  }
  // Another owner may keep it alive: what is pending is written now.
  if (dropped) dropped->writePending(false);
}

void NSUserDefaults::flushStandardUserDefaults() {
  std::shared_ptr<NSUserDefaults> current;
  {
    std::lock_guard lock(standardMutex);
    current = standardInstance;
  }
  if (current) current->writePending(false);
}

std::filesystem::path NSUserDefaults::defaultFilePath(const std::string& bundleIdentifier) {
  std::string name = bundleIdentifier.empty() ? "org.vantrel.Vantrel" : bundleIdentifier;
  for (char& c : name) {
    if (c == '/') c = '_';  // an identifier never names a directory
  }
  return userConfigDirectory() / "vantrel" / (name + ".plist");
}

NSUserDefaults::NSUserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  load();
  writer_ = std::thread([this] { writeLoop(); });
}

NSUserDefaults::~NSUserDefaults() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  writer_.join();
  writePending(false);
}

void NSUserDefaults::load() {
  const auto target = fileio::resolveLinks(file_);
  fileio::removeStaleTemporaryFiles(target);

  // Looked at before anything opens it: a named pipe or a device must not block the start.
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    // First run, or a directory that does not exist yet: nothing stored. A broken directory
    // chain (ENOTDIR) is not the file's fault; writes will report it.
    if (errno == ENOENT || errno == ENOTDIR) return;
    leaveAlone(target, std::string("cannot look at it: ") + std::strerror(errno));
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    leaveAlone(target, std::string("is not a regular file but ") + fileKind(st.st_mode));
    return;
  }

  std::string bytes;
  if (const auto read = fileio::readFile(target, bytes); !read) {
    // Whatever stops the read (permissions above all), the file may hold good settings: keep it.
    leaveAlone(target, "cannot " + read.step + " it: " + std::strerror(read.error));
    return;
  }
  std::string cause;
  if (const auto root = plist::parse(bytes); !root) {
    cause = "not a property list";
  } else if (!root->isDictionary()) {
    cause = "root is not a dictionary";
  } else {
    values_ = *root->asDictionary();
    return;
  }

  // Keep the bad file for inspection, out of the way of the next write.
  std::filesystem::path movedTo;
  const auto moved = fileio::moveAside(target, ".corrupt-" + utcTimestamp(), movedTo);
  if (moved) {
    std::fprintf(stderr, "vantrel: user defaults %s: %s; moved aside to %s, starting empty\n", target.c_str(),
                 cause.c_str(), movedTo.c_str());
  } else {
    std::fprintf(stderr, "vantrel: user defaults %s: %s; could not move it aside (%s: %s), starting empty\n",
                 target.c_str(), cause.c_str(), moved.step.c_str(), std::strerror(moved.error));
  }
}

void NSUserDefaults::leaveAlone(const std::filesystem::path& target, const std::string& cause) {
  writable_ = false;
  std::fprintf(stderr, "vantrel: user defaults %s: %s; left as it is, settings are kept in memory for this run\n",
               target.c_str(), cause.c_str());
}

std::optional<Value> NSUserDefaults::valueForKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void NSUserDefaults::setObjectForKey(std::optional<Value> value, const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    if (value) values_.insert_or_assign(key, std::move(*value));
    else values_.erase(key);
    ++generation_;
  }
  changed_.notify_one();
}

void NSUserDefaults::setURLForKey(const std::shared_ptr<NSURL>& url, const std::string& key) {
  setObjectForKey(url ? std::optional<Value>(url->absoluteString()) : std::nullopt, key);
}

bool NSUserDefaults::synchronize() { return writePending(true); }

void NSUserDefaults::writeLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || generation_ > writtenGeneration_; });
      if (stopping_) return;  // the destructor writes what is pending
    }
    writePending(false);
  }
}

bool NSUserDefaults::writePending(bool evenIfUnchanged) {
  // One write at a time, each of the newest values. The wait is bounded: in a child made by fork
  // (a death test) a writer thread caught midway no longer exists to let go.
  std::unique_lock writing(writeMutex_, std::defer_lock);
  (void)writing.try_lock_for(std::chrono::seconds(2));

  std::unique_lock lock(mutex_);
  if (!writable_) {
    writtenGeneration_ = generation_;
    return false;
  }
  if (generation_ == writtenGeneration_ && !evenIfUnchanged) return lastWriteSucceeded_;
  const auto generation = generation_;
  const Value snapshot(values_);
  lock.unlock();
  // Sets made while this write runs are picked up by the next one: writes coalesce.
  const auto target = fileio::resolveLinks(file_);
  const auto result = fileio::writeFileAtomically(target, plist::toXML(snapshot));
  if (!result) {
    std::fprintf(stderr, "vantrel: could not write user defaults %s (%s: %s)\n", target.c_str(),
                 result.step.c_str(), std::strerror(result.error));
  }
  lock.lock();
  lastWriteSucceeded_ = static_cast<bool>(result);
  writtenGeneration_ = std::max(writtenGeneration_, generation);
  return lastWriteSucceeded_;
}

}  // namespace foundation
