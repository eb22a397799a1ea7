/*
 * Finds one main bundle per process and caches it. Resource lookups join a name and type onto the
 * bundle directory and check that a regular file is there. Info.plist is read once, on first use,
 * and supplies the bundle identifier.
 */
#include "NSBundle.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

#include "NSDictionary.h"

namespace foundation {

namespace {

std::mutex mainBundleMutex;
std::shared_ptr<NSBundle> mainBundleInstance;

// An empty VANTREL_BUNDLE counts as unset. If the executable's link cannot be read, the relative
// "Vantrel.app" resolves against the working directory.
std::filesystem::path locateMainBundle() {
  if (const char* dir = std::getenv("VANTREL_BUNDLE"); dir && *dir) return dir;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "Vantrel.app";
  return exe.parent_path() / "Vantrel.app";
}

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With the error_code overload, a missing or unreadable path is simply not a file, and nothing
  // throws.
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
  std::lock_guard lock(mainBundleMutex);
  if (!mainBundleInstance) mainBundleInstance = std::make_shared<NSBundle>(locateMainBundle());
  return mainBundleInstance;
}

void NSBundle::resetMainBundle() {
  std::lock_guard lock(mainBundleMutex);
  mainBundleInstance.reset();
}

std::optional<std::string> NSBundle::pathForResourceOfType(const std::string& name, const std::string& type) const {
  if (name.empty()) return std::nullopt;
  // An empty type gives the bare name: ("Info", "plist") gives root/Info.plist, and ("README", "")
  // gives root/README.
  const auto path = root_ / (type.empty() ? name : name + "." + type);
  if (!isRegularFile(path)) return std::nullopt;
  return path.string();
}

std::shared_ptr<NSURL> NSBundle::URLForResourceWithExtension(const std::string& name,
                                                             const std::string& extension) const {
  // ".wav" and "wav" both become type "wav"; only one leading dot is removed.
  const std::string type = (!extension.empty() && extension.front() == '.') ? extension.substr(1) : extension;
  const auto path = pathForResourceOfType(name, type);
  if (!path) return nullptr;
  return NSURL::fileURLWithPath(*path);
}

std::shared_ptr<NSDictionary> NSBundle::infoDictionary() const {
  if (!infoRead_) {
    // Set before reading, so a missing or malformed plist is not read again on later calls.
    infoRead_ = true;
    if (const auto path = pathForResourceOfType("Info", "plist")) info_ = NSDictionary::initWithContentsOfFile(*path);
  }
  return info_;
}

std::string NSBundle::bundleIdentifier() const {
  if (const auto info = infoDictionary()) {
    // A missing, non-string or empty identifier all fall through to the fixed default.
    if (const Value* id = info->objectForKey("CFBundleIdentifier"); id && id->asString() && !id->asString()->empty()) {
      return *id->asString();
    }
  }
  return "org.vantrel.Vantrel";
}

}  // namespace foundation
