#pragma once
// Root of the platform's reference-counted objects: identity and a printable description.
#include <memory>
#include <string>
#include <typeinfo>

namespace foundation {

/// Signed integer of the platform's APIs (64 bits on every target we build for).
using NSInteger = long;
using NSUInteger = unsigned long;

/// Base of every platform object the application names. Objects live in std::shared_ptr;
/// "released" means the last owner lets go.
class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
  virtual ~NSObject() = default;

  /// The unqualified C++ class name of the dynamic type ("ViewController").
  std::string className() const;
  /// "<ClassName: 0x…>" by default; classes with a natural text override it.
  virtual std::string description() const;
};

/// The unqualified name of a type, as NSStringFromClass gives it.
std::string demangledClassName(const std::type_info& type);

}  // namespace foundation
