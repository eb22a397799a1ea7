/*
 * Turns the scroll view's settings into one user style sheet for the engine view whose widget it
 * shares, and puts it on every frame in place of whatever sheet was there. styleSheet builds the
 * CSS from the current settings, and scrollSettingsChanged installs it.
 */
#include "WebScrollView.h"

#include <gtkmm/widget.h>
#include <webkit/webkit.h>

namespace web {

WebScrollView::WebScrollView(WebKitWebView* view) : ui::UIScrollView(Glib::wrap(GTK_WIDGET(view))), view_(view) {}

std::string WebScrollView::styleSheet() const {
  std::string css;
  // With scrolling off, root and body hide their overflow, and !important at user level outranks
  // the page's own rules.
  if (!isScrollEnabled()) css += "html, body { overflow: hidden !important; }\n";
  const bool horizontal = showsHorizontalScrollIndicator(), vertical = showsVerticalScrollIndicator();
  // Bars are styled only when one is hidden, and 0 removes that bar. With vertical shown and
  // horizontal hidden, this gives width 8px and height 0.
  if (!horizontal || !vertical) {
    // Styling any scroll bar part turns the page's bars into styled ones, so the bar that stays
    // is given a visible thumb as well.
    css += "::-webkit-scrollbar { width: " + std::string(vertical ? "8px" : "0") +
           " !important; height: " + std::string(horizontal ? "8px" : "0") + " !important; }\n";
    css += "::-webkit-scrollbar-thumb { background: rgba(128, 128, 128, 0.6); border-radius: 4px; }\n";
  }
  return css;
}

void WebScrollView::scrollSettingsChanged() {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  // All of the manager's sheets are removed first, so each change replaces the last one instead of
  // stacking on it. With scrolling on and both bars shown, the page is left with no sheet.
  webkit_user_content_manager_remove_all_style_sheets(content);
  const std::string css = styleSheet();
  if (!css.empty()) {
    WebKitUserStyleSheet* sheet =
        webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                    WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
}

}  // namespace web
