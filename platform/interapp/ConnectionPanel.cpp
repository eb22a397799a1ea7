#include "ConnectionPanel.h"

namespace interapp {

ConnectionPanel::ConnectionPanel(bool vertical)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 4), heading_("Inter-app audio"), list_(Gtk::Orientation::VERTICAL, 2) {
  set_name("connectionPanel");
  add_css_class("connection-panel");
  set_margin(8);
  heading_.add_css_class("dim-label");
  heading_.set_xalign(0.0f);
  name_.set_xalign(0.0f);
  name_.add_css_class("heading");
  append(heading_);
  append(name_);
  append(list_);
  setVertical(vertical);
  update("", {});
}

void ConnectionPanel::setVertical(bool vertical) {
  // Beside the content the panel is a narrow column; above or below it, a short strip.
  set_orientation(vertical ? Gtk::Orientation::VERTICAL : Gtk::Orientation::HORIZONTAL);
  list_.set_orientation(vertical ? Gtk::Orientation::VERTICAL : Gtk::Orientation::HORIZONTAL);
  set_size_request(vertical ? 180 : -1, vertical ? -1 : 0);
}

void ConnectionPanel::update(const std::string& portName, const std::vector<std::string>& connections) {
  name_.set_text(portName.empty() ? "No sender port" : portName);
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  if (connections.empty()) {
    auto* none = Gtk::make_managed<Gtk::Label>("Nothing connected");
    none->set_xalign(0.0f);
    none->add_css_class("dim-label");
    list_.append(*none);
    return;
  }
  for (const auto& connection : connections) {
    auto* line = Gtk::make_managed<Gtk::Label>(connection);
    line->set_xalign(0.0f);
    line->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    list_.append(*line);
  }
}

std::vector<std::string> ConnectionPanel::connectionTexts() const {
  std::vector<std::string> lines;
  for (const Gtk::Widget* child = list_.get_first_child(); child; child = child->get_next_sibling())
    if (const auto* label = dynamic_cast<const Gtk::Label*>(child)) lines.push_back(label->get_text());
  return lines;
}

}  // namespace interapp
