// Typed settings that survive a restart, written by atomic replace, and bad files moved aside.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSUserDefaults.h"

using namespace foundation;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testing::HasSubstr;

namespace {

class UserDefaultsTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir / "vantrel" / "org.test.App.plist";
};

TEST_F(UserDefaultsTest, TypedValuesSurviveARestart) {
  const Dictionary nested{{"list", Value(Array{Value(1), Value("two")})}, {"empty", Value(Dictionary{})}};
  {
    NSUserDefaults defaults(file);
    defaults.setObjectForKey(Value("s7"), "fileNameActive");
    defaults.setObjectForKey(Value(12), "count");
    defaults.setObjectForKey(Value(0.75), "volume");
    defaults.setObjectForKey(Value(true), "flag");
    defaults.setObjectForKey(Value(nested), "nested");
  }
  NSUserDefaults reread(file);
  EXPECT_EQ(reread.valueForKey("fileNameActive"), Value("s7"));
  const auto count = reread.valueForKey("count");
  ASSERT_TRUE(count.has_value());
  EXPECT_TRUE(count->isInteger()) << "an integer must not come back as a real or a string";
  EXPECT_EQ(*count, Value(12));
  EXPECT_EQ(reread.valueForKey("volume"), Value(0.75));
  EXPECT_EQ(reread.valueForKey("flag"), Value(true));
  EXPECT_EQ(reread.valueForKey("nested"), Value(nested));
  EXPECT_EQ(reread.valueForKey("absent"), std::nullopt);
}

TEST_F(UserDefaultsTest, RemovalsAreWrittenToo) {
  {
    NSUserDefaults defaults(file);
    defaults.setObjectForKey(Value("s3"), "fileNameActive");
    defaults.setObjectForKey(Value("keep"), "other");
    defaults.setURLForKey(NSURL::initWithString("https://example.com/x"), "link");
    EXPECT_EQ(defaults.valueForKey("link"), Value("https://example.com/x"));
    defaults.setURLForKey(nullptr, "fileNameActive");
    EXPECT_EQ(defaults.valueForKey("fileNameActive"), std::nullopt);
    defaults.setObjectForKey(std::nullopt, "link");
    defaults.setURLForKey(nullptr, "neverSet");  // removing what is absent is harmless
  }
  NSUserDefaults reread(file);
  EXPECT_EQ(reread.valueForKey("fileNameActive"), std::nullopt);
  EXPECT_EQ(reread.valueForKey("link"), std::nullopt);
  EXPECT_EQ(reread.valueForKey("other"), Value("keep"));
}

TEST_F(UserDefaultsTest, FileIsAnXMLPropertyListAndNoTemporaryFileRemains) {
  NSUserDefaults defaults(file);
  for (int i = 0; i < 20; ++i) defaults.setObjectForKey(Value(i), "counter");
  EXPECT_TRUE(defaults.synchronize());
  EXPECT_THAT(testsupport::listDirectory(file.parent_path()), testing::ElementsAre(file.filename().string()));
  const std::string bytes = testsupport::readFile(file);
  EXPECT_THAT(bytes, HasSubstr("<key>counter</key>"));
  EXPECT_THAT(bytes, HasSubstr("<integer>19</integer>"));
  const auto asDictionary = NSDictionary::initWithContentsOfFile(file);
  ASSERT_NE(asDictionary, nullptr);
  EXPECT_EQ(*asDictionary->objectForKey("counter"), Value(19));
}

TEST_F(UserDefaultsTest, BadFileIsReportedMovedAsideAndDefaultsStartEmpty) {
  const struct {
    const char* label;
    std::string bytes;
    const char* cause;
  } cases[] = {
      {"garbage", "not a plist at all \x01\x02", "not a property list"},
      {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b", "not a property list"},
      {"array root", "<plist version=\"1.0\"><array><string>s1</string></array></plist>", "root is not a dictionary"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(file.parent_path());
    testsupport::writeFile(file, c.bytes);

    testing::internal::CaptureStderr();
    NSUserDefaults defaults(file);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(defaults.valueForKey("a"), std::nullopt);
    EXPECT_THAT(err, HasSubstr(file.string()));
    EXPECT_THAT(err, HasSubstr(c.cause));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const auto names = testsupport::listDirectory(file.parent_path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0], testing::MatchesRegex(file.filename().string() + "\\.corrupt-[0-9]{8}T[0-9]{6}Z"));
    EXPECT_EQ(testsupport::readFile(file.parent_path() / names[0]), c.bytes) << "the bad bytes are kept";
    EXPECT_THAT(err, HasSubstr(names[0]));

    defaults.setObjectForKey(Value("s2"), "fileNameActive");
    EXPECT_EQ(NSUserDefaults(file).valueForKey("fileNameActive"), Value("s2"));
  }
}

TEST_F(UserDefaultsTest, SecondBadFileInTheSameSecondDoesNotReplaceTheFirst) {
  testsupport::writeFile(file, "first bad");
  testing::internal::CaptureStderr();
  NSUserDefaults first(file);
  testsupport::writeFile(file, "second bad");
  NSUserDefaults second(file);
  testing::internal::GetCapturedStderr();

  std::vector<std::string> kept;
  for (const auto& name : testsupport::listDirectory(file.parent_path())) kept.push_back(testsupport::readFile(file.parent_path() / name));
  EXPECT_THAT(kept, testing::UnorderedElementsAre("first bad", "second bad"));
}

TEST_F(UserDefaultsTest, UnreadablePathIsMovedAside) {
  std::filesystem::create_directories(file);  // a directory where the file should be
  testing::internal::CaptureStderr();
  NSUserDefaults defaults(file);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr("Is a directory"));
  defaults.setObjectForKey(Value(1), "k");
  EXPECT_EQ(NSUserDefaults(file).valueForKey("k"), Value(1));
}

TEST_F(UserDefaultsTest, WriteFailureIsReportedAndTheValueStillChanges) {
  testsupport::writeFile(dir / "blocker", "a regular file");
  const auto impossible = dir / "blocker" / "sub" / "x.plist";  // parent is a file: ENOTDIR
  NSUserDefaults defaults(impossible);
  testing::internal::CaptureStderr();
  defaults.setObjectForKey(Value("s5"), "fileNameActive");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr(impossible.string()));
  EXPECT_EQ(defaults.valueForKey("fileNameActive"), Value("s5"));
  EXPECT_FALSE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheConfigDirectoryUnderTheBundleIdentifier) {
  testsupport::writeFile(dir / "bundle" / "Info.plist",
                         R"(<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>org.test.Std</string></dict></plist>)");
  ScopedEnv bundle("VANTREL_BUNDLE", (dir / "bundle").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  NSBundle::resetMainBundle();
  NSUserDefaults::resetStandardUserDefaults();

  const auto defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults, NSUserDefaults::standardUserDefaults());
  EXPECT_EQ(defaults->filePath(), dir / "config" / "vantrel" / "org.test.Std.plist");
  defaults->setObjectForKey(Value("s9"), "fileNameActive");
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive"), Value("s9"));

  {
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", (dir / "home").string());
    EXPECT_EQ(NSUserDefaults::defaultFilePath("a.b"), dir / "home" / ".config" / "vantrel" / "a.b.plist");
  }
  NSUserDefaults::resetStandardUserDefaults();
  NSBundle::resetMainBundle();
}

}  // namespace
