#pragma once
// Real input for a shown window under Xvfb: xdotool drives the X server's keyboard and pointer,
// and GTK receives the events as any user's.
#include <chrono>
#include <string>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace uitest {

/// Why real input cannot be sent here (no xdotool, not an X11 display); empty when it can.
std::string realInputUnavailable();
/// Waits until the window is mapped and then gives it the X input focus until GTK reports it
/// active; false when the deadline passes first.
bool waitForKeyboardFocus(Gtk::Window& window, std::chrono::milliseconds limit = std::chrono::seconds(20));
/// Makes sure the window has the keyboard focus, then presses and releases the key (an xdotool
/// key name: "Tab", "Return", "space", "Right"); false when either fails.
bool pressKey(Gtk::Window& window, const std::string& key);
/// A real primary-button click at the centre of the widget; false when it cannot be sent.
bool clickWidget(Gtk::Window& window, Gtk::Widget& widget);

}  // namespace uitest
