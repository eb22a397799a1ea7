#pragma once
// The scroll view of a web view. The page scrolls inside the web engine, so the settings reach it
// as a style sheet on every page; the scroll view swallows the view's scroll events while off.
#include <string>

#include "ui/UIScrollView.h"

typedef struct _WebKitWebView WebKitWebView;

namespace web {

class WebScrollView : public ui::UIScrollView {
 public:
  /// The scroll view of the engine's view; it shares that view's widget.
  explicit WebScrollView(WebKitWebView* view);

  /// The style sheet the current settings put on pages; empty when they change nothing.
  std::string styleSheet() const;

 protected:
  /// Applies the settings to the pages.
  void scrollSettingsChanged() override;

 private:
  WebKitWebView* view_;
};

}  // namespace web
