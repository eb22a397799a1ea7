#pragma once
// An X server of the test's own (Xvfb on a free display number), for tests that drive the real
// pointer: on the suite's shared display, windows of tests running beside it could lie on top
// of the window clicked and take the click.
#include <sys/types.h>

#include <string>

namespace testsupport {

class PrivateDisplay {
 public:
  /// The process's own server, started on first use and ended with the process (a toolkit that
  /// has opened a display ends the process when that display goes away).
  static PrivateDisplay& forThisProcess();

  /// Starts Xvfb, which ends with this process at the latest, and waits until it accepts
  /// clients; ok() says whether it did.
  PrivateDisplay();
  /// Stops the server.
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  /// Whether the server runs.
  bool ok() const { return !name_.empty(); }
  /// Its name for DISPLAY (":N").
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace testsupport
