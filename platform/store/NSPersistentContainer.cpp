/*
 * Opens one SQLite store under the user's data directory, named after the container, and connects
 * it to the view context. The load is done once; later loads report success at once. A termination
 * handler closes the store's connection at process exit.
 */
#include "NSPersistentContainer.h"

#include <sqlite3.h>

#include <cstdlib>
#include <system_error>

#include "SQLiteStore.h"
#include "foundation/Termination.h"
#include "foundation/UserDirectories.h"

namespace store {

std::shared_ptr<NSPersistentContainer> NSPersistentContainer::initWithName(const std::string& name) {
  return std::make_shared<NSPersistentContainer>(name);
}

NSPersistentContainer::NSPersistentContainer(std::string name)
    : name_(std::move(name)), viewContext_(std::make_shared<NSManagedObjectContext>()) {}

NSPersistentContainer::~NSPersistentContainer() = default;

std::filesystem::path NSPersistentContainer::defaultDirectory() {
  return foundation::userDataDirectory() / "vantrel";
}

std::filesystem::path NSPersistentContainer::storePath() const { return defaultDirectory() / (name_ + ".sqlite"); }

void NSPersistentContainer::loadPersistentStoresWithCompletionHandler(LoadHandler handler) {
  const auto path = storePath();
  auto description = std::make_shared<NSPersistentStoreDescription>(foundation::NSURL::fileURLWithPath(path));
  // Already loaded: the handler gets a fresh description of the same path and no error, and
  // nothing is reopened.
  if (store_) {
    if (handler) handler(description, nullptr);
    return;
  }

  foundation::NSErrorPtr error;
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // A directory that cannot be made is reported with SQLITE_CANTOPEN and the store is not opened.
  if (ec) {
    error = SQLiteStore::makeError(path, SQLITE_CANTOPEN, "Cannot create the directory for the persistent store",
                                   ec.message());
  } else if (auto opened = SQLiteStore::open(path, &error)) {
    store_ = std::move(opened);
    viewContext_->attachStore(store_);
    // The log stays in WAL mode while the application runs; at termination, after the delegate's
    // save, the connection closes so that the .sqlite file alone holds the data.
    foundation::addTerminationHandler([weakStore = std::weak_ptr<SQLiteStore>(store_)] {
      if (const auto store = weakStore.lock()) store->close();
    });
  }
  // Called in every case, with the error from the directory or open step, or none after a
  // successful open.
  if (handler) handler(description, error);
}

std::shared_ptr<NSManagedObjectContext> NSPersistentContainer::viewContext() { return viewContext_; }

}  // namespace store
