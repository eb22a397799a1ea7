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

#include "ConnectionPanelPosition.h"

namespace interapp {

class ConnectionPanel : public Gtk::Box {
 public:
  /// An empty panel laid out for the given window edge.
  explicit ConnectionPanel(ConnectionPanelPosition edge);

  /// Shows the port's name and the JACK ports connected to it ("Nothing connected" when none).
  void update(const std::string& portName, const std::vector<std::string>& connections);
  /// Lays the panel out for a window edge: the details lie against the edge, the tab faces the content.
  void setEdge(ConnectionPanelPosition edge);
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
