#pragma once
// The engine's view as one stop of the window's keyboard focus chain, left by Tab (Shift+Tab)
// past the last (before the first) focusable element of its page.
//
// Tab and Shift+Tab go to the engine first, which moves the focus among the page's elements. Past
// either end the engine hands the focus back to the toolkit: it walks GTK's chain from the window
// in the key's direction, and then also reports the key as unused, so GTK's own Tab handling
// would move the focus a second time. Two things stood between that and the next control:
// - GTK's default walk does not pass over a focused widget that has children: it went on into
//   the engine's inner helper widget (a text view it keeps for key bindings), where Tab stayed.
//   Here the view is a single stop: taken when the walk comes from outside, passed over when the
//   focus is on it.
// - The unused key, handed back to the window after the engine has moved the focus, would move
//   it once more (from the back control straight into the page again). A key controller on the
//   window drops that second delivery of the very key the page already had, once the focus has
//   left the view; while the focus is still on the view the window's Tab handling runs as usual.
typedef struct _WebKitWebView WebKitWebView;

namespace web {

class FocusStopWebView {
 public:
  /// A new engine view (floating reference) that behaves as described above.
  static WebKitWebView* create();
};

}  // namespace web
