#pragma once
// One open SQLite store file: opening with checks, and statements that report NSErrors.
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/NSError.h"

struct sqlite3;

namespace store {

/// Error domain of every failure of the SQLite store.
inline constexpr const char* kSQLiteErrorDomain = "NSSQLiteErrorDomain";

/// An open, checked database connection. Not copyable; closed when released.
class SQLiteStore {
 public:
  /// Opens or creates the file, checks it is a usable database, switches it to WAL and makes
  /// sure the metadata table exists. Never writes to a file that is not a database. Returns
  /// null and fills error on failure.
  static std::unique_ptr<SQLiteStore> open(const std::filesystem::path& path, foundation::NSErrorPtr* error);

  ~SQLiteStore();
  SQLiteStore(const SQLiteStore&) = delete;
  SQLiteStore& operator=(const SQLiteStore&) = delete;

  /// Runs SQL statements that return no rows; false and error on failure.
  bool execute(const std::string& sql, foundation::NSErrorPtr* error);
  /// Runs a query returning one text value (first column of the first row); false on failure.
  bool queryText(const std::string& sql, std::string& result, foundation::NSErrorPtr* error);
  /// Sets a metadata entry inside the current transaction.
  bool setMetadata(const std::string& key, const std::string& value, foundation::NSErrorPtr* error);

  /// Closes the connection: SQLite checkpoints the write-ahead log into the file and removes the
  /// -wal and -shm files. Later statements fail with an error. Closing twice is harmless.
  void close();
  /// True until close().
  bool isOpen() const { return db_ != nullptr; }

  /// The database file.
  const std::filesystem::path& path() const { return path_; }

  /// The error for a failed SQLite call: code, clear text and the userInfo of the store.
  static foundation::NSErrorPtr makeError(const std::filesystem::path& path, int code, const std::string& what,
                                          const std::string& reason);

 private:
  SQLiteStore(std::filesystem::path path, sqlite3* db) : path_(std::move(path)), db_(db) {}
  /// The error for a statement on a closed connection.
  foundation::NSErrorPtr closedError() const;
  /// The error for the last failure on this connection.
  foundation::NSErrorPtr lastError(const std::string& what) const;

  std::filesystem::path path_;
  sqlite3* db_;
};

}  // namespace store
