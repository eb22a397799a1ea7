/*
 * Drives real X input by running xdotool against the GTK window's X window id. Callers check
 * realInputUnavailable first. pressKey repeats waitForKeyboardFocus before every key. clickWidget
 * turns the widget's centre into X window coordinates for a pointer move and click.
 */
#include "RealInput.h"

#include <gdkmm/display.h>
#include <gdkmm/surface.h>
#include <gtkmm/widget.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <sstream>

#include "UiTestSupport.h"
#include "X11Window.h"

namespace uitest {

namespace {

/// The X window of the GTK window, or 0 before it has one.
unsigned long xidOf(Gtk::Window& window) {
  const auto surface = window.get_surface();
  return surface ? x11WindowOf(surface->gobj()) : 0;
}

// Output is discarded; only a zero exit status from the shell counts as success.
bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

std::string realInputUnavailable() {
  if (!run("command -v xdotool")) return "xdotool is not installed";
  const auto display = Gdk::Display::get_default();
  if (!display || !isX11Display(display->gobj())) return "needs an X11 display";
  return "";
}

bool waitForKeyboardFocus(Gtk::Window& window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  };
  // Every wait takes the time left on one shared deadline, so the whole call stays within limit.
  if (!turnUntil([&] { return window.get_mapped() && xidOf(window) != 0; }, left())) return false;
  while (!window.is_active()) {
    if (left().count() <= 0) return false;
    // Fails until the X server has mapped the window; then it is simply asked again.
    run("xdotool windowfocus --sync " + std::to_string(xidOf(window)));
    // Each focus request gets at most 500 ms to take effect before it is sent again, or less when
    // the deadline is nearer.
    turnUntil([&] { return window.is_active(); }, std::min(left(), std::chrono::milliseconds(500)));
  }
  return true;
}

bool pressKey(Gtk::Window& window, const std::string& key) {
  return waitForKeyboardFocus(window, std::chrono::seconds(20)) && run("xdotool key " + key);
}

bool clickWidget(Gtk::Window& window, Gtk::Widget& widget) {
  double x = 0, y = 0;
  // The widget centre in window coordinates, e.g. (50, 20) for a 100×40 widget; the surface
  // transform then offsets it into the X window, truncated to whole pixels.
  if (!widget.translate_coordinates(window, widget.get_width() / 2.0, widget.get_height() / 2.0, x, y)) return false;
  double dx = 0, dy = 0;
  window.get_surface_transform(dx, dy);
  std::ostringstream command;
  command << "xdotool mousemove --window " << xidOf(window) << ' ' << static_cast<int>(x + dx) << ' '
          << static_cast<int>(y + dy) << " click 1";
  return run(command.str());
}

}  // namespace uitest
