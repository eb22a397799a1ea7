// The real program's settings file and store as a user finds them: a named pipe where the settings
// file should be (start-up goes on to its window; how soon is a benchmark's matter), and the store
// after a quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "AppProcess.h"
#include "TemporaryDirectory.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

/// Sends this process's stderr, and so the program's started meanwhile, to a file until released.
class StderrToFile {
 public:
  explicit StderrToFile(const std::filesystem::path& path) {
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrToFile() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

/// One value from the file read alone (immutable: no -wal or -shm file is consulted or made).
std::string queryAlone(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  const std::string uri = "file:" + path.string() + "?immutable=1";
  std::string value = "<error>";
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

class SettingsAndStore : public ::testing::Test {
 protected:
  std::map<std::string, std::string> environment() const {
    return {{"XDG_CONFIG_HOME", (dir_ / "config").string()},
            {"XDG_DATA_HOME", (dir_ / "data").string()},
            {"VANTREL_AUDIO", "null"},
            {"JACK_DEFAULT_SERVER", "vantrel-no-such-server-" + std::to_string(::getpid())}};
  }

  testsupport::TemporaryDirectory dir_{"vantrel-e2e-files-"};
};

TEST_F(SettingsAndStore, ANamedPipeAtTheSettingsPathGivesOneLineAndAWindow) {
  const auto settings = dir_ / "config" / "vantrel" / "org.vantrel.Vantrel.plist";
  std::filesystem::create_directories(settings.parent_path());
  ASSERT_EQ(::mkfifo(settings.c_str(), 0644), 0);

  const auto errors = dir_ / "stderr.txt";
  std::unique_ptr<AppProcess> app;
  const auto start = std::chrono::steady_clock::now();
  {
    StderrToFile redirect(errors);
    app = std::make_unique<AppProcess>(environment());
  }
  // A start that opens the pipe for reading waits for a writer that never comes: no window ever.
  ASSERT_TRUE(app->windowId(20s)) << "start-up blocked on the settings path";
  const auto toWindow = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  RecordProperty("seconds_to_window", std::to_string(toWindow));
  ASSERT_TRUE(app->waitForLine("Starting audiobus stuff:", 20s));
  EXPECT_EQ(app->signalAndWait(SIGTERM, 20s), 0);

  const auto lines = linesWith(fileText(errors), settings.string());
  ASSERT_EQ(lines.size(), 1u) << fileText(errors);
  EXPECT_NE(lines[0].find("named pipe"), std::string::npos) << lines[0];
  struct stat st;
  ASSERT_EQ(::lstat(settings.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe is left in place";
}

TEST_F(SettingsAndStore, AfterQuitTheStoreFileAloneHoldsTheTables) {
  AppProcess app(environment());
  ASSERT_TRUE(app.waitForLine("Starting audiobus stuff:", 30s));
  ASSERT_EQ(app.signalAndWait(SIGTERM, 20s), 0);

  const auto store = dir_ / "data" / "vantrel" / "Orsavik.sqlite";
  ASSERT_TRUE(std::filesystem::exists(store));
  EXPECT_FALSE(std::filesystem::exists(store.string() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(store.string() + "-shm"));
  EXPECT_EQ(queryAlone(store, "SELECT count(*) FROM sqlite_master WHERE type='table';"), "1");
  EXPECT_EQ(queryAlone(store, "SELECT value FROM vantrel_metadata WHERE key='storeVersion';"), "1");
}

}  // namespace
}  // namespace e2e
