// Typed settings that survive a restart, written by atomic replace off the caller's thread; bad
// files moved aside, unreadable or non-regular paths left alone, links followed and kept.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "TestSupport.h"
#include "foundation/NSBundle.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSUserDefaults.h"

using namespace foundation;
using testsupport::ScopedEnv;
using testsupport::TemporaryDirectory;
using testing::HasSubstr;

namespace {

// Each test gets a fresh temporary directory; the settings file sits one level below it, in
// "vantrel", so the parent directory's listing can be checked.
class UserDefaultsTest : public ::testing::Test {
 protected:
  TemporaryDirectory dir;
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
  // The first instance was destroyed at the end of the block, so this one sees only what reached
  // the file.
  NSUserDefaults reread(file);
  EXPECT_EQ(reread.valueForKey("fileNameActive"), Value("s7"));
  const auto count = reread.valueForKey("count");
  ASSERT_TRUE(count.has_value());
  // A property list keeps integers apart from reals, so 12 must be read back as an integer.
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
    // A URL is stored as its absolute string.
    EXPECT_EQ(defaults.valueForKey("link"), Value("https://example.com/x"));
    // A null URL removes the key, even one that was set through setObjectForKey.
    defaults.setURLForKey(nullptr, "fileNameActive");
    EXPECT_EQ(defaults.valueForKey("fileNameActive"), std::nullopt);
    // An empty optional removes the key as well.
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
  // Twenty quick sets of one key; synchronize must return true once the newest value, 19, is on
  // disk.
  for (int i = 0; i < 20; ++i) defaults.setObjectForKey(Value(i), "counter");
  EXPECT_TRUE(defaults.synchronize());
  // Only the settings file remains in its directory, so no temporary file was left behind by the
  // writes.
  EXPECT_THAT(testsupport::listDirectory(file.parent_path()), testing::ElementsAre(file.filename().string()));
  const std::string bytes = testsupport::readFile(file);
  EXPECT_THAT(bytes, HasSubstr("<key>counter</key>"));
  EXPECT_THAT(bytes, HasSubstr("<integer>19</integer>"));
  // The file is a plain XML property list, so NSDictionary can read it without NSUserDefaults.
  const auto asDictionary = NSDictionary::initWithContentsOfFile(file);
  ASSERT_NE(asDictionary, nullptr);
  EXPECT_EQ(*asDictionary->objectForKey("counter"), Value(19));
}

// For each bad file, loading must print one stderr line that names the path, the cause and the
// copy, move the bytes aside unchanged, start empty, and still write a new file at the path.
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
    // The directory is cleared between cases so that the previous case's moved-aside copy does not
    // spoil the one-name listing.
    std::filesystem::remove_all(file.parent_path());
    testsupport::writeFile(file, c.bytes);

    testing::internal::CaptureStderr();
    NSUserDefaults defaults(file);
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(defaults.valueForKey("a"), std::nullopt);
    EXPECT_THAT(err, HasSubstr(file.string()));
    EXPECT_THAT(err, HasSubstr(c.cause));
    // Exactly one newline means exactly one line of report.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    const auto names = testsupport::listDirectory(file.parent_path());
    ASSERT_EQ(names.size(), 1u);
    // The copy is named file name + ".corrupt-" + a stamp of 8 digits, "T", 6 digits and "Z".
    EXPECT_THAT(names[0], testing::MatchesRegex(file.filename().string() + "\\.corrupt-[0-9]{8}T[0-9]{6}Z"));
    EXPECT_EQ(testsupport::readFile(file.parent_path() / names[0]), c.bytes) << "the bad bytes are kept";
    EXPECT_THAT(err, HasSubstr(names[0]));

    // With the bad file moved away, the path is free, and a fresh reader finds the newly written
    // value.
    defaults.setObjectForKey(Value("s2"), "fileNameActive");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(NSUserDefaults(file).valueForKey("fileNameActive"), Value("s2"));
  }
}

// Two bad files moved aside within one second would get the same stamp; both copies must still
// exist, each with its own bytes.
TEST_F(UserDefaultsTest, SecondBadFileInTheSameSecondDoesNotReplaceTheFirst) {
  testsupport::writeFile(file, "first bad");
  testing::internal::CaptureStderr();
  NSUserDefaults first(file);
  testsupport::writeFile(file, "second bad");
  NSUserDefaults second(file);
  testing::internal::GetCapturedStderr();

  std::vector<std::string> kept;
  // Every file left in the directory is read, so a copy that was overwritten or lost shows up as a
  // missing text.
  for (const auto& name : testsupport::listDirectory(file.parent_path())) kept.push_back(testsupport::readFile(file.parent_path() / name));
  EXPECT_THAT(kept, testing::UnorderedElementsAre("first bad", "second bad"));
}

// For a directory or a named pipe at the path, loading must report the kind once, never replace
// the path, and keep the values in memory only.
TEST_F(UserDefaultsTest, PathThatIsNotARegularFileIsReportedAndNeverReplaced) {
  const struct {
    const char* label;
    void (*make)(const std::filesystem::path&);
    const char* kind;
  } cases[] = {
      {"directory", [](const std::filesystem::path& p) { std::filesystem::create_directories(p); }, "a directory"},
      {"named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "a named pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(file.parent_path());
    std::filesystem::create_directories(file.parent_path());
    c.make(file);
    // The entry's kind is recorded without following links, so it can be compared after the
    // attempted write.
    const auto type = std::filesystem::symlink_status(file).type();

    // Made on another thread, so that a start that blocks on the path fails instead of hanging.
    testing::internal::CaptureStderr();
    auto made = std::async(std::launch::async, [&] { return std::make_unique<NSUserDefaults>(file); });
    // After two seconds the load counts as blocked.
    if (made.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
      // Release a reader stuck on the pipe before failing.
      ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
      made.wait();
      testing::internal::GetCapturedStderr();
      FAIL() << "loading blocked on the path";
    }
    auto defaults = made.get();
    defaults->setObjectForKey(Value("s4"), "fileNameActive");
    // synchronize returns false because it may not write over the path.
    EXPECT_FALSE(defaults->synchronize()) << "nothing may be written over the path";
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(defaults->valueForKey("fileNameActive"), Value("s4")) << "the value lives on in memory";
    EXPECT_THAT(err, HasSubstr(file.string()));
    EXPECT_THAT(err, HasSubstr(c.kind));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The path must still be the same kind of entry: the directory or pipe was not swapped for a
    // regular file.
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), type);
    // Only the original name remains, so no temporary file and no moved-aside copy was made.
    EXPECT_THAT(testsupport::listDirectory(file.parent_path()), testing::ElementsAre(file.filename().string()));
  }
}

// A settings file its reader may not open must be reported once with "Permission denied", kept
// byte for byte and left unwritten, while values change in memory only.
TEST_F(UserDefaultsTest, UnreadableFileIsLeftByteForByteAndNeverWrittenOver) {
  const std::string stored =
      R"(<plist version="1.0"><dict><key>fileNameActive</key><string>s9</string></dict></plist>)";
  testsupport::writeFile(file, stored);
  // Opening up both directories means that, under another user id, the only denial comes from the
  // file's own permission bits.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // reachable by everyone
  std::filesystem::permissions(file.parent_path(), std::filesystem::perms::all);
  std::filesystem::permissions(file, std::filesystem::perms::none);
  const auto before = std::filesystem::last_write_time(file);

  // The superuser reads everything: read as an ordinary user then.
  const bool asRoot = ::geteuid() == 0;
  if (asRoot) {
    // The effective user id is switched away from the superuser so that the file's permission bits
    // apply to this process.
    ASSERT_EQ(::seteuid(65534), 0);
  }
  testing::internal::CaptureStderr();
  std::string err;
  {
    NSUserDefaults defaults(file);
    EXPECT_EQ(defaults.valueForKey("fileNameActive"), std::nullopt) << "defaults in memory";
    defaults.setObjectForKey(Value("s1"), "fileNameActive");
    EXPECT_EQ(defaults.valueForKey("fileNameActive"), Value("s1"));
    EXPECT_FALSE(defaults.synchronize());
  }
  err = testing::internal::GetCapturedStderr();
  if (asRoot) {
    // The superuser id comes back before the checks, which need to change the file's permissions
    // and read it.
    ASSERT_EQ(::seteuid(0), 0);
  }

  EXPECT_THAT(err, HasSubstr(file.string()));
  EXPECT_THAT(err, HasSubstr("Permission denied"));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // Read permission is given back only so the test can compare the bytes; the unchanged
  // modification time shows no write happened.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  EXPECT_EQ(testsupport::readFile(file), stored);
  EXPECT_EQ(std::filesystem::last_write_time(file), before);
  EXPECT_THAT(testsupport::listDirectory(file.parent_path()), testing::ElementsAre(file.filename().string()));
}

// Temporary names take the form "." + file name + ".tmp-" + six characters, such as
// ".org.test.App.plist.tmp-a1B2c3"; loading must remove such leftovers, but not one that is
// locked, one made for another file, or one whose suffix is not six characters long.
TEST_F(UserDefaultsTest, LeftoverTemporaryFilesAreRemovedButNotOneBeingWritten) {
  const auto dirPath = file.parent_path();
  const std::string prefix = "." + file.filename().string() + ".tmp-";
  testsupport::writeFile(file, R"(<plist version="1.0"><dict><key>k</key><integer>3</integer></dict></plist>)");
  testsupport::writeFile(dirPath / (prefix + "a1B2c3"), "<plist");  // a write killed midway
  testsupport::writeFile(dirPath / (prefix + "Zz9Yy8"), "");
  testsupport::writeFile(dirPath / (prefix + "HeLd00"), "being written");
  testsupport::writeFile(dirPath / ".other.plist.tmp-abcdef", "not ours");
  testsupport::writeFile(dirPath / (prefix + "notsix-chars"), "not ours either");
  // Another process's write in progress holds its temporary file locked.
  const int held = ::open((dirPath / (prefix + "HeLd00")).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The exclusive flock marks this temporary file as a write still in progress, so loading must
  // leave it in place.
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Loading happens while the lock is still held; it is released only after the constructor
  // returns.
  NSUserDefaults defaults(file);
  ::close(held);

  EXPECT_EQ(defaults.valueForKey("k"), Value(3));
  // The two unlocked leftovers of the right form are gone, and everything else stays.
  EXPECT_THAT(testsupport::listDirectory(dirPath),
              testing::UnorderedElementsAre(file.filename().string(), prefix + "HeLd00", ".other.plist.tmp-abcdef",
                                            prefix + "notsix-chars"));
}

// Writing through a symbolic link must change the file it points to and leave the link itself in
// place, whether or not that file existed before.
TEST_F(UserDefaultsTest, SymbolicLinkIsFollowedAndKept) {
  const struct {
    const char* label;
    bool targetExists;
  } cases[] = {{"link to a file", true}, {"dangling link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir / "vantrel");
    std::filesystem::remove_all(dir / "dotfiles");
    const auto target = dir / "dotfiles" / "vantrel.plist";
    std::filesystem::create_directories(target.parent_path());
    if (c.targetExists) {
      testsupport::writeFile(target, R"(<plist version="1.0"><dict><key>old</key><true/></dict></plist>)");
    }
    std::filesystem::create_directories(file.parent_path());
    // A renamed temporary file placed over the path itself would replace the link with a regular
    // file, so this check needs a real link.
    std::filesystem::create_symlink("../dotfiles/vantrel.plist", file);  // relative, as link farms make them

    {
      NSUserDefaults defaults(file);
      // In the dangling case there is nothing to read, so loading starts empty, and the write
      // creates the link's target.
      EXPECT_EQ(defaults.valueForKey("old").has_value(), c.targetExists);
      defaults.setObjectForKey(Value("s6"), "fileNameActive");
      EXPECT_TRUE(defaults.synchronize());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(file)) << "the link is kept";
    EXPECT_EQ(std::filesystem::read_symlink(file), "../dotfiles/vantrel.plist");
    EXPECT_THAT(testsupport::readFile(target), HasSubstr("<string>s6</string>"));
    EXPECT_EQ(NSUserDefaults(file).valueForKey("fileNameActive"), Value("s6"));
    // After the write, only the target is left in its directory.
    EXPECT_THAT(testsupport::listDirectory(target.parent_path()), testing::ElementsAre("vantrel.plist"));
  }
}

// Sets return without waiting for the disk; destroying the object must still write whatever is
// pending.
TEST_F(UserDefaultsTest, SetsReturnBeforeTheDiskAndEveryValueReachesIt) {
  auto defaults = std::make_unique<NSUserDefaults>(file);
  // Many quick sets, as taps give: each returns at once, the writer writes the newest values.
  for (int i = 0; i < 200; ++i) defaults->setObjectForKey(Value("s" + std::to_string(i % 33)), "fileNameActive");
  defaults->setObjectForKey(Value(199), "last");
  // Releasing the object here makes the write happen before the reread.
  defaults.reset();  // released: what is pending is written first
  NSUserDefaults reread(file);
  EXPECT_EQ(reread.valueForKey("fileNameActive"), Value("s1"));
  EXPECT_EQ(reread.valueForKey("last"), Value(199));
  EXPECT_THAT(testsupport::listDirectory(file.parent_path()), testing::ElementsAre(file.filename().string()));
}

// A write that fails must report the path on stderr and make synchronize return false, while the
// value stays set in memory.
TEST_F(UserDefaultsTest, WriteFailureIsReportedAndTheValueStillChanges) {
  testsupport::writeFile(dir / "blocker", "a regular file");
  const auto impossible = dir / "blocker" / "sub" / "x.plist";  // parent is a file: ENOTDIR
  NSUserDefaults defaults(impossible);
  testing::internal::CaptureStderr();
  defaults.setObjectForKey(Value("s5"), "fileNameActive");
  EXPECT_FALSE(defaults.synchronize());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_THAT(err, HasSubstr(impossible.string()));
  EXPECT_EQ(defaults.valueForKey("fileNameActive"), Value("s5"));
}

// The standard defaults file is <XDG_CONFIG_HOME>/vantrel/<bundle identifier>.plist, and the
// identifier comes from the Info.plist in the bundle that VANTREL_BUNDLE names.
TEST_F(UserDefaultsTest, StandardDefaultsLiveInTheConfigDirectoryUnderTheBundleIdentifier) {
  testsupport::writeFile(dir / "bundle" / "Info.plist",
                         R"(<plist version="1.0"><dict><key>CFBundleIdentifier</key><string>org.test.Std</string></dict></plist>)");
  ScopedEnv bundle("VANTREL_BUNDLE", (dir / "bundle").string());
  ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
  NSBundle::resetMainBundle();
  // Both shared instances are reset so that neither keeps a path or identifier picked up earlier.
  NSUserDefaults::resetStandardUserDefaults();

  const auto defaults = NSUserDefaults::standardUserDefaults();
  // standardUserDefaults gives back one shared instance.
  EXPECT_EQ(defaults, NSUserDefaults::standardUserDefaults());
  EXPECT_EQ(defaults->filePath(), dir / "config" / "vantrel" / "org.test.Std.plist");
  defaults->setObjectForKey(Value("s9"), "fileNameActive");
  NSUserDefaults::resetStandardUserDefaults();
  // The fresh instance after the reset finds "s9", so the value set on the released instance
  // reached the file.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->valueForKey("fileNameActive"), Value("s9"));

  {
    ScopedEnv noConfig("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", (dir / "home").string());
    // With XDG_CONFIG_HOME unset, the directory falls back to <HOME>/.config, so the file is
    // <HOME>/.config/vantrel/a.b.plist.
    EXPECT_EQ(NSUserDefaults::defaultFilePath("a.b"), dir / "home" / ".config" / "vantrel" / "a.b.plist");
  }
  // Both resets keep this test's bundle and file path from reaching later tests.
  NSUserDefaults::resetStandardUserDefaults();
  NSBundle::resetMainBundle();
}

}  // namespace
