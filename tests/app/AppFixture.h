#pragma once
// A clean process-wide state for the application's tests: a bundle, settings and data directories
// of the test's own, the null audio output, and a JACK server name that no server uses.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "RefusingSession.h"
#include "TemporaryDirectory.h"

namespace apptest {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  /// Writes Info.plist into the test bundle with the given "AudioComponents" array body.
  void writeInfoPlist(const std::string& audioComponentsXml);
  /// Points the application at the real JACK test server; false (test skipped) when none.
  bool useJackServer();
  /// How many times the inter-app controller's creation was tried since the test began.
  int controllerAttempts() const;

  std::unique_ptr<testsupport::TemporaryDirectory> directory_;
  std::filesystem::path root_;
  std::filesystem::path bundle_;
  /// The shared audio session, fresh for each test; it refuses only what a test tells it to.
  std::shared_ptr<testsupport::RefusingSession> session_;
  int controllerAttemptsBefore_ = 0;
};

/// One "AudioComponents" element in XML.
std::string componentXml(const std::string& type, const std::string& subtype, const std::string& name,
                         const std::string& manufacturer);

}  // namespace apptest
