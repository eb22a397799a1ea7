#pragma once
// An error with a domain, a code, a human-readable description and a user-information dictionary.
#include <memory>
#include <string>

#include "NSObject.h"
#include "Value.h"

namespace foundation {

class NSError : public NSObject {
 public:
  NSError(std::string domain, NSInteger code, std::string localizedDescription, Dictionary userInfo = {});

  const std::string& domain() const { return domain_; }
  NSInteger code() const { return code_; }
  const std::string& localizedDescription() const { return localizedDescription_; }
  const Dictionary& userInfo() const { return userInfo_; }

  /// "Error Domain=<domain> Code=<code> "<localizedDescription>""
  std::string description() const override;

 private:
  std::string domain_;
  NSInteger code_;
  std::string localizedDescription_;
  Dictionary userInfo_;
};

using NSErrorPtr = std::shared_ptr<NSError>;

/// Fills an optional out-parameter, as the platform's error-returning calls do.
inline void setError(NSErrorPtr* out, NSErrorPtr error) {
  if (out) *out = std::move(error);
}

}  // namespace foundation
