/*
 * Runs the application binary as a child inside a fresh temporary home and gathers its stdout line
 * by line. The constructor forks with the child's stdout on a pipe, and a reader thread splits the
 * bytes into lines_ under mutex_, which waitForLine and lines poll. waitForExit reaps the child
 * once and caches the status. The destructor kills a child that was never reaped before joining
 * the reader, because the reader stops only at the pipe's end of file.
 */
#include "AppProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace e2e {

std::string capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) out.append(buffer.data(), n);
    pclose(pipe);
  }
  return out;
}

AppProcess::AppProcess(std::map<std::string, std::string> environment) : home_("vantrel-e2e-") {
  // emplace leaves a key the caller already gave untouched, so these four are defaults only.
  environment.emplace("XDG_CONFIG_HOME", (home_.path() / "config").string());
  environment.emplace("XDG_DATA_HOME", (home_.path() / "data").string());
  environment.emplace("HOME", home_.path().string());
  environment.emplace("GSETTINGS_BACKEND", "memory");

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  // Child side: stdout becomes the pipe's write end, and both original descriptors are closed so
  // the reader sees end of file once the child exits.
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    for (const auto& [key, value] : environment) setenv(key.c_str(), value.c_str(), 1);
    const std::string binary = std::string(VANTREL_BINARY_DIR) + "/vantrel";
    execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; waitForExit then reports 127.
    _exit(127);
  }
  close(fds[1]);
  reader_ = std::thread([this, fd = fds[0]] { readLoop(fd); });
}

AppProcess::~AppProcess() {
  // A reaped child is not signalled again, since its pid may belong to another process by now.
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reader_.joinable()) reader_.join();
}

void AppProcess::readLoop(int fd) {
  std::string pending;
  std::array<char, 1024> buffer{};
  ssize_t n;
  // Bytes after the last newline wait in pending and are dropped at end of file.
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    pending.append(buffer.data(), static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::lock_guard lock(mutex_);
      lines_.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  close(fd);
}

std::optional<std::string> AppProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Scans all lines from the first on every try, so a line printed before the call still matches.
  do {
    {
      std::lock_guard lock(mutex_);
      for (const auto& line : lines_)
        if (line.rfind(prefix, 0) == 0) return line;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

std::vector<std::string> AppProcess::lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

int AppProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (exited_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      exited_ = true;
      // A normal exit gives its code; death by signal 15 gives 143.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      return status_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

int AppProcess::signalAndWait(int signal, std::chrono::milliseconds timeout) {
  kill(pid_, signal);
  return waitForExit(timeout);
}

std::filesystem::path AppProcess::settingsFile() const {
  return home_.path() / "config" / "vantrel" / "org.vantrel.Vantrel.plist";
}

std::filesystem::path AppProcess::storeFile() const { return home_.path() / "data" / "vantrel" / "Orsavik.sqlite"; }

std::optional<std::string> AppProcess::windowId(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    auto out = capture("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null | head -n1");
    if (!out.empty()) {
      while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
      return out;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace e2e
