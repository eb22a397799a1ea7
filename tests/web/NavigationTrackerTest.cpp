// Event orders the engine gives rarely or only by chance, fed to the tracker directly: a
// navigation the engine drops for another.
#include <gtest/gtest.h>

#include "web/NavigationTracker.h"

using web::LoadEvent;
using web::NavigationEnd;
using web::NavigationTracker;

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
    tracker.loadChanged(LoadEvent::Started);
    if (c.committed) tracker.loadChanged(LoadEvent::Committed);
    const auto end = tracker.loadChanged(LoadEvent::Started);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, c.expected);
    EXPECT_EQ(end->navigation, first);
    EXPECT_EQ(end->error->code(), NavigationTracker::cancelledError()->code());
    EXPECT_TRUE(tracker.isLoading());
  }
}
