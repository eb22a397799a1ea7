#include "FlowContainer.h"

#include <cmath>

namespace ui {

namespace {

/// GTK's focus chain reaching the container: it stops at the one focusable child, which takes the
/// focus itself even when it has children of its own (GTK would only look inside it); once the
/// focus is inside, the chain moves on past the container.
gboolean focusStop(GtkWidget* widget, GtkDirectionType) {
  GtkRoot* root = gtk_widget_get_root(widget);
  if (!root) return FALSE;
  // The root's focus, not the focus-child links, which may outlast the focus.
  if (GtkWidget* focus = gtk_root_get_focus(root); focus && gtk_widget_is_ancestor(focus, widget)) return FALSE;
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
    if (!gtk_widget_get_focusable(child) || !gtk_widget_is_sensitive(child) || !gtk_widget_get_visible(child)) continue;
    gtk_root_set_focus(root, child);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

FlowContainer::FlowContainer() : Glib::ObjectBase("VantrelFlowContainer") {
  // The class is this container's own GType, so its focus handling can be its own.
  GTK_WIDGET_GET_CLASS(gobj())->focus = focusStop;
  set_hexpand(true);
  set_vexpand(true);
  set_overflow(Gtk::Overflow::HIDDEN);
  // GTK insists a widget has no children left when it is finalised, which comes before this
  // object's destructor: the children go when the widget is destroyed.
  signal_destroy().connect([this] {
    while (auto* child = get_first_child()) child->unparent();
  });
}

FlowContainer::~FlowContainer() = default;

void FlowContainer::addChild(Gtk::Widget& child) {
  if (child.get_parent() == this) return;
  if (child.get_parent()) child.unparent();
  child.set_parent(*this);
}

void FlowContainer::removeChild(Gtk::Widget& child) {
  if (child.get_parent() == this) child.unparent();
}

std::vector<Gtk::Widget*> FlowContainer::children() const {
  std::vector<Gtk::Widget*> result;
  for (auto* child = const_cast<FlowContainer*>(this)->get_first_child(); child; child = child->get_next_sibling()) {
    result.push_back(child);
  }
  return result;
}

void FlowContainer::setCallbacks(HeightForWidth height, PlacementsForWidth placements, WidthChanged widthChanged) {
  height_ = std::move(height);
  placements_ = std::move(placements);
  widthChanged_ = std::move(widthChanged);
  queue_resize();
}

Gtk::SizeRequestMode FlowContainer::get_request_mode_vfunc() const { return Gtk::SizeRequestMode::HEIGHT_FOR_WIDTH; }

void FlowContainer::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                  int& minimumBaseline, int& naturalBaseline) const {
  minimumBaseline = naturalBaseline = -1;
  minimum = natural = 0;
  if (orientation == Gtk::Orientation::HORIZONTAL || !height_) return;
  const int width = forSize >= 0 ? forSize : width_;
  minimum = natural = static_cast<int>(std::ceil(height_(width)));
}

void FlowContainer::size_allocate_vfunc(int width, int, int) {
  const bool widthChanged = width != width_;
  width_ = width;
  if (placements_) {
    for (const auto& placement : placements_(width)) {
      const auto& f = placement.frame;
      const int x = static_cast<int>(std::lround(f.origin.x));
      const int y = static_cast<int>(std::lround(f.origin.y));
      const int w = static_cast<int>(std::lround(f.origin.x + f.size.width)) - x;
      const int h = static_cast<int>(std::lround(f.origin.y + f.size.height)) - y;
      // GTK expects a measure before each allocation; the frame wins over the child's request.
      int minimum = 0, natural = 0, minimumBaseline = -1, naturalBaseline = -1;
      placement.child->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minimumBaseline, naturalBaseline);
      placement.child->size_allocate(Gtk::Allocation(x, y, std::max(w, 0), std::max(h, 0)), -1);
    }
  }
  if (widthChanged && widthChanged_) widthChanged_(width);
}

}  // namespace ui
