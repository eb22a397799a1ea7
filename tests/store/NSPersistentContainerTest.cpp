// The persistent container against real SQLite files in a temporary data directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "../foundation/TestSupport.h"
#include "foundation/Termination.h"
#include "store/NSPersistentContainer.h"

using namespace store;
using foundation::NSErrorPtr;
using foundation::Value;
using testing::HasSubstr;
using testsupport::ScopedEnv;
using testsupport::TemporaryDirectory;

namespace {

// calls counts how often the handler ran, so a test can tell one run from none or two.
struct LoadResult {
  int calls = 0;
  std::shared_ptr<NSPersistentStoreDescription> description;
  NSErrorPtr error;
};

LoadResult load(NSPersistentContainer& container) {
  LoadResult result;
  // The handler captures result by reference, so the tests rely on it running before
  // loadPersistentStoresWithCompletionHandler returns.
  container.loadPersistentStoresWithCompletionHandler(
      [&result](std::shared_ptr<NSPersistentStoreDescription> description, NSErrorPtr error) {
        ++result.calls;
        result.description = std::move(description);
        result.error = std::move(error);
      });
  return result;
}

// A value from the store file, read through a separate connection.
std::string queryFile(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // The read-only open cannot change the store. SQLITE_OPEN_URI lets callers pass a file: URI,
  // such as one with immutable=1.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string value = "<error>";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    value = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)
                ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                : "<none>";
  }
  // sqlite3_finalize and sqlite3_close accept null, so this cleanup runs on every path.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

// Runs a statement on the store file through a separate read-write connection, as another
// program would; true when it ran.
bool executeOnFile(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE, a missing file makes the open fail instead of creating a file. The
  // && runs the statement only after a successful open.
  const bool ok = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                  sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// A trigger that makes every write of the metadata table fail with "disk full", and its removal.
constexpr const char* kRefuseWrites =
    "CREATE TRIGGER refuse BEFORE INSERT ON vantrel_metadata BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
// SQLite reports an error from RAISE(ABORT) as SQLITE_CONSTRAINT, which the failed-save test
// checks.
constexpr const char* kAcceptWrites = "DROP TRIGGER refuse;";

// Members initialise in declaration order, so dir exists before data points XDG_DATA_HOME at it
// and before storeFile is built from it.
class ContainerTest : public ::testing::Test {
 protected:
  TemporaryDirectory dir;
  ScopedEnv data{"XDG_DATA_HOME", dir.path().string()};
  // This is where the tests expect a container named Orsavik to put its file: <data
  // home>/vantrel/<name>.sqlite.
  std::filesystem::path storeFile = dir / "vantrel" / "Orsavik.sqlite";
};

TEST_F(ContainerTest, LoadCreatesTheStoreFileInWALMode) {
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  EXPECT_EQ(container->name(), "Orsavik");
  EXPECT_EQ(NSPersistentContainer::defaultDirectory(), dir / "vantrel");
  // Creating the container touches no file; only the load does.
  EXPECT_FALSE(std::filesystem::exists(storeFile)) << "nothing opens before the load";

  const auto result = load(*container);
  EXPECT_EQ(result.calls, 1) << "the handler runs once, before the load returns";
  EXPECT_EQ(result.error, nullptr) << (result.error ? result.error->localizedDescription() : "");
  ASSERT_NE(result.description, nullptr);
  EXPECT_EQ(result.description->type(), "SQLite");
  EXPECT_EQ(result.description->URL()->path(), storeFile.string());

  EXPECT_TRUE(std::filesystem::is_regular_file(storeFile));
  // WAL mode is stored in the database file itself, so a separate connection reads "wal" only if
  // the load switched the file over.
  EXPECT_EQ(queryFile(storeFile, "PRAGMA journal_mode;"), "wal");
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='storeVersion';"), "1");
}

TEST_F(ContainerTest, SecondContainerOnTheSamePathLoadsWhileTheFirstIsOpen) {
  const auto first = NSPersistentContainer::initWithName("Orsavik");
  ASSERT_EQ(load(*first).error, nullptr);
  // The creation value is kept so the test can tell whether the second load re-created the store.
  const std::string created = queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='created';");

  const auto second = NSPersistentContainer::initWithName("Orsavik");
  const auto result = load(*second);
  EXPECT_EQ(result.error, nullptr);
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='created';"), created)
      << "an existing store is opened, not re-created";

  // A repeated load on the first container still calls its handler exactly once and succeeds.
  const auto again = load(*first);
  EXPECT_EQ(again.calls, 1);
  EXPECT_EQ(again.error, nullptr);
}

TEST_F(ContainerTest, AFileThatIsNotADatabaseIsReportedAndLeftUntouched) {
  // The second case begins with SQLite's 16-byte header string followed by 0x7f bytes, so at first
  // glance it looks like a database.
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"text", std::string("these are somebody's notes, not a database\n") + std::string(4096, 'x')},
      {"damaged header", std::string("SQLite format 3") + std::string(1, '\0') + std::string(8000, '\x7f')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The file is written before the container exists, so the load finds it in place of a store.
    testsupport::writeFile(storeFile, c.bytes);

    const auto container = NSPersistentContainer::initWithName("Orsavik");
    const auto result = load(*container);
    EXPECT_EQ(result.calls, 1);
    ASSERT_NE(result.error, nullptr);
    EXPECT_EQ(result.error->domain(), "NSSQLiteErrorDomain");
    EXPECT_NE(result.error->code(), 0);
    const auto& info = result.error->userInfo();
    EXPECT_EQ(info.at("path"), Value(storeFile.string()));
    ASSERT_TRUE(info.at("sqliteCode").isInteger());
    // The sqliteCode entry must equal the error's own code.
    EXPECT_EQ(*info.at("sqliteCode").asInteger(), result.error->code());
    ASSERT_TRUE(info.at("reason").isString());
    EXPECT_FALSE(info.at("reason").asString()->empty());
    EXPECT_THAT(result.error->localizedDescription(), HasSubstr(storeFile.string()));

    // Both the bytes and the directory listing are checked, because opening the file could leave
    // -wal or -shm files beside it.
    EXPECT_EQ(testsupport::readFile(storeFile), c.bytes) << "the file must not be changed";
    EXPECT_THAT(testsupport::listDirectory(storeFile.parent_path()), testing::ElementsAre("Orsavik.sqlite"))
        << "no journal or WAL files beside it";
    EXPECT_FALSE(container->viewContext()->hasChanges());
  }
}

TEST_F(ContainerTest, UnusableDataDirectoryIsReported) {
  testsupport::writeFile(dir / "plain-file", "x");
  // The data home is a regular file, so making the vantrel directory under it fails with ENOTDIR.
  ScopedEnv underAFile("XDG_DATA_HOME", (dir / "plain-file").string());  // mkdir gives ENOTDIR
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  const auto result = load(*container);
  EXPECT_EQ(result.calls, 1);
  ASSERT_NE(result.error, nullptr);
  EXPECT_EQ(result.error->domain(), "NSSQLiteErrorDomain");
  // The reported path is where the store would have gone, even though its directory could not be
  // made.
  EXPECT_EQ(result.error->userInfo().at("path"), Value((dir / "plain-file" / "vantrel" / "Orsavik.sqlite").string()));
  EXPECT_THAT(*result.error->userInfo().at("reason").asString(), HasSubstr("Not a directory"));
  EXPECT_EQ(testsupport::readFile(dir / "plain-file"), "x");
}

TEST_F(ContainerTest, SaveWithoutChangesIsANoOp) {
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  ASSERT_EQ(load(*container).error, nullptr);
  const auto context = container->viewContext();
  // Each call gives the same context, so changes noted through one handle are saved through
  // another.
  EXPECT_EQ(context, container->viewContext());
  EXPECT_FALSE(context->hasChanges());
  NSErrorPtr error;
  EXPECT_TRUE(context->save(&error));
  EXPECT_EQ(error, nullptr);
  // A save with nothing pending writes nothing, not even a changeCount row.
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "<none>");
}

TEST_F(ContainerTest, SaveWritesPendingChangesAndClearsThem) {
  {
    const auto container = NSPersistentContainer::initWithName("Orsavik");
    ASSERT_EQ(load(*container).error, nullptr);
    const auto context = container->viewContext();
    // Two notes give a saved changeCount of 2, so each noted change counts once.
    context->noteChange();
    context->noteChange();
    EXPECT_TRUE(context->hasChanges());
    NSErrorPtr error;
    EXPECT_TRUE(context->save(&error));
    EXPECT_EQ(error, nullptr);
    EXPECT_FALSE(context->hasChanges());
  }
  // The block has ended the first container's life before the file is queried and opened again.
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "2");

  // A later run adds to what the store already holds.
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  ASSERT_EQ(load(*container).error, nullptr);
  container->viewContext()->noteChange();
  EXPECT_TRUE(container->viewContext()->save(nullptr));
  // The count carries over between runs: 2 from the first run plus 1 gives 3.
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "3");
}

TEST_F(ContainerTest, AtTerminationTheFileAloneHoldsTheDataAndTheLogIsGone) {
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  ASSERT_EQ(load(*container).error, nullptr);
  container->viewContext()->noteChange();
  ASSERT_TRUE(container->viewContext()->save(nullptr));
  EXPECT_EQ(queryFile(storeFile, "PRAGMA journal_mode;"), "wal") << "WAL while running";
  // In WAL mode a commit goes to the -wal file first, and that file exists while a connection is
  // open.
  EXPECT_TRUE(std::filesystem::exists(storeFile.string() + "-wal"));

  foundation::runTerminationHandlers();  // what the application does after its delegate's save

  // The -wal and -shm files are gone after the handlers run, which shows the store was
  // checkpointed and closed.
  EXPECT_FALSE(std::filesystem::exists(storeFile.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(storeFile.string() + "-shm"));
  // Read as a file that nothing else goes with: no log is consulted.
  const std::string alone = "file:" + storeFile.string() + "?immutable=1";
  EXPECT_EQ(queryFile(alone, "SELECT count(*) FROM sqlite_master WHERE name='vantrel_metadata';"), "1");
  EXPECT_EQ(queryFile(alone, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "1");
  NSErrorPtr error;
  container->viewContext()->noteChange();
  EXPECT_FALSE(container->viewContext()->save(&error)) << "a closed store saves nothing";
  ASSERT_NE(error, nullptr);
  EXPECT_THAT(error->description(), HasSubstr("closed"));
}

TEST_F(ContainerTest, AFailedSaveGivesTheStoresErrorWritesNothingAndKeepsTheChanges) {
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  ASSERT_EQ(load(*container).error, nullptr);
  const auto context = container->viewContext();
  context->noteChange();
  context->noteChange();
  // The trigger is added through a separate connection while the container's connection stays
  // open. The changes were noted earlier, so the save can fail only on the write itself.
  ASSERT_TRUE(executeOnFile(storeFile, kRefuseWrites));

  NSErrorPtr error;
  EXPECT_FALSE(context->save(&error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->domain(), "NSSQLiteErrorDomain");
  // The trigger's RAISE(ABORT) yields SQLITE_CONSTRAINT, and its message reaches the description.
  EXPECT_EQ(error->code(), SQLITE_CONSTRAINT);
  EXPECT_THAT(error->description(), HasSubstr("disk full"));
  EXPECT_TRUE(context->hasChanges()) << "nothing was written, so the changes are still pending";
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "<none>");
  EXPECT_FALSE(context->save(nullptr)) << "the store still refuses";

  // Once the store takes writes again, the kept changes are saved, none twice.
  ASSERT_TRUE(executeOnFile(storeFile, kAcceptWrites));
  // Cleared so that the check below shows this save set no error.
  error.reset();
  EXPECT_TRUE(context->save(&error));
  EXPECT_EQ(error, nullptr);
  EXPECT_FALSE(context->hasChanges());
  // The count is 2, not 4: the two failed saves counted nothing, and the kept changes were written
  // once.
  EXPECT_EQ(queryFile(storeFile, "SELECT value FROM vantrel_metadata WHERE key='changeCount';"), "2");
}

TEST_F(ContainerTest, SaveBeforeAnyStoreLoadedFailsWithAnError) {
  const auto container = NSPersistentContainer::initWithName("Orsavik");
  const auto context = container->viewContext();
  // Without a loaded store, save succeeds only while no change is pending.
  EXPECT_TRUE(context->save(nullptr)) << "nothing to do is not a failure";
  context->noteChange();
  NSErrorPtr error;
  EXPECT_FALSE(context->save(&error));
  ASSERT_NE(error, nullptr);
  EXPECT_FALSE(error->localizedDescription().empty());
}

TEST(ContainerDirectory, FallsBackToTheHomeDirectory) {
  ScopedEnv noData("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", "/home/someone");
  // With no XDG_DATA_HOME, the directory is $HOME/.local/share/vantrel.
  EXPECT_EQ(NSPersistentContainer::defaultDirectory(), std::filesystem::path("/home/someone/.local/share/vantrel"));
  ScopedEnv relative("XDG_DATA_HOME", "relative/dir");
  // A relative XDG_DATA_HOME is ignored like an absent one, as the XDG base directory rules treat
  // such paths as invalid.
  EXPECT_EQ(NSPersistentContainer::defaultDirectory(), std::filesystem::path("/home/someone/.local/share/vantrel"));
}

}  // namespace
