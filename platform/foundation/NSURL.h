#pragma once
// Absolute addresses (file and network) and requests for them.
#include <memory>
#include <string>

#include "NSObject.h"

namespace foundation {

class NSURL : public NSObject {
 public:
  /// initWithString: an absolute URL with a scheme; none when the string is ill-formed.
  static std::shared_ptr<NSURL> initWithString(const std::string& string);
  /// A file URL for an absolute or relative filesystem path (made absolute).
  static std::shared_ptr<NSURL> fileURLWithPath(const std::string& path);

  const std::string& absoluteString() const { return absolute_; }
  std::string scheme() const;
  std::string host() const;
  /// The path component; for a file URL, the filesystem path (percent-decoded).
  std::string path() const;
  bool isFileURL() const;
  std::string description() const override { return absolute_; }

  explicit NSURL(std::string absolute) : absolute_(std::move(absolute)) {}

 private:
  std::string absolute_;
};

/// A request for an address, with the platform's default cache policy and time-out.
class NSURLRequest : public NSObject {
 public:
  enum class CachePolicy { UseProtocolCachePolicy = 0 };
  static std::shared_ptr<NSURLRequest> initWithURL(std::shared_ptr<NSURL> url);

  const std::shared_ptr<NSURL>& URL() const { return url_; }
  CachePolicy cachePolicy() const { return CachePolicy::UseProtocolCachePolicy; }
  double timeoutInterval() const { return 60.0; }

  explicit NSURLRequest(std::shared_ptr<NSURL> url) : url_(std::move(url)) {}

 private:
  std::shared_ptr<NSURL> url_;
};

}  // namespace foundation
