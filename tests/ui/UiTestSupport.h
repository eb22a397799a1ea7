#pragma once
// Shared pieces of the UI tests: a display check, main-loop turning, a temporary bundle, and a
// screen that records its life cycle.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TemporaryDirectory.h"
#include "foundation/NSBundle.h"
#include "ui/UIApplication.h"
#include "ui/UIViewController.h"

namespace uitest {

/// Skips the test when no display is configured, and fails it when the configured one cannot be
/// opened: a suite running under its own X server must not pass by skipping what it could not show.
#define UITEST_REQUIRE_DISPLAY()                                                                  \
  do {                                                                                            \
    if (!::ui::UIApplication::initializeToolkit()) {                                              \
      if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))                               \
        FAIL() << "the display in DISPLAY or WAYLAND_DISPLAY cannot be opened";                   \
      GTEST_SKIP() << "no display (run under xvfb-run -a -s -noreset)";                           \
    }                                                                                             \
  } while (false)

/// Turns the main loop until the condition holds or the time is up; returns the condition.
inline bool turnUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// Turns the main loop for a while (lets a window map and lay out).
inline void turnFor(std::chrono::milliseconds time) {
  turnUntil([] { return false; }, time);
}

/// A temporary directory used as the main bundle for the test's lifetime.
class TemporaryBundle {
 public:
  TemporaryBundle() {
    setenv("VANTREL_BUNDLE", directory_.path().c_str(), 1);
    foundation::NSBundle::resetMainBundle();
  }
  ~TemporaryBundle() {
    unsetenv("VANTREL_BUNDLE");
    foundation::NSBundle::resetMainBundle();
  }
  const std::filesystem::path& path() const { return directory_.path(); }

 private:
  testsupport::TemporaryDirectory directory_{"vantrel-ui-test-"};
};

/// A screen that writes each life-cycle call into a shared log as "<name>.<call>".
class RecordingController : public ui::UIViewController {
 public:
  RecordingController(std::string name, std::vector<std::string>* log)
      : ui::UIViewController(std::nullopt, nullptr), name_(std::move(name)), log_(log) {}
  void viewDidLoad() override { log_->push_back(name_ + ".viewDidLoad"); }
  void viewWillAppear(bool) override { log_->push_back(name_ + ".viewWillAppear"); }
  void viewDidAppear(bool) override { log_->push_back(name_ + ".viewDidAppear"); }
  void viewWillDisappear(bool) override { log_->push_back(name_ + ".viewWillDisappear"); }
  void viewDidDisappear(bool) override { log_->push_back(name_ + ".viewDidDisappear"); }
  void didReceiveMemoryWarning() override { log_->push_back(name_ + ".didReceiveMemoryWarning"); }
  void traitCollectionDidChange(std::shared_ptr<ui::UITraitCollection> previous) override {
    log_->push_back(name_ + ".traitCollectionDidChange");
    previousTraits.push_back(previous);
  }
  ui::UIStatusBarStyle preferredStatusBarStyle() const override { return style; }

  ui::UIStatusBarStyle style = ui::UIStatusBarStyle::Default;
  std::vector<std::shared_ptr<ui::UITraitCollection>> previousTraits;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

}  // namespace uitest
