/*
 * Shows one web page in a web view and mirrors its loading in the process-wide network activity
 * indicator. The address in link_ is read once, when the view loads, so setLink has to come before
 * that. The indicator goes on when the screen appears. It goes off when a navigation finishes or
 * fails, or when the screen goes away. The navigation bar is shown while this screen is up and
 * hidden again as it leaves.
 */
#include "WebViewController.h"

#include <iostream>

#include "foundation/NSURL.h"
#include "ui/UIApplication.h"
#include "ui/UINavigationController.h"

namespace {

/// Switches the process-wide network activity indicator.
void setNetworkActivityIndicatorVisible(bool visible) {
  ui::UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(visible);
}

}  // namespace

UI_REGISTER_VIEW_CONTROLLER(WebViewController)

WebViewController::WebViewController(const ui::NSCoder& coder)
    : ui::UIViewController(coder), webView_(), link_(kDefaultLink) {}

WebViewController::WebViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle)
    : ui::UIViewController(std::move(nibName), std::move(bundle)), webView_(), link_(kDefaultLink) {}

std::map<std::string, ui::OutletSetter> WebViewController::outlets() {
  return {{"webView", outlet(this, &WebViewController::setWebView)}};
}

void WebViewController::viewDidLoad() {
  ui::UIViewController::viewDidLoad();
  webView_->scrollView()->setScrollEnabled(true);
  webView_->scrollView()->setShowsHorizontalScrollIndicator(true);
  webView_->setUserInteractionEnabled(true);
  webView_->scrollView()->setShowsVerticalScrollIndicator(true);
  // The screen registers itself as navigation delegate so the three callbacks below can turn the
  // indicator off. The cast needs the screen to be held by a shared_ptr.
  webView_->setNavigationDelegate(std::dynamic_pointer_cast<web::WKNavigationDelegate>(shared_from_this()));

  const auto url = foundation::NSURL::initWithString(link_);
  // An address that does not parse is logged and no request is made, which leaves the web view
  // empty.
  if (!url) {
    std::cerr << "Vantrel: the web page address \"" << link_ << "\" is not a valid URL; nothing is loaded"
              << std::endl;
    return;
  }
  webView_->loadRequest(*foundation::NSURLRequest::initWithURL(url));
}

void WebViewController::viewWillAppear(bool animated) {
  ui::UIViewController::viewWillAppear(animated);
  if (const auto navigation = navigationController()) navigation->navigationBar()->setHidden(false);
  setNetworkActivityIndicatorVisible(true);
}

void WebViewController::viewWillDisappear(bool animated) {
  ui::UIViewController::viewWillDisappear(animated);
  // Hiding the bar on the way out matches the main screen, which keeps its bar hidden.
  if (const auto navigation = navigationController()) navigation->navigationBar()->setHidden(true);
  // Nothing loads for this screen once it has gone, so its indicator must not outlive it.
  setNetworkActivityIndicatorVisible(false);
}

void WebViewController::didReceiveMemoryWarning() { ui::UIViewController::didReceiveMemoryWarning(); }

void WebViewController::webViewDidFinishNavigation(web::WKWebView&, std::shared_ptr<web::WKNavigation>) {
  // Every outcome of a navigation ends with the indicator off: success, or either kind of failure.
  setNetworkActivityIndicatorVisible(false);
}

void WebViewController::webViewDidFailNavigationWithError(web::WKWebView&, std::shared_ptr<web::WKNavigation>,
                                                          foundation::NSErrorPtr) {
  setNetworkActivityIndicatorVisible(false);
}

void WebViewController::webViewDidFailProvisionalNavigationWithError(web::WKWebView&,
                                                                     std::shared_ptr<web::WKNavigation>,
                                                                     foundation::NSErrorPtr) {
  setNetworkActivityIndicatorVisible(false);
}
