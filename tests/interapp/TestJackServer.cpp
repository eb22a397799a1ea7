/*
 * Runs a private jackd as a child process. start forks and execs jackd with its output appended to
 * a log in its own temporary directory, then polls with a probe client until the server answers,
 * the child exits, or ten seconds pass. stop sends a signal and reaps the child by polling
 * waitpid. pid_ is -1 whenever no child is known. This lets kill, a later start and the destructor
 * be called in any order.
 */
#include "TestJackServer.h"

#include <fcntl.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace interapptest {

namespace {

using Clock = std::chrono::steady_clock;

// Discards libjack's messages while the probe runs.
void quiet(const char*) {}

/// Whether a client of the named server opens now; libjack's lines about a server not running
/// yet are dropped.
bool answers(const std::string& server) {
  // The handlers are installed only around the probe and are set back to nullptr straight after
  // it, whether or not it opened.
  jack_set_error_function(&quiet);
  jack_set_info_function(&quiet);
  jack_status_t status{};
  // JackServerName makes the trailing argument the server to ask. JackNoStartServer keeps the
  // probe from starting a server itself.
  jack_client_t* probe = jack_client_open("vt-probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                          &status, server.c_str());
  jack_set_error_function(nullptr);
  jack_set_info_function(nullptr);
  if (!probe) return false;
  jack_client_close(probe);
  return true;
}

}  // namespace

// For example, the tag "loss" in process 1234 gives "vt-loss-1234".
TestJackServer::TestJackServer(const std::string& tag)
    : name_("vt-" + tag + "-" + std::to_string(getpid())) {}

TestJackServer::~TestJackServer() {
  // Asks politely first: SIGTERM for up to five seconds, then SIGKILL if the process has not
  // ended.
  if (pid_ > 0 && !stop(SIGTERM, 5.0)) stop(SIGKILL, 5.0);
}

bool TestJackServer::start() {
  const std::string logPath = (directory_ / "jackd.log").string();
  pid_ = fork();
  // Child branch. stdout and stderr go to the log, opened in append mode so that a restart keeps
  // the earlier run's output.
  if (pid_ == 0) {
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    execlp("jackd", "jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", "48000", "-p", "256",
           static_cast<char*>(nullptr));
    // execlp returns only on failure. _exit ends the child at once with 127.
    _exit(127);
  }
  // fork failed, so no child exists.
  if (pid_ < 0) return false;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (answers(name_)) return true;
    // The child has already exited, for example after the exec failed. It is reaped here and start
    // gives up without waiting out the deadline.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // On timeout pid_ stays set, so the destructor still stops the child.
  return false;
}

void TestJackServer::kill() { stop(SIGKILL, 10.0); }

std::string TestJackServer::log() const {
  std::ifstream in(directory_ / "jackd.log");
  return {std::istreambuf_iterator<char>(in), {}};
}

bool TestJackServer::stop(int signal, double seconds) {
  // With no child there is nothing to signal, which counts as ended.
  if (pid_ <= 0) return true;
  ::kill(pid_, signal);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // pid_ is kept, so a later stop with a stronger signal can try again.
  return false;
}

}  // namespace interapptest
