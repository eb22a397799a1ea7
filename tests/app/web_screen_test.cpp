// The web page screen against pages served on 127.0.0.1: the segue, the navigation bar, the
// network activity indicator through finished, failed and never-started loads, and a failed load
// that shows no message.
#include <gtest/gtest.h>
#include <glib.h>

#include <thread>

#include "LocalHttpServer.h"
#include "WebTestSupport.h"
#include "ScreenFixture.h"
#include "WebViewController.h"
#include "ui/UINavigationController.h"

namespace apptest {
namespace {

using namespace std::chrono_literals;

using webtest::turnUntil;

// Reads the shared application's indicator flag, which every test here checks.
bool indicatorOn() { return ui::UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }

class WebScreen : public ScreenFixture {
 protected:
  void SetUp() override {
    ScreenFixture::SetUp();
    // If the base setup failed or was skipped, no server is started and the screen is not shown.
    if (HasFatalFailure() || IsSkipped()) return;
    server_ = std::make_unique<webtest::LocalHttpServer>();
    server_->page("/", "<html><body><h1>Vantrel</h1></body></html>");
    // Announces a 100000-byte body but sends only a few bytes, so the load ends with a cut-off
    // page.
    server_->route("/cut", [](const auto& send) {
      send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n<html><body>half a page");
    });
    // Never answers within three seconds, so the load is still running when a test leaves the
    // screen.
    server_->route("/never", [](const auto&) { std::this_thread::sleep_for(3s); });
    showAtWidth(390);
  }
  void TearDown() override {
    // The indicator lives on the shared application, so it is switched off here and a test that
    // ends mid-load cannot leave it on for the next one.
    ui::UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    ScreenFixture::TearDown();
  }
  /// Taps the web button with new screens pointed at the address; the screen pushed.
  std::shared_ptr<WebViewController> visit(const std::string& link) {
    pointWebScreensAt(link);
    screen_->webClick(screen_->webBtn());
    // Gives null if the top screen is not a web screen, so callers assert on the result.
    return std::dynamic_pointer_cast<WebViewController>(screen_->navigationController()->topViewController());
  }
  std::unique_ptr<webtest::LocalHttpServer> server_;
};

TEST_F(WebScreen, TheButtonPushesANewScreenThatLoadsWithTheBarShown) {
  const auto web = visit(server_->url("/"));
  ASSERT_TRUE(web);
  EXPECT_EQ(web->lastSegueSender(), screen_) << "the sender is the main screen, not the button";
  EXPECT_FALSE(screen_->navigationController()->navigationBar()->isHidden());
  EXPECT_TRUE(indicatorOn());
  // turnUntil keeps the loop running until the indicator goes off, which happens only once the
  // load has ended.
  EXPECT_TRUE(turnUntil([] { return !indicatorOn(); }));
  EXPECT_EQ(server_->hits("/"), 1);

  screen_->navigationController()->popViewControllerAnimated(false);
  // Popping the web screen hides the bar again, and the second visit must show it anew.
  EXPECT_TRUE(screen_->navigationController()->navigationBar()->isHidden());
  const auto again = visit(server_->url("/"));
  EXPECT_NE(again, web) << "every visit is a new screen";
  EXPECT_TRUE(turnUntil([&] { return server_->hits("/") == 2 && !indicatorOn(); }));
}

TEST_F(WebScreen, EveryWayALoadEndsTurnsTheIndicatorOff) {
  struct Case {
    const char* name;
    std::string link;
    bool nothingArrives;  // the view must then stay empty
  };
  const Case cases[] = {
      {"the body is cut off", server_->url("/cut"), false},
      {"the connection is refused", "http://127.0.0.1:" + std::to_string(webtest::LocalHttpServer::unusedPort()) + "/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto web = visit(c.link);
    ASSERT_TRUE(web);
    // The watch is attached before the load ends, so any failure handed to the engine's own error
    // page is counted.
    webtest::ErrorPageWatch watch(*web->webView());
    EXPECT_TRUE(indicatorOn());
    EXPECT_TRUE(turnUntil([] { return !indicatorOn(); }));
    // No message: no error page of the web engine's own replaces what the view shows.
    webtest::turnFor(200ms);
    EXPECT_EQ(watch.failuresLeftToEngine, 0);
    const std::string shown = webtest::shownText(*web->webView());
    EXPECT_EQ(shown.find("Could not connect"), std::string::npos) << shown;
    if (c.nothingArrives) {
      EXPECT_EQ(shown, "");
    }
    screen_->navigationController()->popViewControllerAnimated(false);
  }
}

TEST_F(WebScreen, LeavingWhileItLoadsTurnsTheIndicatorOff) {
  // Waits for the server to see the request, so the pop below happens while the load is known to
  // be running.
  visit(server_->url("/never"));
  EXPECT_TRUE(turnUntil([&] { return server_->hits("/never") == 1; }));
  EXPECT_TRUE(indicatorOn());
  screen_->navigationController()->popViewControllerAnimated(false);
  // Checked right after the pop with no loop turn between them, so leaving must switch the
  // indicator off synchronously.
  EXPECT_FALSE(indicatorOn());
  EXPECT_TRUE(screen_->navigationController()->navigationBar()->isHidden());
}

TEST_F(WebScreen, AScreenWithoutANavigationControllerStillLoadsWithScrollingAndInteractionOn) {
  // Made directly, with no segue and no navigation controller, to show that loading does not
  // depend on either.
  auto web = std::make_shared<WebViewController>(std::nullopt, nullptr);
  // A web view with everything off, so that only the screen can have turned it on.
  const auto view = std::make_shared<web::WKWebView>();
  view->scrollView()->setScrollEnabled(false);
  view->scrollView()->setShowsHorizontalScrollIndicator(false);
  view->scrollView()->setShowsVerticalScrollIndicator(false);
  view->setUserInteractionEnabled(false);
  web->setWebView(view);
  web->setLink(server_->url("/"));
  // Loading the view must switch all four flags back on and make the controller the view's
  // navigation delegate.
  web->view();
  EXPECT_TRUE(view->scrollView()->isScrollEnabled());
  EXPECT_TRUE(view->scrollView()->showsHorizontalScrollIndicator());
  EXPECT_TRUE(view->scrollView()->showsVerticalScrollIndicator());
  EXPECT_TRUE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->navigationDelegate(), std::dynamic_pointer_cast<web::WKNavigationDelegate>(web));
  web->viewWillAppear(false);
  EXPECT_TRUE(indicatorOn());
  EXPECT_TRUE(turnUntil([] { return !indicatorOn(); }));
  EXPECT_EQ(server_->hits("/"), 1);
  // Balances the appearance call.
  web->viewWillDisappear(false);
}

TEST_F(WebScreen, AnIllFormedLinkLoadsNothing) {
  auto web = std::make_shared<WebViewController>(std::nullopt, nullptr);
  web->setWebView(std::make_shared<web::WKWebView>());
  web->setLink("not a link at all");
  // The complaint about the link goes to stderr, which is captured around loading the view.
  testing::internal::CaptureStderr();
  web->view();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("not a valid URL"), std::string::npos);
  EXPECT_FALSE(web->webView()->isLoading());
}

}  // namespace
}  // namespace apptest
