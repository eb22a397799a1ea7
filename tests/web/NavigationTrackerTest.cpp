// Event orders the engine gives rarely or only by chance, fed to the tracker directly: an error
// page that never comes, one that fails itself, and a navigation the engine drops for another.
#include <gtest/gtest.h>

#include "web/NavigationTracker.h"

using web::LoadEvent;
using web::NavigationEnd;
using web::NavigationTracker;

namespace {

const std::string kFailed = "http://127.0.0.1:9/failed";
const std::string kOther = "http://127.0.0.1:9/other";

foundation::NSErrorPtr someError() { return std::make_shared<foundation::NSError>("test", 1, "broken"); }

}  // namespace

TEST(NavigationTracker, StartUnderAnotherAddressAfterAFailureIsANewNavigationNotTheErrorPage) {
  NavigationTracker tracker;
  tracker.requestStarted(std::make_shared<web::WKNavigation>());
  tracker.loadChanged(LoadEvent::Started, kFailed);
  ASSERT_TRUE(tracker.loadFailed(LoadEvent::Started, kFailed, someError(), true));
  tracker.loadChanged(LoadEvent::Finished, kFailed);
  // The error page was expected but a link elsewhere started first.
  EXPECT_FALSE(tracker.loadChanged(LoadEvent::Started, kOther));
  EXPECT_FALSE(tracker.isLoadingErrorPage());
  tracker.loadChanged(LoadEvent::Committed, kOther);
  const auto end = tracker.loadChanged(LoadEvent::Finished, kOther);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, NavigationEnd::Kind::Finished);
  EXPECT_FALSE(tracker.isLoading());
}

TEST(NavigationTracker, ErrorPageThatFailsItselfIsNotReported) {
  NavigationTracker tracker;
  tracker.requestStarted(std::make_shared<web::WKNavigation>());
  tracker.loadChanged(LoadEvent::Started, kFailed);
  tracker.loadChanged(LoadEvent::Committed, kFailed);
  const auto failure = tracker.loadFailed(LoadEvent::Committed, kFailed, someError(), true);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind, NavigationEnd::Kind::Failed);
  EXPECT_FALSE(tracker.loadChanged(LoadEvent::Finished, kFailed));
  EXPECT_FALSE(tracker.loadChanged(LoadEvent::Started, kFailed));
  EXPECT_TRUE(tracker.isLoadingErrorPage());
  EXPECT_FALSE(tracker.loadFailed(LoadEvent::Started, kFailed, someError(), true));
  EXPECT_FALSE(tracker.isLoading());
}

TEST(NavigationTracker, NavigationDroppedForAnotherEndsAsCancelledAtTheNextStart) {
  struct Case {
    const char* name;
    bool committed;
    NavigationEnd::Kind expected;
  };
  for (const Case c : {Case{"before content", false, NavigationEnd::Kind::FailedProvisional},
                       Case{"after content", true, NavigationEnd::Kind::Failed}}) {
    SCOPED_TRACE(c.name);
    NavigationTracker tracker;
    const auto first = std::make_shared<web::WKNavigation>();
    tracker.requestStarted(first);
    tracker.loadChanged(LoadEvent::Started, kFailed);
    if (c.committed) tracker.loadChanged(LoadEvent::Committed, kFailed);
    const auto end = tracker.loadChanged(LoadEvent::Started, kOther);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, c.expected);
    EXPECT_EQ(end->navigation, first);
    EXPECT_EQ(end->error->code(), NavigationTracker::cancelledError()->code());
    EXPECT_TRUE(tracker.isLoading());
  }
}
