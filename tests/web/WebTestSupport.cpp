/*
 * Test helpers that drive a web view by turning the GLib main loop by hand instead of running it.
 * RecordingDelegate stores each navigation callback together with the view's address at that
 * moment, then hands it to an optional hook. turnUntil polls a condition between single
 * non-blocking loop iterations; evaluate and shownText rely on it to wait for an asynchronous
 * script result. WebViewFixture points the XDG directories at a temporary tree once per process,
 * builds a server, window, view and delegate for each test, and takes them down in a fixed order.
 */
#include "WebTestSupport.h"

#include <glib.h>
#include <webkit/webkit.h>

#include <cstdlib>
#include <thread>

#include "TemporaryDirectory.h"
#include "ui/UIApplication.h"

namespace webtest {

void RecordingDelegate::webViewDidFinishNavigation(web::WKWebView& view, std::shared_ptr<web::WKNavigation> nav) {
  record(view, {Call::Kind::Finished, std::move(nav), nullptr, {}});
}

void RecordingDelegate::webViewDidFailNavigationWithError(web::WKWebView& view, std::shared_ptr<web::WKNavigation> nav,
                                                          foundation::NSErrorPtr error) {
  record(view, {Call::Kind::Failed, std::move(nav), std::move(error), {}});
}

void RecordingDelegate::webViewDidFailProvisionalNavigationWithError(web::WKWebView& view,
                                                                     std::shared_ptr<web::WKNavigation> nav,
                                                                     foundation::NSErrorPtr error) {
  record(view, {Call::Kind::FailedProvisional, std::move(nav), std::move(error), {}});
}

// The address is filled in here, so every callback kind records it. The call is appended before
// onCall runs, so a hook already finds it at the back of calls.
void RecordingDelegate::record(web::WKWebView& view, Call call) {
  call.url = view.URL();
  calls.push_back(call);
  if (onCall) onCall(view, call);
}

// The condition is tested before the deadline, so a condition that holds at time-out still yields
// true. Each pass dispatches at most one pending source of the default context without blocking.
// When nothing was pending, it sleeps 2 ms instead of spinning.
bool turnUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void turnFor(std::chrono::milliseconds duration) {
  // The condition never holds, so this always runs the whole duration, and the false result is
  // dropped.
  turnUntil([] { return false; }, duration);
}

std::string evaluate(web::WKWebView& view, const std::string& script) {
  // The result lives on this stack frame, so the callback must finish before return. A 30 s
  // time-out therefore aborts the process rather than returning early.
  struct Result {
    bool done = false;
    std::string text;
  } result;
  // A length of -1 means the script is read up to its terminating NUL. No world, source address or
  // cancellable is passed.
  webkit_web_view_evaluate_javascript(
      view.webKitView(), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<Result*>(data);
        GError* error = nullptr;
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, &error)) {
          // The string is newly allocated and freed with g_free. A null result becomes an empty
          // string, and an evaluation error also leaves text empty.
          char* text = jsc_value_to_string(value);
          out->text = text ? text : "";
          g_free(text);
          g_object_unref(value);
        } else {
          g_clear_error(&error);
        }
        // done is set on both paths, so a failing script ends the wait just as a succeeding one
        // does.
        out->done = true;
      },
      &result);
  // The callback must run before `result` goes out of scope.
  if (!turnUntil([&] { return result.done; }, std::chrono::seconds(30))) std::abort();
  return result.text;
}

// Holding a shared_ptr keeps the widget alive for the destructor's disconnect. shared_from_this
// requires that a shared_ptr already owns the view.
ErrorPageWatch::ErrorPageWatch(web::WKWebView& view)
    : view_(std::static_pointer_cast<web::WKWebView>(view.shared_from_this())) {
  handler_ = g_signal_connect(view.webKitView(), "load-failed",
                              G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer self) -> gboolean {
                                // Returning FALSE lets later handlers and the default handling go
                                // on. Every emission that reaches this handler adds one.
                                ++static_cast<ErrorPageWatch*>(self)->failuresLeftToEngine;
                                return FALSE;
                              }),
                              this);
}

ErrorPageWatch::~ErrorPageWatch() { g_signal_handler_disconnect(view_->webKitView(), handler_); }

std::string shownText(web::WKWebView& view) {
  return evaluate(view, "document.body ? document.body.innerText : ''");
}

// The static directory is created on the first call and reused by later suites in the same
// process. Each XDG variable is overwritten to point at a 0700 subdirectory.
void WebViewFixture::SetUpTestSuite() {
  // The engine keeps caches and data under the XDG directories; keep them out of the real home.
  static const testsupport::TemporaryDirectory directory("vantrel-web-test-");
  const std::string root = directory.path().string();
  for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
    const std::string dir = root + "/" + name;
    g_mkdir_with_parents(dir.c_str(), 0700);
    setenv(name, dir.c_str(), 1);
  }
}

void WebViewFixture::SetUp() {
  // GTEST_SKIP returns from SetUp and leaves every member null, which TearDown tolerates.
  if (!ui::UIApplication::initializeToolkit()) GTEST_SKIP() << "no display (run under xvfb-run -a)";
  server = std::make_unique<LocalHttpServer>();
  window = std::make_unique<Gtk::Window>();
  window->set_default_size(640, 480);
  webView = std::make_shared<web::WKWebView>();
  window->set_child(*webView->widget());
  window->present();
  delegate = std::make_shared<RecordingDelegate>();
  webView->setNavigationDelegate(delegate);
}

// The view is dropped first and the child detached before the window is destroyed. Turning the
// loop for 20 ms then lets pending events dispatch before the server stops.
void WebViewFixture::TearDown() {
  webView.reset();
  if (window) window->unset_child();
  window.reset();
  turnFor(std::chrono::milliseconds(20));
  server.reset();
}

std::shared_ptr<web::WKNavigation> WebViewFixture::load(const std::string& url) {
  auto request = foundation::NSURLRequest::initWithURL(foundation::NSURL::initWithString(url));
  return webView->loadRequest(*request);
}

}  // namespace webtest
