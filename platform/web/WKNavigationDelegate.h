#pragma once
// What a web view reports about its navigations. Every method does nothing unless overridden,
// so the web view's own handling applies to whatever a delegate leaves out.
#include <memory>

#include "foundation/NSError.h"
#include "web/WKNavigation.h"

namespace web {

class WKWebView;

class WKNavigationDelegate {
 public:
  virtual ~WKNavigationDelegate() = default;
  /// webView:didFinishNavigation: the page of the navigation has loaded completely.
  virtual void webViewDidFinishNavigation(WKWebView&, std::shared_ptr<WKNavigation>) {}
  /// webView:didFailNavigation:withError: the load failed after the page's content began to arrive.
  virtual void webViewDidFailNavigationWithError(WKWebView&, std::shared_ptr<WKNavigation>, foundation::NSErrorPtr) {}
  /// webView:didFailProvisionalNavigation:withError: the load failed before any content arrived.
  virtual void webViewDidFailProvisionalNavigationWithError(WKWebView&, std::shared_ptr<WKNavigation>,
                                                            foundation::NSErrorPtr) {}
};

}  // namespace web
