/*
 * Builds a collapsible side panel that lists inter-app audio connections: a tab button toggles a
 * revealer that holds a heading, the port name and one label per connection. setEdge arranges the
 * tab, the revealer, the slide direction, the style class and the tab label for the screen edge
 * the panel sits on. update replaces the listed texts, and connectionTexts reads them back from
 * the labels. The style sheet is installed once per process on the default display.
 */
#include "ConnectionPanel.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

namespace interapp {

namespace {

// Each edge class rounds only the corners that face away from its edge; for example, edge-right
// rounds the left corners with 8px 0 0 8px. The connected class turns the tab text green.
constexpr const char* kPanelCss = R"(
  .connection-panel .connection-tab {
    background: rgba(20, 20, 28, 0.92); color: #e8e8e8; padding: 10px 4px; min-width: 0;
    font-weight: bold; border: none;
  }
  .connection-panel .connection-tab.connected { color: #7dff9a; }
  .connection-panel .connection-details { background: rgba(20, 20, 28, 0.94); color: #f0f0f0; padding: 10px 12px; }
  .connection-panel.edge-right .connection-tab, .connection-panel.edge-right .connection-details { border-radius: 8px 0 0 8px; }
  .connection-panel.edge-left .connection-tab, .connection-panel.edge-left .connection-details { border-radius: 0 8px 8px 0; }
  .connection-panel.edge-bottom .connection-tab, .connection-panel.edge-bottom .connection-details { border-radius: 8px 8px 0 0; }
  .connection-panel.edge-top .connection-tab, .connection-panel.edge-top .connection-details { border-radius: 0 0 8px 8px; }
  .connection-panel .connection-details .dim-label { color: #a8a8b0; }
)";

/// Installs the panel's style sheet on the display once.
void installStyle() {
  static bool installed = false;
  // installed is set only after a display was found, so a panel built before any display exists
  // tries again when the next panel is constructed.
  if (installed) return;
  const auto display = Gdk::Display::get_default();
  if (!display) return;
  auto provider = Gtk::CssProvider::create();
  provider->load_from_data(kPanelCss);
  Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  installed = true;
}

}  // namespace

ConnectionPanel::ConnectionPanel(ConnectionPanelPosition edge)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0),
      details_(Gtk::Orientation::VERTICAL, 4),
      heading_("Inter-app audio"),
      list_(Gtk::Orientation::VERTICAL, 2) {
  installStyle();
  set_name("connectionPanel");
  add_css_class("connection-panel");
  tab_.add_css_class("connection-tab");
  tab_.set_tooltip_text("Inter-app audio connections");
  tab_.signal_clicked().connect([this] { setExpanded(!isExpanded()); });
  // Screen readers name the panel in words (the tab's name is set with its label, below).
  gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Inter-app audio connections", -1);
  details_.add_css_class("connection-details");
  heading_.add_css_class("dim-label");
  heading_.set_xalign(0.0f);
  name_.set_xalign(0.0f);
  name_.add_css_class("heading");
  details_.append(heading_);
  details_.append(name_);
  details_.append(list_);
  details_.set_size_request(170, -1);
  revealer_.set_child(details_);
  // The panel starts collapsed. setEdge runs after both children are appended because it reorders
  // them, and update("", {}) fills in "No sender port" and "Nothing connected".
  setExpanded(false);
  append(tab_);
  append(revealer_);
  setEdge(edge);
  update("", {});
}

void ConnectionPanel::setEdge(ConnectionPanelPosition edge) {
  using Position = ConnectionPanelPosition;
  const bool vertical = edge == Position::Right || edge == Position::Left;
  // On the right and left edges the tab and details sit side by side; on the top and bottom edges
  // they are stacked.
  set_orientation(vertical ? Gtk::Orientation::HORIZONTAL : Gtk::Orientation::VERTICAL);
  // The tab faces the content, so it comes before the details on the right and bottom edges.
  const bool tabFirst = edge == Position::Right || edge == Position::Bottom;
  // reorder_child_after moves the first widget behind the second: tab then revealer when tabFirst
  // is true, revealer then tab otherwise.
  reorder_child_after(tabFirst ? static_cast<Gtk::Widget&>(revealer_) : static_cast<Gtk::Widget&>(tab_),
                      tabFirst ? static_cast<Gtk::Widget&>(tab_) : static_cast<Gtk::Widget&>(revealer_));
  // The details slide away from the edge into the content; on the right edge, for example, they
  // slide left.
  revealer_.set_transition_type(edge == Position::Right    ? Gtk::RevealerTransitionType::SLIDE_LEFT
                                : edge == Position::Left   ? Gtk::RevealerTransitionType::SLIDE_RIGHT
                                : edge == Position::Bottom ? Gtk::RevealerTransitionType::SLIDE_UP
                                                           : Gtk::RevealerTransitionType::SLIDE_DOWN);
  // The other edge classes are cleared first, so a repeated setEdge leaves exactly one of the
  // four.
  for (const char* name : {"edge-right", "edge-left", "edge-bottom", "edge-top"}) remove_css_class(name);
  add_css_class(edge == Position::Right    ? "edge-right"
                : edge == Position::Left   ? "edge-left"
                : edge == Position::Bottom ? "edge-bottom"
                                           : "edge-top");
  tab_.set_label(vertical ? "I\nA\nA" : "Inter-app audio");
  // The button names itself after its label: screen readers hear words, not the stacked letters.
  gtk_accessible_update_property(GTK_ACCESSIBLE(tab_.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, "Inter-app audio", -1);
}

void ConnectionPanel::setExpanded(bool expanded) {
  revealer_.set_reveal_child(expanded);
  gtk_accessible_update_state(GTK_ACCESSIBLE(tab_.gobj()), GTK_ACCESSIBLE_STATE_EXPANDED, expanded, -1);
}

void ConnectionPanel::update(const std::string& portName, const std::vector<std::string>& connections) {
  name_.set_text(portName.empty() ? "No sender port" : portName);
  if (connections.empty()) {
    tab_.remove_css_class("connected");
  } else {
    tab_.add_css_class("connected");
  }
  while (Gtk::Widget* child = list_.get_first_child()) list_.remove(*child);
  if (connections.empty()) {
    // The placeholder is a label too, so connectionTexts then returns {"Nothing connected"}.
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
  // Only Gtk::Label children count, and they are read in list order.
  for (const Gtk::Widget* child = list_.get_first_child(); child; child = child->get_next_sibling())
    if (const auto* label = dynamic_cast<const Gtk::Label*>(child)) lines.push_back(label->get_text());
  return lines;
}

}  // namespace interapp
