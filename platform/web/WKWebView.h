#pragma once
// A view that shows web pages, backed by a WebKitGTK web view. It reports the end of each
// navigation of its main frame to a delegate that it holds weakly. A failed load shows no page
// of the engine's own: the view keeps what it showed (nothing, before any content arrived).
#include <memory>
#include <string>

#include "foundation/NSURL.h"
#include "ui/UIScrollView.h"
#include "ui/UIView.h"
#include "web/NavigationTracker.h"
#include "web/WKNavigation.h"
#include "web/WKNavigationDelegate.h"

typedef struct _WebKitWebView WebKitWebView;

namespace web {

class WebScrollView;

class WKWebView : public ui::UIView {
 public:
  /// A web view showing nothing yet. Needs an initialised toolkit.
  WKWebView();
  ~WKWebView() override;

  /// The scroll view whose settings govern how the pages scroll.
  std::shared_ptr<ui::UIScrollView> scrollView();
  /// setNavigationDelegate: who hears of the navigations; held weakly, none to stop reports.
  void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate);
  /// The delegate, while someone else keeps it.
  std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }
  /// loadRequest: starts loading the request's address and returns at once; none when the
  /// request has no address. The end arrives through the delegate.
  std::shared_ptr<WKNavigation> loadRequest(const foundation::NSURLRequest& request);

  /// The address of the page shown or being loaded; empty before any load.
  std::string URL() const;
  /// True from loadRequest until the navigation has ended.
  bool isLoading() const { return tracker_.isLoading(); }
  /// The engine's view (platform code and tests only).
  WebKitWebView* webKitView() const { return view_; }

 private:
  static void onLoadChanged(WebKitWebView* view, int event, void* self);
  static int onLoadFailed(WebKitWebView* view, int event, char* failingUri, void* error, void* self);
  /// Hands an ended navigation to the delegate, if it still exists.
  void deliver(const std::optional<NavigationEnd>& end);

  WebKitWebView* view_;
  std::shared_ptr<WebScrollView> scrollView_;
  std::weak_ptr<WKNavigationDelegate> delegate_;
  NavigationTracker tracker_;
  unsigned long loadChangedHandler_ = 0;
  unsigned long loadFailedHandler_ = 0;
};

}  // namespace web
