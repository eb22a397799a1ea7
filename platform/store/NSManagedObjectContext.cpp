/*
 * Counts changes made since the last save and, on save, writes the running total into the store's
 * metadata inside one transaction. attachStore seeds the saved total from the store so counts
 * continue across runs.
 */
#include "NSManagedObjectContext.h"

#include <cstdlib>

#include "SQLiteStore.h"

namespace store {

namespace {
// Cocoa's code for "the store could not be saved", used when no store is loaded.
constexpr foundation::NSInteger kPersistentStoreSaveError = 134030;
}  // namespace

NSManagedObjectContext::NSManagedObjectContext() = default;
NSManagedObjectContext::~NSManagedObjectContext() = default;

bool NSManagedObjectContext::hasChanges() const { return pendingChanges_ > 0; }

bool NSManagedObjectContext::save(foundation::NSErrorPtr* error) {
  // Nothing pending succeeds even with no store attached.
  if (!hasChanges()) return true;
  if (!store_) {
    foundation::setError(error, std::make_shared<foundation::NSError>(
                                    "NSCocoaErrorDomain", kPersistentStoreSaveError,
                                    "The changes cannot be saved: no persistent store is loaded."));
    return false;
  }
  foundation::NSErrorPtr failure;
  // With 5 changes saved before and 3 pending, "8" is written as the new count.
  const long total = savedChanges_ + pendingChanges_;
  const bool ok = store_->execute("BEGIN IMMEDIATE;", &failure) &&
                  store_->setMetadata("changeCount", std::to_string(total), &failure) &&
                  store_->execute("COMMIT;", &failure);
  if (!ok) {
    // Any failed step rolls back; the counters are untouched, so the changes stay pending for the
    // next save.
    store_->execute("ROLLBACK;", nullptr);
    foundation::setError(error, failure);
    return false;
  }
  savedChanges_ = total;
  pendingChanges_ = 0;
  return true;
}

void NSManagedObjectContext::noteChange() { ++pendingChanges_; }

void NSManagedObjectContext::attachStore(std::shared_ptr<SQLiteStore> store) {
  store_ = std::move(store);
  // Continue the saved count of this store so a later save adds to it.
  std::string count;
  if (store_ && store_->queryText("SELECT value FROM vantrel_metadata WHERE key = 'changeCount';", count, nullptr)) {
    // A non-numeric value parses as 0; a missing row keeps the previous total.
    savedChanges_ = std::strtol(count.c_str(), nullptr, 10);
  }
}

}  // namespace store
