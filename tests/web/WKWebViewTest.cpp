// The web view against pages served on 127.0.0.1: how each kind of load ends for the delegate,
// no error page of the engine's own, navigations from inside the page, and the weakly held delegate.
#include <chrono>
#include <thread>

#include "WebTestSupport.h"
#include <webkit/webkit.h>

#include "ui/UIScrollView.h"
#include "ui/ViewClassRegistry.h"

using namespace std::chrono_literals;
using webtest::Call;

namespace {

// The link to /second is what the in-page navigation test clicks.
const std::string kPage = "<!doctype html><html><body><h1>Vantrel</h1><a id=\"next\" href=\"/second\">next</a></body></html>";

/// Sends the head of a response promising a large body, part of the body, then hangs up. (With
/// "Connection: close" in the head, the network library takes the hang-up for the end of the body.)
void truncatedReply(const std::function<void(const std::string&)>& send) {
  // The head promises 100000 body bytes, but only the opening tags and 4000 x's follow.
  send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 100000\r\n\r\n"
       "<!doctype html><html><body><p>" + std::string(4000, 'x'));
  // The pause holds the connection open. When this returns, serve closes the socket, leaving the
  // body far short of its promised length.
  std::this_thread::sleep_for(300ms);
}

// Each case pairs a kind of target with the one delegate callback it must end in.
struct LoadCase {
  const char* name;
  enum class Target { Page, Truncated, Refused } target;
  Call::Kind expected;
};

class LoadEnd : public webtest::WebViewFixture, public ::testing::WithParamInterface<LoadCase> {};

}  // namespace

// Each kind of load ends with exactly one callback, for the navigation loadRequest returned. A
// failure shows no error page of the engine's own: before content the view stays empty, after
// content it keeps what arrived.
TEST_P(LoadEnd, EndsWithOneCallbackOfItsKind) {
  const LoadCase& c = GetParam();
  server->page("/page", kPage);
  server->route("/truncated", truncatedReply);
  std::string url;
  switch (c.target) {
    case LoadCase::Target::Page: url = server->url("/page"); break;
    case LoadCase::Target::Truncated: url = server->url("/truncated"); break;
    // A port that was just freed refuses the connection, so this load fails before any content
    // arrives.
    case LoadCase::Target::Refused: url = "http://127.0.0.1:" + std::to_string(webtest::LocalHttpServer::unusedPort()) + "/"; break;
  }
  webtest::ErrorPageWatch watch(*webView);
  const auto navigation = load(url);
  ASSERT_TRUE(navigation);
  EXPECT_TRUE(webView->isLoading());
  // Waits for the first callback, then lets the loop settle and turn 200 ms more, so a stray
  // second callback would appear in the size check below.
  ASSERT_TRUE(webtest::turnUntil([&] { return !delegate->calls.empty(); })) << "no callback";
  ASSERT_TRUE(settle());
  webtest::turnFor(200ms);
  EXPECT_EQ(watch.failuresLeftToEngine, 0) << "the engine was left to show its error page";

  ASSERT_EQ(delegate->calls.size(), 1u);
  const Call& call = delegate->calls[0];
  EXPECT_EQ(call.kind, c.expected);
  EXPECT_EQ(call.navigation, navigation);
  // Before any content the view may still show nothing, so only later ends know the address.
  if (c.expected != Call::Kind::FailedProvisional) {
    EXPECT_EQ(call.url, url);
  }
  if (c.expected == Call::Kind::Finished) {
    EXPECT_FALSE(call.error);
  } else {
    ASSERT_TRUE(call.error);
    // An error page would show the error's description, so finding that text in the shown page
    // means the engine's own page appeared.
    const std::string shown = webtest::shownText(*webView);
    EXPECT_EQ(shown.find(call.error->localizedDescription()), std::string::npos) << "an error page: " << shown;
    if (c.expected == Call::Kind::FailedProvisional) {
      EXPECT_EQ(shown, "") << "nothing arrived, so nothing is shown";
    } else {
      // rfind at position 0 tests for a prefix: the shown text must begin with the x's of the
      // partial body.
      EXPECT_EQ(shown.rfind("xxxx", 0), 0u) << "what arrived stays: " << shown;
    }
    EXPECT_FALSE(call.error->domain().empty());
    EXPECT_FALSE(call.error->localizedDescription().empty());
    // Even a refused connection must carry the failing address in userInfo, equal to the URL that
    // was requested.
    const auto failing = call.error->userInfo().find("NSErrorFailingURLStringKey");
    ASSERT_NE(failing, call.error->userInfo().end());
    ASSERT_TRUE(failing->second.asString());
    EXPECT_EQ(*failing->second.asString(), url);
  }
}

// Each instance's name is taken from LoadCase::name.
INSTANTIATE_TEST_SUITE_P(
    WebView, LoadEnd,
    ::testing::Values(LoadCase{"PageThatLoads", LoadCase::Target::Page, Call::Kind::Finished},
                      LoadCase{"BodyCutShort", LoadCase::Target::Truncated, Call::Kind::Failed},
                      LoadCase{"ConnectionRefused", LoadCase::Target::Refused, Call::Kind::FailedProvisional}),
    [](const auto& info) { return std::string(info.param.name); });

using WebView = webtest::WebViewFixture;

TEST_F(WebView, LinkFollowedInsideThePageEndsAsANavigationOfItsOwn) {
  server->page("/first", kPage);
  server->page("/second", "<html><body>second</body></html>");
  const auto first = load(server->url("/first"));
  ASSERT_TRUE(webtest::turnUntil([&] { return delegate->calls.size() == 1; }));
  // The click comes from script, not from loadRequest, yet it must end with a navigation object of
  // its own, distinct from the first. The trailing 'clicked' gives the script a string result.
  webtest::evaluate(*webView, "document.getElementById('next').click(); 'clicked'");
  ASSERT_TRUE(webtest::turnUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_TRUE(settle());
  const Call& second = delegate->calls[1];
  EXPECT_EQ(second.kind, Call::Kind::Finished);
  ASSERT_TRUE(second.navigation);
  EXPECT_NE(second.navigation, first);
  EXPECT_EQ(second.url, server->url("/second"));
}

TEST_F(WebView, LoadAskedForWhileHearingOfAFailureIsLoaded) {
  server->page("/page", kPage);
  std::shared_ptr<web::WKNavigation> retry;
  // The delegate starts a new load from inside the FailedProvisional callback. The !retry guard
  // limits this to one retry. Exactly two callbacks must follow, the second a Finished for the
  // retry's navigation.
  delegate->onCall = [&](web::WKWebView& view, const Call& call) {
    if (call.kind == Call::Kind::FailedProvisional && !retry)
      retry = view.loadRequest(*foundation::NSURLRequest::initWithURL(foundation::NSURL::initWithString(server->url("/page"))));
  };
  const auto first = load("http://127.0.0.1:" + std::to_string(webtest::LocalHttpServer::unusedPort()) + "/");
  ASSERT_TRUE(webtest::turnUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_TRUE(settle());
  webtest::turnFor(200ms);
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[0].navigation, first);
  EXPECT_EQ(delegate->calls[1].kind, Call::Kind::Finished);
  EXPECT_EQ(delegate->calls[1].navigation, retry);
  EXPECT_EQ(webView->URL(), server->url("/page"));
}

TEST_F(WebView, SecondRequestBeforeTheFirstStartsCancelsTheFirst) {
  server->page("/a", kPage);
  server->page("/b", kPage);
  // Both loads are requested with no turn of the main loop between them. a must end as
  // FailedProvisional and b must finish, leaving the view at /b.
  const auto a = load(server->url("/a"));
  const auto b = load(server->url("/b"));
  ASSERT_TRUE(webtest::turnUntil([&] { return delegate->calls.size() == 2; }));
  ASSERT_TRUE(settle());
  webtest::turnFor(200ms);
  ASSERT_EQ(delegate->calls.size(), 2u);
  EXPECT_EQ(delegate->calls[0].kind, Call::Kind::FailedProvisional);
  EXPECT_EQ(delegate->calls[0].navigation, a);
  EXPECT_EQ(delegate->calls[1].kind, Call::Kind::Finished);
  EXPECT_EQ(delegate->calls[1].navigation, b);
  EXPECT_EQ(webView->URL(), server->url("/b"));
}

TEST_F(WebView, RequestWithoutAnAddressLoadsNothing) {
  // A request with no URL returns no navigation, starts nothing, and leads to no callback.
  EXPECT_FALSE(webView->loadRequest(foundation::NSURLRequest(nullptr)));
  EXPECT_FALSE(webView->isLoading());
  webtest::turnFor(200ms);
  EXPECT_TRUE(delegate->calls.empty());
  EXPECT_EQ(webView->URL(), "");
}

TEST_F(WebView, DelegateIsHeldWeakly) {
  server->page("/page", kPage);
  // Released before the load: nobody is told, nothing breaks.
  const std::weak_ptr<webtest::RecordingDelegate> watch = delegate;
  auto heard = std::make_shared<int>(0);
  delegate->onCall = [heard](web::WKWebView&, const Call&) { ++*heard; };
  delegate.reset();
  EXPECT_TRUE(watch.expired()) << "the web view keeps its delegate alive";
  EXPECT_FALSE(webView->navigationDelegate());
  load(server->url("/page"));
  ASSERT_TRUE(settle());
  webtest::turnFor(200ms);
  EXPECT_EQ(*heard, 0);
}

TEST_F(WebView, DelegateReleasedWhileALoadIsUnderWayHearsNothing) {
  server->route("/slow", [](const auto& send) {
    std::this_thread::sleep_for(500ms);
    send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\nConnection: close\r\n\r\nslow!");
  });
  auto heard = std::make_shared<int>(0);
  delegate->onCall = [heard](web::WKWebView&, const Call&) { ++*heard; };
  load(server->url("/slow"));
  // Waiting for the server's hit makes the delegate go away mid-load, during the 500 ms the route
  // sleeps before answering.
  ASSERT_TRUE(webtest::turnUntil([&] { return server->hits("/slow") == 1; }));
  delegate.reset();
  ASSERT_TRUE(settle());
  webtest::turnFor(200ms);
  EXPECT_EQ(*heard, 0);
}

TEST_F(WebView, DelegateMayLetGoOfTheWebViewWhileBeingTold) {
  server->page("/page", kPage);
  std::weak_ptr<web::WKWebView> watch = webView;
  // The callback drops the fixture's only reference to the web view while the view is still
  // calling the delegate. Exactly one callback must be recorded, and the view must end up
  // destroyed.
  delegate->onCall = [this](web::WKWebView&, const Call&) { webView.reset(); };
  load(server->url("/page"));
  ASSERT_TRUE(webtest::turnUntil([&] { return !delegate->calls.empty(); }));
  webtest::turnFor(300ms);
  EXPECT_EQ(delegate->calls.size(), 1u);
  EXPECT_TRUE(watch.expired());
}

TEST_F(WebView, ScrollSettingsReachThePage) {
  const auto scroll = webView->scrollView();
  ASSERT_TRUE(scroll);
  EXPECT_EQ(webView->scrollView(), scroll) << "one scroll view per web view";
  EXPECT_EQ(scroll->widget(), webView->widget());
  server->page("/tall", "<html><body style=\"height: 5000px; width: 5000px\">tall</body></html>");

  // With scrolling off before the load, the page's root must compute overflowY as hidden.
  scroll->setScrollEnabled(false);
  load(server->url("/tall"));
  ASSERT_TRUE(settle());
  const std::string overflow = "getComputedStyle(document.documentElement).overflowY";
  EXPECT_EQ(webtest::evaluate(*webView, overflow), "hidden");

  scroll->setScrollEnabled(true);
  scroll->setShowsHorizontalScrollIndicator(true);
  scroll->setShowsVerticalScrollIndicator(true);
  EXPECT_TRUE(scroll->isScrollEnabled());
  // Turning scrolling back on after the page has loaded must also reach it, checked after 100 ms
  // of the main loop.
  webtest::turnFor(100ms);
  EXPECT_EQ(webtest::evaluate(*webView, overflow), "visible") << "turning scrolling back on reaches the shown page";
}

TEST_F(WebView, StoryboardsCanNameTheClass) {
  // A storyboard builds views through the factory registered under the class name. The view built
  // from a declaration must be a WKWebView whose widget is a WebKit web view.
  const auto factory = ui::viewClassFactory("WKWebView");
  ASSERT_TRUE(factory) << "WKWebView is not registered as a view class";
  const auto view = std::dynamic_pointer_cast<web::WKWebView>(factory(ui::UIViewDeclaration{"webHost", "WKWebView", {}, nullptr}));
  ASSERT_TRUE(view);
  EXPECT_TRUE(WEBKIT_IS_WEB_VIEW(view->widget()->gobj()));
}
