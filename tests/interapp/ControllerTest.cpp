// The inter-app audio controller against a real JACK server: creation, publication of a sender
// port as JACK metadata read back by another client, the port's requirements, connections and the
// connection panel's position.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/metadata.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "JackRecorder.h"
#include "TestEnvironment.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioUnit.h"
#include "foundation/MainQueue.h"
#include "interapp/InterAppAudioController.h"
#include "interapp/PortPublisher.h"

namespace {

using interapp::AudioComponentDescription;
using interapp::InterAppAudioController;
using interapp::SenderPort;
using interapptest::componentXml;
using interapptest::jackProperty;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Dereferences the optional, so it is only for literals of exactly four bytes.
std::uint32_t code(const char* text) { return *interapp::fourCharCodeFromString(text); }

// Two AudioComponents entries. Only the aurg/vnlp/Vtrl one, version 7, matches the port most tests
// publish. The aumu entry shows that a matching element does not excuse the wrong type.
const std::string kComponents =
    componentXml("aumu", "inst", "Abcd", "Synth", 2) + componentXml("aurg", "vnlp", "Vtrl", "Loops", 7);

// Each create call counts as an attempt, including ones that fail because no server answers.
TEST(ControllerCreation, NoneWithoutAServerAndEveryAttemptCounted) {
  interapptest::useAbsentJackServer();
  const int before = InterAppAudioController::creationAttempts();
  EXPECT_FALSE(InterAppAudioController::create());
  EXPECT_FALSE(InterAppAudioController::create());
  EXPECT_EQ(InterAppAudioController::creationAttempts() - before, 2);
}

// Needs the server named by VANTREL_TEST_JACK_SERVER. The session is activated on the JACK backend
// before the controller is created, and the attempt counter is read just before create so a test
// can see exactly one attempt.
class Controller : public testing::Test {
 protected:
  void SetUp() override {
    if (!interapptest::useTestJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
    activate("jack");
    attemptsBefore_ = InterAppAudioController::creationAttempts();
    controller_ = InterAppAudioController::create();
    ASSERT_TRUE(controller_);
  }
  void TearDown() override { audio::AVAudioSession::resetForTesting(); }

  /// A fresh session on the named device.
  void activate(const char* device) {
    // Resetting first drops any session already active on another device; VANTREL_AUDIO then picks
    // the backend when the new session activates.
    audio::AVAudioSession::resetForTesting();
    setenv("VANTREL_AUDIO", device, 1);
    foundation::NSErrorPtr error;
    ASSERT_TRUE(audio::AVAudioSession::sharedInstance()->setActiveWithOptions(true, 0, &error))
        << error->localizedDescription();
  }
  // Ports of the session's output backend, the ones a published sender shows up on.
  std::vector<std::string> enginePorts() const { return audio::AVAudioSession::sharedInstance()->outputBackend()->portNames(); }
  // Builds a description from three codes, with the last two fields zero, on a fresh audio unit.
  static std::shared_ptr<SenderPort> port(const char* type, const char* subtype, const char* manufacturer) {
    return SenderPort::create("Loops", "Loop player", {code(type), code(subtype), code(manufacturer), 0, 0},
                              std::make_shared<audio::AudioUnit>());
  }
  /// Turns the main loop until `done` holds or two seconds pass.
  static bool turnMainLoopUntil(const std::function<bool()>& done) {
    // 400 turns of 5 ms each give the two-second limit.
    for (int i = 0; i < 400 && !done(); ++i) {
      foundation::drainMainQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }

  // Supplies the Info.plist that each added sender port is checked against.
  interapptest::FixtureBundle bundle_{kComponents};
  std::shared_ptr<InterAppAudioController> controller_;
  int attemptsBefore_ = 0;
};

// The JACK client name is the bundle name plus "-interapp".
TEST_F(Controller, IsAJackClientDescribedByClassAndAddress) {
  EXPECT_EQ(InterAppAudioController::creationAttempts() - attemptsBefore_, 1);
  EXPECT_TRUE(std::regex_match(controller_->description(), std::regex("<InterAppAudioController: 0x[0-9a-f]+>")))
      << controller_->description();
  EXPECT_EQ(controller_->clientName(), bundle_.bundleName() + "-interapp");
  EXPECT_TRUE(controller_->senderPorts().empty());
}

// A valid port is published silently. It is mapped to both engine outputs, the first named
// "<bundle>:out_1", and each output gets pretty-name, order and component metadata.
TEST_F(Controller, PublishesTheComponentOnTheEnginePorts) {
  const auto sender = port("aurg", "vnlp", "Vtrl");
  CaptureStderr();
  controller_->addSenderPort(sender);
  EXPECT_EQ(GetCapturedStderr(), "");
  ASSERT_EQ(controller_->senderPorts().size(), 1u);
  EXPECT_EQ(controller_->senderPorts().front(), sender);
  const auto ports = enginePorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports.front(), bundle_.bundleName() + ":out_1");
  EXPECT_EQ(controller_->jackPortsOf(*sender), ports);
  const char* const prettyNames[] = {"Loops Left", "Loops Right"};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    SCOPED_TRACE(ports[i]);
    EXPECT_EQ(jackProperty(ports[i], JACK_METADATA_PRETTY_NAME), prettyNames[i]) << "a patchbay tells them apart";
    // Order is one-based: "1" for the left output, "2" for the right.
    EXPECT_EQ(jackProperty(ports[i], JACK_METADATA_ORDER), std::to_string(i + 1));
    EXPECT_EQ(jackProperty(ports[i], interapp::metadata::kType), "aurg");
    EXPECT_EQ(jackProperty(ports[i], interapp::metadata::kSubType), "vnlp");
    EXPECT_EQ(jackProperty(ports[i], interapp::metadata::kManufacturer), "Vtrl");
    // The version comes from the matching Info.plist element (7); the description passed in has 0
    // there.
    EXPECT_EQ(jackProperty(ports[i], interapp::metadata::kVersion), "7");
    EXPECT_EQ(jackProperty(ports[i], interapp::metadata::kTitle), "Loop player");
  }
}

// Each broken requirement writes exactly one stderr line, prefixed "InterAppAudioController: " and
// giving the reason. The port is not kept, and no engine port gets metadata.
TEST_F(Controller, APortBreakingARequirementIsReportedAndNotPublished) {
  struct Case {
    const char* name;
    const char* device;
    std::shared_ptr<SenderPort> sender;
    const char* reason;
  };
  // A differing manufacturer gets the same message as a differing subtype, so the Info.plist
  // lookup matches on manufacturer as well. The "null" device is an output that is not JACK.
  const Case cases[] = {
      {"type neither aurg nor auri", "jack", port("aumu", "inst", "Abcd"), "is neither 'aurg' nor 'auri'"},
      {"no matching element", "jack", port("aurg", "vnlx", "Vtrl"), "declares no AudioComponents element"},
      {"manufacturer differs", "jack", port("aurg", "vnlp", "Vtrm"), "declares no AudioComponents element"},
      {"unit not on JACK", "null", port("aurg", "vnlp", "Vtrl"), "does not play through JACK (output: null)"},
      {"no audio unit", "jack", SenderPort::create("Loops", "Loops", {code("aurg"), code("vnlp"), code("Vtrl"), 0, 0}, nullptr),
       "does not play through JACK (output: no audio unit)"},
      {"no port", "jack", nullptr, "no sender port was given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reactivating for each case lets the "null" row change the output device without affecting
    // the other rows.
    activate(c.device);
    CaptureStderr();
    controller_->addSenderPort(c.sender);
    const auto err = GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("InterAppAudioController: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_TRUE(controller_->senderPorts().empty());
    for (const auto& name : enginePorts()) EXPECT_FALSE(jackProperty(name, JACK_METADATA_PRETTY_NAME)) << name;
  }
}

// An empty Info.plist loads as no dictionary. That it is reported here shows the file is read when
// a port is added, not when the controller was created.
TEST_F(Controller, ARemovedInfoPlistIsReportedNotPublished) {
  bundle_.writeInfoPlist("");
  CaptureStderr();
  controller_->addSenderPort(port("aurg", "vnlp", "Vtrl"));
  EXPECT_NE(GetCapturedStderr().find("declares no AudioComponents element with type 'aurg', subtype 'vnlp'"),
            std::string::npos);
  EXPECT_TRUE(controller_->senderPorts().empty());
}

// Connection changes reach the callback on the main loop. The recorder is a separate JACK client
// with one input, connected to the first engine output.
TEST_F(Controller, FollowsConnectionsOnTheMainLoop) {
  const auto sender = port("aurg", "vnlp", "Vtrl");
  controller_->addSenderPort(sender);
  int changes = 0;
  controller_->onConnectionsChanged([&] { ++changes; });
  testsupport::JackRecorder recorder("vt-recorder", 1);
  ASSERT_TRUE(recorder.ok());
  const std::string out1 = enginePorts().front();
  const std::string inName = recorder.portName(0);
  ASSERT_TRUE(recorder.connect(out1));

  // The server may tell of a change (another client's, or this one) a cycle before its graph
  // shows it: wait for both.
  EXPECT_TRUE(turnMainLoopUntil([&] {
    return changes > 0 && controller_->connectionsOf(out1) == std::vector<std::string>{inName};
  })) << "no change reached the main loop";
  EXPECT_EQ(controller_->connectionsOf(out1), std::vector<std::string>{inName});

  // Snapshot the counter so the disconnect has to cause a change of its own.
  const int before = changes;
  recorder.disconnect(out1);
  EXPECT_TRUE(turnMainLoopUntil([&] { return changes > before && controller_->connectionsOf(out1).empty(); }));
  EXPECT_TRUE(controller_->connectionsOf(out1).empty());
}

// setConnectionPanelPosition takes effect only when the main queue drains, and of several queued
// requests the last one wins. The first drain clears anything creation queued. Right is the
// default.
TEST_F(Controller, PanelPositionChangesOnTheNextMainLoopTurn) {
  using Position = interapp::ConnectionPanelPosition;
  foundation::drainMainQueue();
  EXPECT_EQ(controller_->connectionPanelPosition(), Position::Right);
  controller_->setConnectionPanelPosition(Position::Bottom);
  EXPECT_EQ(controller_->connectionPanelPosition(), Position::Right) << "not before the main loop turns";
  foundation::drainMainQueue();
  EXPECT_EQ(controller_->connectionPanelPosition(), Position::Bottom);
  controller_->setConnectionPanelPosition(Position::Top);
  controller_->setConnectionPanelPosition(Position::Left);
  foundation::drainMainQueue();
  EXPECT_EQ(controller_->connectionPanelPosition(), Position::Left) << "the last request wins";
  // The enum's numbers are fixed: Right is 0 and Top is 3.
  EXPECT_EQ(static_cast<int>(Position::Right), 0);
  EXPECT_EQ(static_cast<int>(Position::Top), 3);
}

// Passes if draining finishes after the controller is gone, which needs the queued work to refer
// to the controller without keeping it alive.
TEST_F(Controller, ReleasedWhileAChangeIsQueued) {
  controller_->setConnectionPanelPosition(interapp::ConnectionPanelPosition::Left);
  controller_.reset();
  foundation::drainMainQueue();  // the queued change finds no controller and does nothing
  SUCCEED();
}

}  // namespace
