/*
 * Sets up the files and environment variables these tests run against. FixtureBundle writes an
 * Info.plist into its own temporary directory and points VANTREL_BUNDLE at it. Its destructor
 * removes that variable and resets the session and the main bundle. The free functions steer
 * JACK_DEFAULT_SERVER to the suite's server or to an unused name. jackProperty reads a port's
 * metadata through a short-lived client of its own.
 */
#include "TestEnvironment.h"

#include <jack/jack.h>
#include <jack/metadata.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "audio/AVAudioSession.h"
#include "foundation/NSBundle.h"

namespace interapptest {

namespace {

// Counts the bundles made in this process, so that two bundles in the same process get different
// names.
int fixtureCount = 0;

}  // namespace

FixtureBundle::FixtureBundle(const std::string& audioComponentsXml) {
  root_ = directory_.path();
  // For example, the second bundle in process 4242 is named "vt4242-2". directory_ is a member
  // initialised before this body runs, so root_ is already a real directory.
  name_ = "vt" + std::to_string(getpid()) + "-" + std::to_string(++fixtureCount);
  setenv("VANTREL_BUNDLE", root_.c_str(), 1);
  writeInfoPlist(audioComponentsXml);
}

FixtureBundle::~FixtureBundle() {
  // Undoes the constructor's change to the environment, and resets the session and the main bundle
  // as well.
  audio::AVAudioSession::resetForTesting();
  unsetenv("VANTREL_BUNDLE");
  foundation::NSBundle::resetMainBundle();
}

void FixtureBundle::writeInfoPlist(const std::string& audioComponentsXml) {
  std::ofstream out(root_ / "Info.plist");
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>org.vantrel.test</string>"
      << "<key>CFBundleName</key><string>" << name_ << "</string>"
      << "<key>AudioComponents</key><array>" << audioComponentsXml << "</array></dict></plist>\n";
  out.close();
  // Each write, including a rewrite during a test, ends with a main-bundle reset, as the
  // destructor also does.
  foundation::NSBundle::resetMainBundle();
}

std::string componentXml(const std::string& type, const std::string& subtype, const std::string& manufacturer,
                         const std::string& name, int version) {
  // The arguments go in as they are. For example, ("aurg", "vnlp", "Vtrl", "Loops", 3) gives a
  // dict whose version is <integer>3</integer>.
  return "<dict><key>type</key><string>" + type + "</string><key>subtype</key><string>" + subtype +
         "</string><key>manufacturer</key><string>" + manufacturer + "</string><key>name</key><string>" + name +
         "</string><key>version</key><integer>" + std::to_string(version) + "</integer></dict>";
}

bool useTestJackServer() {
  const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
  // When the variable is unset or empty, nothing is changed and the caller is expected to skip.
  if (!server || !*server) return false;
  setenv("JACK_DEFAULT_SERVER", server, 1);
  // These tests count what is connected to the engine's ports, so they start from nothing; the
  // default connections to the playback ports are tested with the engine.
  setenv("VANTREL_JACK_CONNECT", "0", 1);
  return true;
}

void useAbsentJackServer() {
  // The process id is appended so that the name is unlikely to match any running server.
  setenv("JACK_DEFAULT_SERVER", ("vantrel-absent-" + std::to_string(getpid())).c_str(), 1);
}

std::optional<std::string> jackProperty(const std::string& portName, const char* key) {
  // JackNoStartServer means this read never launches a server. With no server running, the result
  // is none.
  jack_client_t* client = jack_client_open("vt-metadata-reader", JackNoStartServer, nullptr);
  if (!client) return std::nullopt;
  std::optional<std::string> result;
  if (jack_port_t* port = jack_port_by_name(client, portName.c_str())) {
    char* value = nullptr;
    char* type = nullptr;
    // jack_get_property returns 0 only when the key is set. The value is copied into result before
    // libjack's buffers are released with jack_free.
    if (jack_get_property(jack_port_uuid(port), key, &value, &type) == 0) {
      result = value;
      jack_free(value);
      jack_free(type);
    }
  }
  jack_client_close(client);
  return result;
}

}  // namespace interapptest
