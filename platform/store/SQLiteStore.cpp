/*
 * Opens an SQLite file as a persistent store and wraps its statements so that every failure
 * becomes an NSError. open() runs read-only checks before anything writes. It then sets the
 * journal and sync modes and seeds the metadata table in one transaction. execute, queryText and
 * setMetadata each refuse to run once close() has cleared the connection, reporting closedError
 * instead. Error codes go through makeError with only the primary SQLite code kept.
 */
#include "SQLiteStore.h"

#include <sqlite3.h>

#include <cstring>

namespace store {

namespace {

// Created on a new store; a Core-Data-like store keeps its identity and version here.
constexpr const char* kCreateMetadata =
    "CREATE TABLE IF NOT EXISTS vantrel_metadata (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";

}  // namespace

// The description reads "<what> at <path>: <reason>"; userInfo repeats the path, code and raw
// reason separately.
foundation::NSErrorPtr SQLiteStore::makeError(const std::filesystem::path& path, int code, const std::string& what,
                                              const std::string& reason) {
  foundation::Dictionary info{
      {"path", foundation::Value(path.string())},
      {"sqliteCode", foundation::Value(code)},
      {"reason", foundation::Value(reason)},
  };
  return std::make_shared<foundation::NSError>(kSQLiteErrorDomain, code,
                                               what + " at " + path.string() + ": " + reason, std::move(info));
}

foundation::NSErrorPtr SQLiteStore::lastError(const std::string& what) const {
  // Extended result codes are on, so the mask keeps the primary code: SQLITE_IOERR_READ (266)
  // becomes SQLITE_IOERR (10).
  return makeError(path_, sqlite3_errcode(db_) & 0xff, what, sqlite3_errmsg(db_));
}

std::unique_ptr<SQLiteStore> SQLiteStore::open(const std::filesystem::path& path, foundation::NSErrorPtr* error) {
  sqlite3* db = nullptr;
  // NOFOLLOW refuses a path that is a symbolic link; FULLMUTEX serialises use of the one
  // connection across threads.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite may return a handle even on failure, and its message is more specific than the code's
    // generic text.
    const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    foundation::setError(error, makeError(path, rc & 0xff, "Cannot open the persistent store", reason));
    return nullptr;
  }
  // The store owns the connection from here, so each early return below closes it through the
  // destructor.
  std::unique_ptr<SQLiteStore> store(new SQLiteStore(path, db));
  sqlite3_extended_result_codes(db, 1);
  // Waits up to five seconds for another connection's lock before a statement fails with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db, 5000);

  // Read before anything writes: a file that is not a database fails here, untouched.
  std::string ignored;
  if (!store->queryText("SELECT count(*) FROM sqlite_master;", ignored, error)) return nullptr;
  std::string check;
  // quick_check(1) stops at the first problem: a sound file answers the single row "ok", anything
  // else is that problem's text.
  if (!store->queryText("PRAGMA quick_check(1);", check, error)) return nullptr;
  if (check != "ok") {
    foundation::setError(error, makeError(path, SQLITE_CORRUPT, "The integrity check failed for the persistent store", check));
    return nullptr;
  }

  std::string mode;
  if (!store->queryText("PRAGMA journal_mode=WAL;", mode, error)) return nullptr;
  if (!store->execute("PRAGMA synchronous=FULL;", error)) return nullptr;
  // BEGIN IMMEDIATE takes the write lock up front; INSERT OR IGNORE keeps existing storeVersion
  // and created values, so reopening a store changes nothing.
  if (!store->execute(std::string("BEGIN IMMEDIATE;") + kCreateMetadata +
                          "INSERT OR IGNORE INTO vantrel_metadata VALUES ('storeVersion', '1');"
                          "INSERT OR IGNORE INTO vantrel_metadata VALUES ('created', strftime('%Y-%m-%dT%H:%M:%SZ','now'));"
                          "COMMIT;",
                      error)) {
    // sqlite3_exec stops at the failing statement and leaves the transaction open; the rollback
    // undoes partial work and its own error is dropped.
    store->execute("ROLLBACK;", nullptr);
    return nullptr;
  }
  return store;
}

SQLiteStore::~SQLiteStore() { close(); }

// sqlite3_close_v2 accepts null, so a second close does nothing; clearing db_ makes later calls
// report closedError.
void SQLiteStore::close() {
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

foundation::NSErrorPtr SQLiteStore::closedError() const {
  return makeError(path_, SQLITE_MISUSE, "The persistent store is closed", "the application is terminating");
}

// sqlite3_exec runs each statement of the string in turn; the SQLite-allocated message is freed
// whether or not it succeeded.
bool SQLiteStore::execute(const std::string& sql, foundation::NSErrorPtr* error) {
  if (!db_) {
    foundation::setError(error, closedError());
    return false;
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  const std::string reason = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  if (rc == SQLITE_OK) return true;
  foundation::setError(error, makeError(path_, rc & 0xff, "Cannot update the persistent store", reason));
  return false;
}

// Only one step is taken: a query with no rows succeeds with an empty result, and a NULL value
// also reads as empty.
bool SQLiteStore::queryText(const std::string& sql, std::string& result, foundation::NSErrorPtr* error) {
  if (!db_) {
    foundation::setError(error, closedError());
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    foundation::setError(error, lastError("Cannot read the persistent store"));
    return false;
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    const auto* text = sqlite3_column_text(statement, 0);
    result = text ? reinterpret_cast<const char*>(text) : "";
  } else {
    result.clear();
  }
  const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  // The error is read before finalizing so its message belongs to this step.
  if (!ok) foundation::setError(error, lastError("Cannot read the persistent store"));
  sqlite3_finalize(statement);
  return ok;
}

// Bound parameters need no quoting and SQLITE_TRANSIENT makes SQLite copy both strings; an
// existing key is replaced. Without an open transaction the write commits by itself.
bool SQLiteStore::setMetadata(const std::string& key, const std::string& value, foundation::NSErrorPtr* error) {
  if (!db_) {
    foundation::setError(error, closedError());
    return false;
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO vantrel_metadata (key, value) VALUES (?1, ?2);", -1, &statement,
                         nullptr) != SQLITE_OK) {
    foundation::setError(error, lastError("Cannot write the persistent store"));
    return false;
  }
  sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(statement, 2, value.c_str(), -1, SQLITE_TRANSIENT);
  const int rc = sqlite3_step(statement);
  if (rc != SQLITE_DONE) foundation::setError(error, lastError("Cannot write the persistent store"));
  sqlite3_finalize(statement);
  return rc == SQLITE_DONE;
}

}  // namespace store
