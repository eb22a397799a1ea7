#pragma once
// Shared pieces of the web view's tests: a delegate that records what it hears, a window that
// shows a web view, and turning the main loop until something happens.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LocalHttpServer.h"
#include "web/WKWebView.h"

namespace webtest {

/// One callback the delegate heard.
struct Call {
  enum class Kind { Finished, Failed, FailedProvisional };
  Kind kind;
  std::shared_ptr<web::WKNavigation> navigation;
  foundation::NSErrorPtr error;
  std::string url;  ///< the web view's address when the callback came
};

/// Records every callback; `onCall` lets a test act inside one.
class RecordingDelegate : public web::WKNavigationDelegate {
 public:
  void webViewDidFinishNavigation(web::WKWebView& view, std::shared_ptr<web::WKNavigation> nav) override;
  void webViewDidFailNavigationWithError(web::WKWebView& view, std::shared_ptr<web::WKNavigation> nav,
                                         foundation::NSErrorPtr error) override;
  void webViewDidFailProvisionalNavigationWithError(web::WKWebView& view, std::shared_ptr<web::WKNavigation> nav,
                                                    foundation::NSErrorPtr error) override;

  std::vector<Call> calls;
  std::function<void(web::WKWebView&, const Call&)> onCall;

 private:
  void record(web::WKWebView& view, Call call);
};

/// Turns the main loop until the condition holds or the time is up; returns the condition.
bool turnUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));
/// Turns the main loop for a while.
void turnFor(std::chrono::milliseconds duration);
/// Runs a script in the page and returns its result as a string (empty on error or time-out).
std::string evaluate(web::WKWebView& view, const std::string& script);

/// Counts the failures a web view leaves to the engine's default handling, which replaces the
/// page with an error page of the engine's own. Connected after the web view's own handler, it
/// hears a failure only when that handler lets the engine go on.
class ErrorPageWatch {
 public:
  explicit ErrorPageWatch(web::WKWebView& view);
  ~ErrorPageWatch();
  ErrorPageWatch(const ErrorPageWatch&) = delete;
  ErrorPageWatch& operator=(const ErrorPageWatch&) = delete;

  int failuresLeftToEngine = 0;

 private:
  std::shared_ptr<web::WKWebView> view_;
  unsigned long handler_ = 0;
};

/// The text the page shows (empty when the view shows no page).
std::string shownText(web::WKWebView& view);

/// A web view in a shown window, a recording delegate and a local server; skips without a display.
class WebViewFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  /// Loads an address through a request and returns the navigation.
  std::shared_ptr<web::WKNavigation> load(const std::string& url);
  /// Waits until the view has nothing loading any more (its error page included).
  bool settle() { return turnUntil([this] { return !webView->isLoading(); }); }

  std::unique_ptr<Gtk::Window> window;
  std::shared_ptr<web::WKWebView> webView;
  std::shared_ptr<RecordingDelegate> delegate;
  std::unique_ptr<LocalHttpServer> server;
};

}  // namespace webtest
