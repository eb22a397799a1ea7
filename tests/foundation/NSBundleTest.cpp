// Resource lookup in the bundle directory and the choice of the main bundle.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"

using foundation::NSBundle;
using testsupport::ScopedEnv;
using testsupport::TemporaryDirectory;
using testsupport::writeFile;

namespace {

// Each test gets a fresh directory holding two wav files, an Info.plist that names an identifier,
// and a directory whose name looks like a wav resource.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir / "s0.wav", "RIFF");
    writeFile(dir / "s32.wav", "RIFF");
    writeFile(dir / "Info.plist",
              R"(<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>org.test.Bundle</string></dict></plist>)");
    std::filesystem::create_directory(dir / "folder.wav");
  }
  TemporaryDirectory dir;
};

TEST_F(BundleTest, FindsResourcesByNameAndType) {
  const NSBundle bundle(dir.path());
  // A lookup succeeds only when the bundle directory holds a regular file named name + "." + type.
  EXPECT_EQ(bundle.pathForResourceOfType("s0", "wav"), (dir / "s0.wav").string());
  EXPECT_EQ(bundle.pathForResourceOfType("Info", "plist"), (dir / "Info.plist").string());
  EXPECT_EQ(bundle.pathForResourceOfType("s1", "wav"), std::nullopt);
  EXPECT_EQ(bundle.pathForResourceOfType("s0", "png"), std::nullopt);
  EXPECT_EQ(bundle.pathForResourceOfType("folder", "wav"), std::nullopt) << "a directory is no resource";
  // An empty name finds nothing, even with an existing type.
  EXPECT_EQ(bundle.pathForResourceOfType("", "wav"), std::nullopt);
}

// An extension with one leading dot counts the same as one without it; "..wav" keeps a dot after
// the first one is dropped, so it matches nothing.
TEST_F(BundleTest, URLLookupIgnoresOneLeadingDot) {
  const NSBundle bundle(dir.path());
  const struct {
    const char* name;
    const char* extension;
    bool found;
  } cases[] = {
      {"s0", ".wav", true},   {"s0", "wav", true},   {"s32", ".wav", true},
      {"s0", "..wav", false}, {"s1", ".wav", false}, {"s0", ".png", false},
  };
  for (const auto& c : cases) {
    const auto url = bundle.URLForResourceWithExtension(c.name, c.extension);
    EXPECT_EQ(url != nullptr, c.found) << c.name << " " << c.extension;
    if (url) {
      EXPECT_TRUE(url->isFileURL());
      // Whichever spelling of the extension was passed, the URL's path is the file built from the
      // name and "wav".
      EXPECT_EQ(url->path(), (dir / (std::string(c.name) + ".wav")).string());
    }
  }
}

TEST_F(BundleTest, InfoDictionaryGivesTheIdentifier) {
  const NSBundle bundle(dir.path());
  ASSERT_NE(bundle.infoDictionary(), nullptr);
  EXPECT_EQ(bundle.bundleIdentifier(), "org.test.Bundle");

  // A directory without an Info.plist has no info dictionary, and bundleIdentifier then falls back
  // to "org.vantrel.Vantrel".
  TemporaryDirectory empty;
  EXPECT_EQ(NSBundle(empty.path()).infoDictionary(), nullptr);
  EXPECT_EQ(NSBundle(empty.path()).bundleIdentifier(), "org.vantrel.Vantrel");
}

TEST_F(BundleTest, MainBundleFollowsTheEnvironmentElseSitsBesideTheBinary) {
  {
    ScopedEnv env("VANTREL_BUNDLE", dir.path().string());
    // mainBundle keeps one shared instance, so it must be reset before the new value of
    // VANTREL_BUNDLE can take effect.
    NSBundle::resetMainBundle();
    EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), dir.path().string());
    EXPECT_EQ(NSBundle::mainBundle(), NSBundle::mainBundle()) << "one shared instance";
  }
  ScopedEnv unset("VANTREL_BUNDLE", std::nullopt);
  NSBundle::resetMainBundle();
  // With VANTREL_BUNDLE unset, the main bundle is "Vantrel.app" beside the running executable,
  // found through the Linux /proc/self/exe link.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(NSBundle::mainBundle()->bundlePath(), (exe.parent_path() / "Vantrel.app").string());
  // The reset keeps this instance from reaching later tests.
  NSBundle::resetMainBundle();
}

}  // namespace
