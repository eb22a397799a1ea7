#pragma once
// The web page screen: the maker's site in a web view, with the network activity indicator.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/UIViewController.h"
#include "web/WKWebView.h"

class WebViewController : public ui::UIViewController, public web::WKNavigationDelegate {
 public:
  /// The address the screen loads: the maker's site, scheme and host only.
  static constexpr const char* kDefaultLink = "https://example.com";

  /// initWithCoder: the segue's way of making the screen.
  explicit WebViewController(const ui::NSCoder& coder);
  /// initWithNibName:bundle:
  WebViewController(std::optional<std::string> nibName, std::shared_ptr<foundation::NSBundle> bundle);

  /// The web view outlet.
  std::shared_ptr<web::WKWebView> webView() const { return webView_; }
  void setWebView(std::shared_ptr<web::WKWebView> webView) { webView_ = std::move(webView); }
  /// The address loaded when the view loads.
  const std::string& link() const { return link_; }
  /// Replaces the address before the view loads.
  void setLink(std::string link) { link_ = std::move(link); }

  /// Turns scrolling and interaction on, becomes the navigation delegate and starts the load.
  void viewDidLoad() override;
  /// Shows the navigation bar and turns the activity indicator on.
  void viewWillAppear(bool animated) override;
  /// Hides the navigation bar and turns the activity indicator off.
  void viewWillDisappear(bool animated) override;
  /// Passes the warning on; frees nothing.
  void didReceiveMemoryWarning() override;

  /// A navigation finished: the indicator goes off.
  void webViewDidFinishNavigation(web::WKWebView& webView, std::shared_ptr<web::WKNavigation> navigation) override;
  /// A navigation failed after its content began: the indicator goes off.
  void webViewDidFailNavigationWithError(web::WKWebView& webView, std::shared_ptr<web::WKNavigation> navigation,
                                         foundation::NSErrorPtr error) override;
  /// A load failed before any content arrived: the indicator goes off; the web view stays empty.
  void webViewDidFailProvisionalNavigationWithError(web::WKWebView& webView,
                                                    std::shared_ptr<web::WKNavigation> navigation,
                                                    foundation::NSErrorPtr error) override;

  std::map<std::string, ui::OutletSetter> outlets() override;

 private:
  std::shared_ptr<web::WKWebView> webView_;
  std::string link_;
};
