#pragma once
// The application bundle: a directory of resources (VANTREL_BUNDLE or Vantrel.app beside the binary).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "NSObject.h"
#include "NSURL.h"

namespace foundation {

class NSDictionary;

class NSBundle : public NSObject {
 public:
  /// The directory named by VANTREL_BUNDLE, else Vantrel.app beside the running binary.
  static std::shared_ptr<NSBundle> mainBundle();
  /// Forgets the cached main bundle so the next mainBundle() looks again (tests).
  static void resetMainBundle();

  explicit NSBundle(std::filesystem::path root) : root_(std::move(root)) {}

  std::string bundlePath() const { return root_.string(); }
  /// pathForResource:ofType: "name.type" in the bundle directory; none when absent.
  std::optional<std::string> pathForResourceOfType(const std::string& name, const std::string& type) const;
  /// URLForResource:withExtension: a leading dot of the extension is ignored; none when absent.
  std::shared_ptr<NSURL> URLForResourceWithExtension(const std::string& name, const std::string& extension) const;
  /// Info.plist of the bundle, read once; none when missing or malformed.
  std::shared_ptr<NSDictionary> infoDictionary() const;
  /// CFBundleIdentifier from Info.plist, or "org.vantrel.Vantrel" when it cannot be read.
  std::string bundleIdentifier() const;

 private:
  std::filesystem::path root_;
  mutable std::shared_ptr<NSDictionary> info_;
  mutable bool infoRead_ = false;
};

}  // namespace foundation
