// Termination: the stored loop name is cleared, the store is created and saved, and a store that
// fails ends the process with the fatal report.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "AppDelegate.h"
#include "AppFixture.h"
#include "foundation/NSUserDefaults.h"

namespace apptest {
namespace {

class Termination : public AppFixture {
 protected:
  // Calls the delegate's termination handler on the shared application, the same entry point each
  // test below drives.
  void terminate() { delegate_->applicationWillTerminate(*ui::UIApplication::sharedApplication()); }
  // Resets the shared defaults object before the lookup, so the key is read through a newly
  // obtained object rather than the one the test wrote into.
  bool storedNameOnDisk() {
    foundation::NSUserDefaults::resetStandardUserDefaults();
    return foundation::NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive").has_value();
  }
  // Each test gets its own delegate, and the persistent container is made on it at first use.
  std::shared_ptr<AppDelegate> delegate_ = std::make_shared<AppDelegate>();
};

TEST_F(Termination, ClearsTheKeyWhetherOrNotANameIsStoredAndCreatesTheStore) {
  // Both passes use the same delegate, so the second one also shows that terminating again with no
  // name stored still clears the key and keeps the store.
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    if (stored) foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s3"), "fileNameActive");
    terminate();
    EXPECT_FALSE(storedNameOnDisk());
    EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "vantrel" / "Orsavik.sqlite"));
  }
}

TEST_F(Termination, TheContainerIsMadeOnceAndKept) {
  const auto first = delegate_->persistentContainer();
  EXPECT_EQ(first->name(), "Orsavik");
  EXPECT_EQ(delegate_->persistentContainer(), first);
}

using TerminationDeathTest = Termination;

// The alias gives these tests a suite name ending in DeathTest, which gtest runs before the other
// suites.
TEST_F(TerminationDeathTest, AStoreThatCannotLoadEndsWithLine139) {
  // A data directory below a regular file cannot be created.
  std::ofstream(root_ / "blocker") << "not a directory";
  // The child forked by EXPECT_DEATH inherits this variable, so its store directory lies beneath a
  // regular file.
  setenv("XDG_DATA_HOME", (root_ / "blocker" / "data").c_str(), 1);
  EXPECT_DEATH(terminate(), "AppDelegate:139: Fatal error: Unresolved error Error Domain=.+, \\[.*\"path\": ");
}

TEST_F(TerminationDeathTest, AStoreFileThatIsNotADatabaseEndsWithLine139AndIsKept) {
  const auto path = root_ / "data" / "vantrel" / "Orsavik.sqlite";
  std::filesystem::create_directories(path.parent_path());
  const std::string bytes = "these are someone's notes, not a database\n";
  std::ofstream(path) << bytes;
  // After the fatal report the file must hold the same bytes, so a failed load neither replaces
  // nor deletes it.
  EXPECT_DEATH(terminate(), "AppDelegate:139: Fatal error: Unresolved error ");
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST_F(TerminationDeathTest, AFailedSaveEndsWithLine156AfterTheKeyWasCleared) {
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s3"), "fileNameActive");
  // The death happens in a forked child, so the check at the end only passes if the child itself
  // wrote the cleared key to disk before the save failed.
  ASSERT_TRUE(foundation::NSUserDefaults::standardUserDefaults()->synchronize());  // on disk before the end
  const auto context = delegate_->persistentContainer()->viewContext();
  // Marks the context dirty so that terminating attempts a save.
  context->noteChange();
  // Another program's trigger makes the store refuse the save's write.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((root_ / "data" / "vantrel" / "Orsavik.sqlite").c_str(), &db), SQLITE_OK);
  // A separate connection adds a trigger on the store's metadata table. RAISE(ABORT) fails the
  // insert with SQLite's constraint code, 19, which the expected report names.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TRIGGER refuse BEFORE INSERT ON vantrel_metadata "
                         "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_DEATH(terminate(),
               "AppDelegate:156: Fatal error: Unresolved error Error Domain=NSSQLiteErrorDomain Code=19 "
               "\".*disk full.*\", \\[.*\"path\": ");
  EXPECT_FALSE(storedNameOnDisk()) << "the key is cleared before the save is tried";
}

TEST_F(Termination, PendingChangesAreSaved) {
  const auto context = delegate_->persistentContainer()->viewContext();
  context->noteChange();
  terminate();
  // No pending changes after terminating means the save went through.
  EXPECT_FALSE(context->hasChanges());
}

}  // namespace
}  // namespace apptest
