// Launch: the session set-up, the launch line both ways, the controller attempts, and the sender
// port built from the component list.
#include <gtest/gtest.h>

#include <regex>

#include "AppDelegate.h"
#include "AppFixture.h"
#include "LaunchSupport.h"
#include "audio/AVAudioSession.h"
#include "audio/AudioSettings.h"
#include "foundation/NSBundle.h"
#include "foundation/NSUserDefaults.h"
#include "interapp/AudioComponentDescription.h"

namespace apptest {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class Launch : public AppFixture {
 protected:
  // The launch entry point is called on the shared application with no launch options. Every test
  // checks that it returns true, even when the audio session cannot be set up.
  bool launch() { return delegate_->applicationDidFinishLaunchingWithOptions(*ui::UIApplication::sharedApplication(), nullptr); }
  // Each test gets a new delegate, so a controller or port held by one test's delegate cannot
  // reach another test.
  std::shared_ptr<AppDelegate> delegate_ = std::make_shared<AppDelegate>();
};

TEST_F(Launch, WithoutAServerPrintsNilTriesTwiceAndPublishesNothing) {
  CaptureStdout();
  EXPECT_TRUE(launch());
  EXPECT_EQ(GetCapturedStdout(), "Starting audiobus stuff:nil\n");
  // When no controller can be had, launch alone makes two creation attempts before the test reads
  // anything.
  EXPECT_EQ(controllerAttempts(), 2);
  EXPECT_FALSE(delegate_->busController());
  EXPECT_EQ(controllerAttempts(), 3) << "each read without a controller tries again";

  // These session settings are checked with no controller made, so the session set-up does not
  // wait on the controller.
  const auto session = audio::AVAudioSession::sharedInstance();
  EXPECT_TRUE(session->isActive());
  EXPECT_EQ(session->category(), audio::AVAudioSessionCategory::PlayAndRecord);
  EXPECT_EQ(session->categoryOptions(), audio::AVAudioSessionCategoryOptionMixWithOthers);
  EXPECT_TRUE(audio::AudioSettings::playbackWhileMuted());
}

TEST_F(Launch, WithAServerPrintsTheControllerAndPublishesOnePort) {
  // Without the server the fixture uses, no controller can be created, so the test is skipped.
  if (!useJackServer()) GTEST_SKIP() << "VANTREL_TEST_JACK_SERVER is not set";
  CaptureStdout();
  EXPECT_TRUE(launch());
  const auto out = GetCapturedStdout();
  // The controller is printed as its description inside Optional("..."). The address is matched as
  // any lowercase hex digits so the pattern holds on every run.
  EXPECT_TRUE(std::regex_match(out, std::regex("Starting audiobus stuff:Optional\\(\"<InterAppAudioController: 0x[0-9a-f]+>\"\\)\n")))
      << out;
  // With a server, one attempt is enough, and reading busController() afterwards must not make
  // another.
  EXPECT_EQ(controllerAttempts(), 1);
  const auto controller = delegate_->busController();
  ASSERT_TRUE(controller);
  EXPECT_EQ(controller, delegate_->busController()) << "a held controller is returned, none created";
  EXPECT_EQ(controllerAttempts(), 1);
  // Exactly one sender port is published, and it takes its name from the bundle's component list.
  ASSERT_EQ(controller->senderPorts().size(), 1u);
  EXPECT_EQ(controller->senderPorts().front()->name(), "Vantrel");
}

TEST_F(Launch, ASessionThatCannotBeHadEndsLaunchBeforeTheLine) {
  using Operation = testsupport::RefusingSession::Operation;
  struct Case {
    const char* name;
    Operation failing;
    unsigned succeedFirst;     // successes of the operation before it fails
    const char* report;        // what stderr says could not be done
    bool playbackWhileMuted;   // set only once the session is set up
  };
  // Refusals in the first three cases come while the session is being set up, so playback while
  // muted is never set. The last case lets the set-up activation succeed and refuses the next one,
  // so the flag is already on when launch stops.
  const Case cases[] = {
      {"category", Operation::SetCategory, 0, "Vantrel: the audio session could not be set up", false},
      {"buffer duration", Operation::SetPreferredIOBufferDuration, 0, "Vantrel: the audio session could not be set up", false},
      {"activation while setting up", Operation::Activate, 0, "Vantrel: the audio session could not be set up", false},
      {"the activation after setting up", Operation::Activate, 1, "Vantrel: the audio session could not be activated", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case installs a new refusing session and resets AudioSettings, so a refusal or the
    // muted-playback flag from an earlier case cannot show through.
    session_ = testsupport::RefusingSession::install();
    audio::AudioSettings::resetForTesting();
    // The attempt count is noted at the start of each case, so that each case's count starts from
    // this point.
    controllerAttemptsBefore_ = interapp::InterAppAudioController::creationAttempts();
    session_->refuse(c.failing, true, c.succeedFirst);
    CaptureStdout();
    CaptureStderr();
    // Launch still reports success when the session cannot be had.
    EXPECT_TRUE(launch());
    // The prefix is absent from stdout, so launch stopped before printing the launch line.
    EXPECT_EQ(GetCapturedStdout().find("Starting audiobus stuff:"), std::string::npos);
    const auto err = GetCapturedStderr();
    EXPECT_NE(err.find(c.report), std::string::npos) << err;
    EXPECT_EQ(audio::AudioSettings::playbackWhileMuted(), c.playbackWhileMuted);
    EXPECT_EQ(controllerAttempts(), 0);
  }
}

// A loop name stored by an earlier run must not survive launch.
TEST_F(Launch, ClearsALoopNameLeftByAnEarlierRun) {
  foundation::NSUserDefaults::standardUserDefaults()->setObjectForKey(foundation::Value("s7"), "fileNameActive");
  CaptureStdout();
  launch();
  // Stdout is captured only to keep the launch line out of the test log; its text is not checked
  // here.
  GetCapturedStdout();
  // The standard defaults are reset before the read, so the check uses a newly obtained defaults
  // object rather than the one launch used.
  foundation::NSUserDefaults::resetStandardUserDefaults();
  EXPECT_FALSE(foundation::NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive"));
}

// launchLine is tested without launching. Null gives "nil", and any object gives its own
// description quoted inside Optional(...).
TEST(LaunchLine, DescribesTheControllerAsAnOptional) {
  EXPECT_EQ(vantrel::launchLine(nullptr), "Starting audiobus stuff:nil");
  const auto object = std::make_shared<foundation::NSObject>();
  EXPECT_EQ(vantrel::launchLine(object), "Starting audiobus stuff:Optional(\"" + object->description() + "\")");
}

// Each test starts with an active shared session and does not launch, so senderPort() is run on
// the delegate by itself.
class SenderPortBuild : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    audio::AVAudioSession::sharedInstance()->setActiveWithOptions(true, 0, nullptr);
  }
  std::shared_ptr<AppDelegate> delegate_ = std::make_shared<AppDelegate>();
};

TEST_F(SenderPortBuild, OneGeneratorAmongOtherTypes) {
  // Of the three entries, only the one of type aurg is a generator; the entries of the other types
  // are passed over.
  writeInfoPlist("<key>AudioComponents</key><array>" + componentXml("aumu", "inst", "Synth", "Abcd") +
                 componentXml("aurg", "vnlp", "Loops", "Vtrl") + componentXml("aufx", "dlay", "Echo", "Abcd") +
                 "</array>");
  const auto port = delegate_->senderPort();
  ASSERT_TRUE(port);
  EXPECT_EQ(port->name(), "Loops");
  EXPECT_EQ(port->title(), "Loops");
  const auto d = port->componentDescription();
  EXPECT_EQ(d.componentType, 0x61757267u);
  // fourCharCodeFromString returns an optional, and these dereferences rely on four-letter strings
  // parsing.
  EXPECT_EQ(d.componentSubType, *interapp::fourCharCodeFromString("vnlp"));
  EXPECT_EQ(d.componentManufacturer, *interapp::fourCharCodeFromString("Vtrl"));
  // The entries carry no flags, and the built description leaves both the flags and the mask at
  // zero.
  EXPECT_EQ(d.componentFlags, 0u);
  EXPECT_EQ(d.componentFlagsMask, 0u);
}

TEST_F(SenderPortBuild, TwoGeneratorsKeepTheLastAndEveryReadBuildsAnewAndLetsTheOldOneGo) {
  writeInfoPlist("<key>AudioComponents</key><array>" + componentXml("aurg", "aaaa", "First", "Vtrl") +
                 componentXml("aurg", "bbbb", "Second", "Vtrl") + "</array>");
  auto port = delegate_->senderPort();
  ASSERT_TRUE(port);
  EXPECT_EQ(port->name(), "Second");
  // The weak reference watches the first port's lifetime without keeping it alive.
  const std::weak_ptr<interapp::SenderPort> first = port;
  port.reset();
  EXPECT_FALSE(first.expired()) << "the delegate holds the port it built";
  // The second read rebuilds from the same list and gives a new port with the same name.
  const auto again = delegate_->senderPort();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name(), "Second");
  EXPECT_TRUE(first.expired()) << "the port held before is let go when a new one is built";
}

// With nothing to build, a read returns the port already held: none for a new delegate, the
// last one built for a delegate that built one before.
TEST_F(SenderPortBuild, NothingToBuildReturnsThePortHeld) {
  // writeFile false means the case removes Info.plist instead of writing a new body.
  struct Case {
    const char* name;
    std::string plistBody;
    bool writeFile;
  };
  const Case cases[] = {
      {"empty list", "<key>AudioComponents</key><array></array>", true},
      {"no generator", "<key>AudioComponents</key><array>" + componentXml("aufx", "dlay", "Echo", "Abcd") + "</array>", true},
      {"no Info.plist", "", false},
  };
  const std::string generator = "<key>AudioComponents</key><array>" + componentXml("aurg", "vnlp", "Loops", "Vtrl") + "</array>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a single generator, so `built` already holds a port before the list is
    // changed.
    writeInfoPlist(generator);
    const auto built = std::make_shared<AppDelegate>();
    const auto held = built->senderPort();
    ASSERT_TRUE(held);
    if (c.writeFile) {
      writeInfoPlist(c.plistBody);
    } else {
      std::filesystem::remove(bundle_ / "Info.plist");
      // The main bundle is reset after the file is removed, so that later reads see the removal.
      foundation::NSBundle::resetMainBundle();
    }
    CaptureStdout();
    // A new delegate has built nothing before, so it gets no port.
    EXPECT_FALSE(std::make_shared<AppDelegate>()->senderPort());
    EXPECT_EQ(built->senderPort(), held) << "a second read keeps the port it holds";
    // None of these cases prints anything to stdout.
    EXPECT_EQ(GetCapturedStdout(), "");
  }
}

// Element 0 has only a type, and element 1 has a five-letter type. Both are reported by index on
// stderr and skipped, and the third, valid element still becomes the port.
TEST_F(SenderPortBuild, AMalformedElementIsReportedAndPassedOver) {
  writeInfoPlist("<key>AudioComponents</key><array><dict><key>type</key><string>aurg</string></dict>"
                 "<dict><key>type</key><string>aurgx</string><key>subtype</key><string>abcd</string>"
                 "<key>name</key><string>Bad</string><key>manufacturer</key><string>Vtrl</string></dict>" +
                 componentXml("aurg", "vnlp", "Good", "Vtrl") + "</array>");
  CaptureStderr();
  const auto port = delegate_->senderPort();
  const auto err = GetCapturedStderr();
  ASSERT_TRUE(port);
  EXPECT_EQ(port->name(), "Good");
  EXPECT_NE(err.find("element 0"), std::string::npos) << err;
  EXPECT_NE(err.find("element 1"), std::string::npos) << err;
}

}  // namespace
}  // namespace apptest
