#pragma once
// A JACK server of a test's own on the dummy driver, which the test can kill and start again under
// the same name. The destructor stops it, whatever state the test left it in.
#include <sys/types.h>

#include <string>

#include "TemporaryDirectory.h"

namespace interapptest {

class TestJackServer {
 public:
  /// A server named after the process and `tag`; not started yet.
  explicit TestJackServer(const std::string& tag);
  /// Stops the server if it runs.
  ~TestJackServer();
  TestJackServer(const TestJackServer&) = delete;
  TestJackServer& operator=(const TestJackServer&) = delete;

  /// Starts jackd (dummy driver, 48 kHz, 256 frames) and waits until a client can open, at most
  /// ten seconds; false when it does not answer.
  bool start();
  /// Kills the server with SIGKILL, as a crash would, and reaps it.
  void kill();
  /// The server's name, for JACK_DEFAULT_SERVER.
  const std::string& name() const { return name_; }
  /// What jackd printed so far, for failure messages.
  std::string log() const;

 private:
  /// Sends `signal` and waits for the process to end, at most `seconds`; true when it ended.
  bool stop(int signal, double seconds);

  std::string name_;
  pid_t pid_ = -1;
  testsupport::TemporaryDirectory directory_{"vt-jackd-"};
};

}  // namespace interapptest
