#pragma once
// Runs the real vantrel binary with its own settings and data directories, reading its stdout.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TemporaryDirectory.h"

namespace e2e {

class AppProcess {
 public:
  /// Starts the binary with the given extra environment (XDG dirs are set to fresh temp dirs).
  explicit AppProcess(std::map<std::string, std::string> environment = {});
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  /// Waits for a stdout line starting with the prefix; the line, or none on time-out.
  std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
  /// All stdout lines so far.
  std::vector<std::string> lines();
  /// Sends a signal and waits for the exit status (-1 on time-out, 128+n when killed by signal n).
  int signalAndWait(int signal, std::chrono::milliseconds timeout);
  /// Waits for exit without signalling.
  int waitForExit(std::chrono::milliseconds timeout);

  pid_t pid() const { return pid_; }
  const std::filesystem::path& home() const { return home_.path(); }
  /// The settings file the application writes.
  std::filesystem::path settingsFile() const;
  /// The store file the application writes at termination.
  std::filesystem::path storeFile() const;
  /// The X window id of the application's main window, once mapped (xdotool).
  std::optional<std::string> windowId(std::chrono::milliseconds timeout);

 private:
  void readLoop(int fd);

  pid_t pid_ = -1;
  int status_ = -1;
  bool exited_ = false;
  testsupport::TemporaryDirectory home_;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

/// Runs a shell command and returns its stdout.
std::string capture(const std::string& command);

}  // namespace e2e
