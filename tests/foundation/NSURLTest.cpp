// URLs from strings and file paths.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "foundation/NSURL.h"

using foundation::NSURL;

namespace {

// initWithString must return null for each of these texts; the comment beside each one names the
// rule it breaks.
TEST(NSURLFromString, RefusesIllFormedText) {
  const char* cases[] = {
      "",                          // nothing
      "example.com/page",          // no scheme
      "relative/path",             // relative reference
      "://host",                   // empty scheme
      "1http://host",              // scheme must start with a letter
      "https://exa mple.com",      // raw space
      "https://example.com/a b",   // raw space in the path
      "https://example.com/a<b",   // character that must be escaped
      "https://example.com/\"q\"", // quotes
      "https://example.com/%zz",   // bad percent escape
      "https://[::1",              // unterminated IPv6 literal
      "https://host:99999/",       // port out of range
      "https://ex\xC3\xA4mple.com",  // raw non-ASCII
  };
  // The text is streamed with the failure, so a wrongly accepted case names itself.
  for (const char* text : cases) EXPECT_EQ(NSURL::initWithString(text), nullptr) << "accepted: " << text;
}

// Query and fragment do not appear in path(), and a file URL has an empty host.
TEST(NSURLFromString, SplitsWellFormedAddresses) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    bool file;
  };
  const Case cases[] = {
      {"https://www.example.com", "https", "www.example.com", "", false},
      {"https://www.example.com/a/b?x=1#top", "https", "www.example.com", "/a/b", false},
      {"http://127.0.0.1:8080/page.html", "http", "127.0.0.1", "/page.html", false},
      {"https://example.com/with%20space", "https", "example.com", "/with space", false},
      {"file:///tmp/a%20b.wav", "file", "", "/tmp/a b.wav", true},
      {"FILE:///x", "file", "", "/x", true},
  };
  for (const auto& c : cases) {
    const auto url = NSURL::initWithString(c.text);
    ASSERT_NE(url, nullptr) << c.text;
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->description(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    // path() is percent-decoded: "/with%20space" comes back as "/with space", and "/tmp/a%20b.wav"
    // as "/tmp/a b.wav".
    EXPECT_EQ(url->path(), c.path) << c.text;
    // isFileURL goes by the scheme without regard to case, so "FILE" counts too.
    EXPECT_EQ(url->isFileURL(), c.file) << c.text;
  }
}

TEST(NSURLFromPath, EscapesAndRoundTripsThePath) {
  const auto url = NSURL::fileURLWithPath("/tmp/loops dir/s1#x.wav");
  // The space becomes %20 and '#' becomes %23; an unescaped '#' would begin a fragment and cut the
  // path short.
  EXPECT_EQ(url->absoluteString(), "file:///tmp/loops%20dir/s1%23x.wav");
  EXPECT_TRUE(url->isFileURL());
  // path() undoes the escaping, so the original path comes back exactly.
  EXPECT_EQ(url->path(), "/tmp/loops dir/s1#x.wav");
  // The text it produces is itself a well-formed URL.
  EXPECT_NE(NSURL::initWithString(url->absoluteString()), nullptr);
}

TEST(NSURLFromPath, RelativePathIsMadeAbsoluteAndDirectoriesEndInSlash) {
  testsupport::TemporaryDirectory dir;
  const auto cwd = std::filesystem::current_path();
  // The working directory is changed only for the two calls and is restored before any check.
  std::filesystem::current_path(dir.path());
  const auto relative = NSURL::fileURLWithPath("sub/../file.wav");
  const auto directory = NSURL::fileURLWithPath(".");
  std::filesystem::current_path(cwd);
  // The relative path is resolved against the working directory and normalised: in dir,
  // "sub/../file.wav" becomes dir/file.wav.
  EXPECT_EQ(relative->path(), (dir.path() / "file.wav").string());
  // "." names an existing directory, so its URL text ends in '/', while path() has no trailing
  // slash.
  EXPECT_EQ(directory->absoluteString().back(), '/');
  EXPECT_EQ(directory->path(), dir.path().string());
}

TEST(NSURLRequestDefaults, KeepsTheURLWithDefaultPolicyAndTimeout) {
  const auto url = NSURL::initWithString("https://example.com");
  const auto request = foundation::NSURLRequest::initWithURL(url);
  // The request holds the very same URL object and defaults to the protocol's cache policy and a
  // 60-second timeout.
  EXPECT_EQ(request->URL(), url);
  EXPECT_EQ(request->cachePolicy(), foundation::NSURLRequest::CachePolicy::UseProtocolCachePolicy);
  EXPECT_DOUBLE_EQ(request->timeoutInterval(), 60.0);
}

}  // namespace
