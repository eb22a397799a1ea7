#include "WKWebView.h"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

#include "FocusStopWebView.h"
#include "WebScrollView.h"
#include "ui/ViewClassRegistry.h"

// Storyboards name the class; the view makes its own widget, which the storyboard places.
UI_REGISTER_VIEW_CLASS(WKWebView, [] { return std::make_shared<web::WKWebView>(); })

namespace web {
namespace {

LoadEvent toLoadEvent(int event) {
  switch (static_cast<WebKitLoadEvent>(event)) {
    case WEBKIT_LOAD_STARTED: return LoadEvent::Started;
    case WEBKIT_LOAD_REDIRECTED: return LoadEvent::Redirected;
    case WEBKIT_LOAD_COMMITTED: return LoadEvent::Committed;
    case WEBKIT_LOAD_FINISHED: break;
  }
  return LoadEvent::Finished;
}

foundation::NSErrorPtr toNSError(const GError* error, const char* failingUri) {
  foundation::Dictionary info;
  if (failingUri) info["NSErrorFailingURLStringKey"] = std::string(failingUri);
  return std::make_shared<foundation::NSError>(g_quark_to_string(error->domain), error->code,
                                               error->message ? error->message : "", std::move(info));
}

std::string currentUri(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri ? uri : "";
}

}  // namespace

WKWebView::WKWebView()
    : ui::UIView(Glib::wrap(GTK_WIDGET(FocusStopWebView::create()))), view_(WEBKIT_WEB_VIEW(widget()->gobj())) {
  widget()->set_hexpand(true);
  widget()->set_vexpand(true);
  loadChangedHandler_ = g_signal_connect(view_, "load-changed", G_CALLBACK(&WKWebView::onLoadChanged), this);
  loadFailedHandler_ = g_signal_connect(view_, "load-failed", G_CALLBACK(&WKWebView::onLoadFailed), this);
}

WKWebView::~WKWebView() {
  // The widget may outlive this object inside a widget tree; it must not call back into it.
  g_signal_handler_disconnect(view_, loadChangedHandler_);
  g_signal_handler_disconnect(view_, loadFailedHandler_);
  webkit_web_view_stop_loading(view_);
}

std::shared_ptr<ui::UIScrollView> WKWebView::scrollView() {
  if (!scrollView_) scrollView_ = std::make_shared<WebScrollView>(view_);
  return scrollView_;
}

void WKWebView::setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) { delegate_ = std::move(delegate); }

std::shared_ptr<WKNavigation> WKWebView::loadRequest(const foundation::NSURLRequest& request) {
  if (!request.URL()) return nullptr;
  auto navigation = std::make_shared<WKNavigation>();
  deliver(tracker_.requestStarted(navigation));
  webkit_web_view_load_uri(view_, request.URL()->absoluteString().c_str());
  return navigation;
}

std::string WKWebView::URL() const { return currentUri(view_); }

void WKWebView::deliver(const std::optional<NavigationEnd>& end) {
  if (!end) return;
  const auto delegate = delegate_.lock();
  if (!delegate) return;
  switch (end->kind) {
    case NavigationEnd::Kind::Finished:
      delegate->webViewDidFinishNavigation(*this, end->navigation);
      break;
    case NavigationEnd::Kind::Failed:
      delegate->webViewDidFailNavigationWithError(*this, end->navigation, end->error);
      break;
    case NavigationEnd::Kind::FailedProvisional:
      delegate->webViewDidFailProvisionalNavigationWithError(*this, end->navigation, end->error);
      break;
  }
}

void WKWebView::onLoadChanged(WebKitWebView*, int event, void* self) {
  auto* webView = static_cast<WKWebView*>(self);
  // The delegate may let go of this view while it is being told; keep it until the handler returns.
  const auto keep = webView->weak_from_this().lock();
  webView->deliver(webView->tracker_.loadChanged(toLoadEvent(event)));
}

int WKWebView::onLoadFailed(WebKitWebView*, int event, char* failingUri, void* error, void* self) {
  auto* webView = static_cast<WKWebView*>(self);
  const auto keep = webView->weak_from_this().lock();
  webView->deliver(webView->tracker_.loadFailed(toLoadEvent(event), toNSError(static_cast<const GError*>(error), failingUri)));
  // The failure is handled: the engine's default handling would replace the page with an error
  // page of its own, and a failed load leaves the view as it was.
  return TRUE;
}

}  // namespace web
