/*
 * Gives each test a bundle of its own in a temporary directory, built from the test bundle's files
 * plus the source tree's Info.plist. Environment variables point the process at that bundle, at
 * private config and data directories, at the null audio output and at a JACK server name that is
 * unique to this process. SetUp then resets the cached bundle, user defaults and audio settings so
 * they read the new state, installs a fresh session and records a baseline creation count.
 * TearDown deletes the directory; writeInfoPlist and useJackServer change the state inside a test.
 */
#include "AppFixture.h"

#include <unistd.h>

#include <fstream>

#include "audio/AVAudioSession.h"
#include "audio/AudioSettings.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "interapp/InterAppAudioController.h"

namespace apptest {

void AppFixture::SetUp() {
  directory_ = std::make_unique<testsupport::TemporaryDirectory>("vantrel-app-");
  root_ = directory_->path();
  bundle_ = root_ / "Vantrel.app";
  std::filesystem::create_directories(bundle_);
  // The real loops and pictures, so the screens find what the shipped bundle has.
  for (const auto& entry : std::filesystem::directory_iterator(VANTREL_TEST_BUNDLE_DIR))
    if (entry.path().filename() != "Info.plist") std::filesystem::copy(entry.path(), bundle_ / entry.path().filename());
  // The copy loop skipped the test bundle's Info.plist, so the source tree's one takes its place.
  std::filesystem::copy(std::filesystem::path(VANTREL_SOURCE_DIR) / "resources" / "Info.plist", bundle_ / "Info.plist");
  setenv("VANTREL_BUNDLE", bundle_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  setenv("VANTREL_AUDIO", "null", 1);
  setenv("JACK_DEFAULT_SERVER", ("vantrel-absent-" + std::to_string(getpid())).c_str(), 1);
  // The resets come after the variables are set, so the bundle and defaults are read again from
  // the new places.
  foundation::NSBundle::resetMainBundle();
  foundation::NSUserDefaults::resetStandardUserDefaults();
  session_ = testsupport::RefusingSession::install();
  audio::AudioSettings::resetForTesting();
  // This is a baseline only: controllerAttempts subtracts it, so 5 here and 7 later gives 2.
  controllerAttemptsBefore_ = interapp::InterAppAudioController::creationAttempts();
}

void AppFixture::TearDown() { directory_.reset(); }

int AppFixture::controllerAttempts() const {
  return interapp::InterAppAudioController::creationAttempts() - controllerAttemptsBefore_;
}

void AppFixture::writeInfoPlist(const std::string& audioComponentsXml) {
  std::ofstream out(bundle_ / "Info.plist");
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>org.vantrel.Vantrel</string>"
      << "<key>CFBundleName</key><string>Vantrel</string>" << audioComponentsXml << "</dict></plist>\n";
  // Reset so the next read of the main bundle sees the file just written.
  foundation::NSBundle::resetMainBundle();
}

bool AppFixture::useJackServer() {
  const char* server = std::getenv("VANTREL_TEST_JACK_SERVER");
  // Without the variable nothing changes, and the test keeps the null output and the absent server
  // name.
  if (!server) return false;
  setenv("JACK_DEFAULT_SERVER", server, 1);
  setenv("VANTREL_AUDIO", "jack", 1);
  return true;
}

std::string componentXml(const std::string& type, const std::string& subtype, const std::string& name,
                         const std::string& manufacturer) {
  return "<dict><key>type</key><string>" + type + "</string><key>subtype</key><string>" + subtype +
         "</string><key>name</key><string>" + name + "</string><key>manufacturer</key><string>" + manufacturer +
         "</string><key>version</key><integer>3</integer></dict>";
}

}  // namespace apptest
