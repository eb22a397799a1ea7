#pragma once
// Where a persistent store lives and what kind it is.
#include <memory>
#include <string>

#include "foundation/NSObject.h"
#include "foundation/NSURL.h"

namespace store {

class NSPersistentStoreDescription : public foundation::NSObject {
 public:
  /// A description of the SQLite store at the file URL.
  explicit NSPersistentStoreDescription(std::shared_ptr<foundation::NSURL> url) : url_(std::move(url)) {}

  /// The store file's URL.
  std::shared_ptr<foundation::NSURL> URL() const { return url_; }
  /// The store type: always "SQLite".
  std::string type() const { return "SQLite"; }
  /// "<NSPersistentStoreDescription: 0x…> (type: SQLite, url: file:///…)"
  std::string description() const override;

 private:
  std::shared_ptr<foundation::NSURL> url_;
};

}  // namespace store
