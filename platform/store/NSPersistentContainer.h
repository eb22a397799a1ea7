#pragma once
// A named persistent store (an SQLite file in the user's data directory) and its view context.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "store/NSManagedObjectContext.h"
#include "store/NSPersistentStoreDescription.h"

namespace store {

class SQLiteStore;

class NSPersistentContainer : public foundation::NSObject {
 public:
  /// Called once per load with the store's description and null, or an error when it failed.
  using LoadHandler = std::function<void(std::shared_ptr<NSPersistentStoreDescription>, foundation::NSErrorPtr)>;

  /// initWithName: a container whose store is "<name>.sqlite" in defaultDirectory(); nothing opens yet.
  static std::shared_ptr<NSPersistentContainer> initWithName(const std::string& name);

  explicit NSPersistentContainer(std::string name);
  ~NSPersistentContainer() override;

  /// The name given at creation.
  const std::string& name() const { return name_; }
  /// loadPersistentStoresWithCompletionHandler: opens (or creates) the store and calls the handler
  /// before returning. A second call after a successful load reports success without reopening.
  void loadPersistentStoresWithCompletionHandler(LoadHandler handler);
  /// The main-thread context; it saves nothing until the store has loaded.
  std::shared_ptr<NSManagedObjectContext> viewContext();
  /// The store file's path.
  std::filesystem::path storePath() const;

  /// $XDG_DATA_HOME (or ~/.local/share)/vantrel, read from the environment at each call.
  static std::filesystem::path defaultDirectory();

 private:
  std::string name_;
  std::shared_ptr<NSManagedObjectContext> viewContext_;
  std::shared_ptr<SQLiteStore> store_;
};

}  // namespace store
