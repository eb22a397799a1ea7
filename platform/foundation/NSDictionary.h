#pragma once
// Property-list files read as dictionaries (XML or binary, through libplist).
#include <memory>
#include <string>

#include "NSObject.h"
#include "Value.h"

namespace foundation {

class NSDictionary : public NSObject {
 public:
  /// The file's root dictionary; none when the file is missing, unreadable, not a property
  /// list, or its root is not a dictionary.
  static std::shared_ptr<NSDictionary> initWithContentsOfFile(const std::string& path);

  explicit NSDictionary(Dictionary entries) : entries_(std::move(entries)) {}

  /// The value under the key, or null when absent.
  const Value* objectForKey(const std::string& key) const;
  const Dictionary& entries() const { return entries_; }
  std::string description() const override { return describe(entries_); }

 private:
  Dictionary entries_;
};

/// Property-list codec shared by NSDictionary and NSUserDefaults.
namespace plist {
/// Parses XML or binary property-list bytes; none when they are not a property list.
std::optional<Value> parse(const std::string& bytes);
/// Serialises as an XML property list.
std::string toXML(const Value& value);
}  // namespace plist

}  // namespace foundation
