#pragma once
// Shared set-up for these tests: a fixture bundle in a temporary directory, a unique client name,
// and the JACK server the suite runs (or none).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TemporaryDirectory.h"

namespace interapptest {

/// A temporary bundle whose Info.plist has a unique CFBundleName and the given component elements.
class FixtureBundle {
 public:
  explicit FixtureBundle(const std::string& audioComponentsXml);
  ~FixtureBundle();
  FixtureBundle(const FixtureBundle&) = delete;
  FixtureBundle& operator=(const FixtureBundle&) = delete;

  /// Rewrites Info.plist with other component elements.
  void writeInfoPlist(const std::string& audioComponentsXml);
  /// The CFBundleName written, which is also the engine's JACK client name.
  const std::string& bundleName() const { return name_; }

 private:
  testsupport::TemporaryDirectory directory_{"vantrel-interapp-"};
  std::filesystem::path root_;
  std::string name_;
};

/// One <dict> of "AudioComponents".
std::string componentXml(const std::string& type, const std::string& subtype, const std::string& manufacturer,
                         const std::string& name, int version);

/// Points JACK_DEFAULT_SERVER at the suite's server, with no default connections; false when the
/// suite runs none.
bool useTestJackServer();
/// Points JACK_DEFAULT_SERVER at a name no server uses.
void useAbsentJackServer();

/// The JACK metadata value of a port under `key`, read by a client of its own; none when unset.
std::optional<std::string> jackProperty(const std::string& portName, const char* key);

}  // namespace interapptest
