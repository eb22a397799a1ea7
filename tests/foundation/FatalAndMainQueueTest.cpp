// The fatal report and work posted to the main loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <vector>

#include "foundation/Fatal.h"
#include "foundation/MainQueue.h"

using testing::HasSubstr;

namespace {

// The child must die by SIGABRT, not exit, and its stderr must hold one line of the form "third
// argument:fourth argument: first argument: second argument", ending in a newline.
TEST(FatalErrorDeathTest, PrintsOneLineAndAborts) {
  // The "threadsafe" style has gtest run the death test in a freshly started copy of the test
  // binary, not a fork of this process, which may already run threads by this point.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(foundation::fatalError("Fatal error", "Unresolved error Error Domain=D Code=1 \"m\", [:]", "AppDelegate", 139),
              testing::KilledBySignal(SIGABRT),
              HasSubstr("AppDelegate:139: Fatal error: Unresolved error Error Domain=D Code=1 \"m\", [:]\n"));
}

TEST(MainQueue, RunsPostedWorkInOrderOnDrainNeverInline) {
  std::vector<int> order;
  foundation::dispatchMain([&] { order.push_back(1); });
  foundation::dispatchMain([&] {
    order.push_back(2);
    foundation::dispatchMain([&] { order.push_back(4); });  // posted while draining: runs in the same drain
  });
  foundation::dispatchMain([&] { order.push_back(3); });
  // dispatchMain only queues: none of the three tasks has run before the drain.
  EXPECT_TRUE(order.empty());
  foundation::drainMainQueue();
  // Task 4 is queued behind task 3 because it was posted during task 2, yet it still runs before
  // drainMainQueue returns, giving 1, 2, 3, 4.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainQueue, WorkFromOtherThreadsRunsOnTheDrainingThread) {
  const auto mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  std::vector<std::thread> posters;
  for (int i = 0; i < 4; ++i) {
    posters.emplace_back([&] {
      // Four threads post 25 tasks each, 100 in all; ranOn is pushed without a lock, which works
      // only because every task runs on the one draining thread.
      for (int j = 0; j < 25; ++j) foundation::dispatchMain([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
  }
  // All posters are joined before the drain, so every one of the 100 tasks is already queued.
  for (auto& t : posters) t.join();
  foundation::drainMainQueue();
  ASSERT_EQ(ranOn.size(), 100u);
  for (const auto id : ranOn) EXPECT_EQ(id, mainThread);
}

TEST(MainQueue, AThrowingTaskIsReportedAndTheRestStillRun) {
  bool after = false;
  foundation::dispatchMain([] { throw std::runtime_error("boom"); });
  foundation::dispatchMain([&] { after = true; });
  testing::internal::CaptureStderr();
  // The exception escapes the first task, yet the drain must report its message on stderr and go
  // on to the second task.
  foundation::drainMainQueue();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("boom"));
  EXPECT_TRUE(after);
}

}  // namespace
