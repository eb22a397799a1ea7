#include "LayoutProbe.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "UICollectionView.h"
#include "UINavigationController.h"
#include "UIWindow.h"

namespace ui {

namespace {

constexpr unsigned kRecheckMilliseconds = 100;

/// Appends "<name> x y w h" when the widget has bounds in the window.
void writeRect(std::ostringstream& out, const std::string& name, Gtk::Widget& widget, Gtk::Window& window) {
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &bounds)) return;
  out << name << ' ' << bounds.origin.x << ' ' << bounds.origin.y << ' ' << bounds.size.width << ' '
      << bounds.size.height << '\n';
}

/// Every mapped widget with a storyboard id, depth first.
void writeNamed(std::ostringstream& out, Gtk::Widget& widget, Gtk::Window& window) {
  if (!widget.get_mapped()) return;
  if (GTK_IS_BUILDABLE(widget.gobj())) {
    // GtkBuilder names objects without an id "___object_N___"; only real ids are useful.
    const char* id = gtk_buildable_get_buildable_id(GTK_BUILDABLE(widget.gobj()));
    if (id && *id && std::string_view(id).rfind("___", 0) != 0) writeRect(out, id, widget, window);
  }
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    writeNamed(out, *child, window);
}

/// The named widgets and the grids' cells as they sit now.
std::string describeLayout(Gtk::Window& window) {
  std::ostringstream out;
  writeNamed(out, window, window);
  for (UICollectionView* grid : UICollectionView::liveViews()) {
    if (!grid->widget() || grid->widget()->get_root() != &window) continue;
    out << "items " << grid->numberOfItemsInSection(0) << " 0 0 0\n";
    for (const auto& cell : grid->visibleCells()) {
      NSIndexPath indexPath;
      if (cell->widget() && grid->indexPathForCell(*cell, &indexPath))
        writeRect(out, "cell:" + std::to_string(indexPath.row()), *cell->widget(), window);
    }
  }
  return out.str();
}

/// Rewrites the file by replacing it whole, so a reader never sees half of it.
void writeFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  if (FILE* file = std::fopen(temporary.c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
  }
}

/// What the probe knows between two looks at the window.
struct ProbeState {
  std::weak_ptr<foundation::NSObject> window;
  std::string path;
  const UIViewController* screen = nullptr;  // the screen on top at the last look
  unsigned screensShown = 0;                 // screens that have come on top so far
  bool drawnSinceScreenChange = false;       // a frame was drawn with that screen on top
  std::string lastLayout;                    // the positions at the last look
  std::string lastWritten;                   // the file's text
};

/// The screen on top: the navigation controller's top screen, or the root screen itself.
const UIViewController* topScreen(UIWindow& window) {
  const auto root = window.rootViewController();
  if (const auto navigation = std::dynamic_pointer_cast<UINavigationController>(root))
    return navigation->topViewController().get();
  return root.get();
}

/// Notes a change of screen since the last look.
void followScreen(ProbeState& state, UIWindow& window) {
  const auto* screen = topScreen(window);
  if (screen == state.screen) return;
  state.screen = screen;
  ++state.screensShown;
  state.drawnSinceScreenChange = false;
}

/// Looks at the window and rewrites the file when what it says has changed. The layout counts
/// as complete when a frame has been drawn for the screen on top and the positions are the same
/// as at the previous look.
void look(ProbeState& state, UIWindow& window) {
  followScreen(state, window);
  const std::string layout = describeLayout(*window.gtkWindow());
  const bool complete = state.drawnSinceScreenChange && layout == state.lastLayout;
  state.lastLayout = layout;
  std::string text = layout;
  if (complete) text += "complete " + std::to_string(state.screensShown) + " 0 0 0\n";
  if (text == state.lastWritten) return;
  writeFile(state.path, text);
  state.lastWritten = std::move(text);
}

void onAfterPaint(GdkFrameClock*, gpointer data) {
  auto* state = static_cast<ProbeState*>(data);
  const auto window = std::static_pointer_cast<UIWindow>(state->window.lock());
  if (!window) return;
  // The frame just drawn shows the screen that is on top now, laid out.
  followScreen(*state, *window);
  state->drawnSinceScreenChange = true;
  look(*state, *window);
}

/// Follows the frames of the window's surface once it has one.
void watchFrames(Gtk::Window& gtkWindow, ProbeState* state) {
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(gtkWindow.gobj())))
    g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), state);
}

}  // namespace

void startLayoutProbeIfRequested(UIWindow& window) {
  const char* path = std::getenv("VANTREL_LAYOUT_FILE");
  if (!path || !*path) return;
  // The probe lives as long as the process: the window it follows is the main window.
  auto* state = new ProbeState;
  state->window = window.weak_from_this();
  state->path = path;
  Gtk::Window* gtkWindow = window.gtkWindow();
  if (gtkWindow->get_realized()) {
    watchFrames(*gtkWindow, state);
  } else {
    gtkWindow->signal_realize().connect([gtkWindow, state] { watchFrames(*gtkWindow, state); });
  }
  Glib::signal_timeout().connect(
      [state] {
        const auto locked = std::static_pointer_cast<UIWindow>(state->window.lock());
        if (!locked) return false;
        look(*state, *locked);
        return true;
      },
      kRecheckMilliseconds);
}

}  // namespace ui
