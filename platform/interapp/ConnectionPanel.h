#pragma once
// The panel at a window edge that names the published sender port and lists what records from it.
// Collapsed it is a narrow tab on the edge, so it never hides the screen it sits on; a click on the
// tab slides the details out.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/revealer.h>

#include <string>
#include <vector>

namespace interapp {

class ConnectionPanel : public Gtk::Box {
 public:
  /// An empty panel laid out for `vertical` edges (left, right) or horizontal ones (top, bottom).
  explicit ConnectionPanel(bool vertical);

  /// Shows the port's name and the JACK ports connected to it ("Nothing connected" when none).
  void update(const std::string& portName, const std::vector<std::string>& connections);
  /// Lays the panel out for a vertical or a horizontal edge.
  void setVertical(bool vertical);
  /// Slides the details out or back in.
  void setExpanded(bool expanded);
  /// Whether the details are out.
  bool isExpanded() const { return revealer_.get_reveal_child(); }
  /// The name shown.
  std::string portNameText() const { return name_.get_text(); }
  /// The lines of the connection list, in order.
  std::vector<std::string> connectionTexts() const;

 private:
  Gtk::Button tab_;
  Gtk::Revealer revealer_;
  Gtk::Box details_;
  Gtk::Label heading_;
  Gtk::Label name_;
  Gtk::Box list_;
};

}  // namespace interapp
