#pragma once
// The container's view context: pending changes and their save to the store.
#include <memory>
#include <optional>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSObject.h"

namespace store {

class SQLiteStore;

class NSManagedObjectContext : public foundation::NSObject {
 public:
  NSManagedObjectContext();
  ~NSManagedObjectContext() override;

  /// True when changes are waiting to be saved.
  bool hasChanges() const;
  /// save: writes pending changes in one transaction; true when nothing was pending or all were
  /// written, else false with the error. Failed changes stay pending.
  bool save(foundation::NSErrorPtr* error);

  /// Records one change to the stored data; the next save adds it to the store's change count.
  void noteChange();

  /// Connects the context to the loaded store (called by the container).
  void attachStore(std::shared_ptr<SQLiteStore> store);

 private:
  std::shared_ptr<SQLiteStore> store_;
  int pendingChanges_ = 0;
  long savedChanges_ = 0;
};

}  // namespace store
