#include "SizeWatcher.h"

namespace ui {

SizeWatcher::SizeWatcher() : Glib::ObjectBase("VantrelSizeWatcher") {
  set_hexpand(true);
  set_vexpand(true);
  // GTK insists a widget has no children left when it is finalised, which comes before this
  // object's destructor: the child goes when the widget is destroyed.
  signal_destroy().connect([this] {
    if (child_) child_->unparent();
    child_ = nullptr;
  });
}

SizeWatcher::~SizeWatcher() = default;

void SizeWatcher::setChild(Gtk::Widget& child) {
  if (child_) child_->unparent();
  child_ = &child;
  child_->set_parent(*this);
}

Gtk::SizeRequestMode SizeWatcher::get_request_mode_vfunc() const {
  return child_ ? child_->get_request_mode() : Gtk::SizeRequestMode::CONSTANT_SIZE;
}

void SizeWatcher::measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural,
                                int& minimumBaseline, int& naturalBaseline) const {
  minimum = natural = 0;
  minimumBaseline = naturalBaseline = -1;
  if (child_ && child_->get_visible()) {
    child_->measure(orientation, forSize, minimum, natural, minimumBaseline, naturalBaseline);
  }
}

void SizeWatcher::size_allocate_vfunc(int width, int height, int baseline) {
  if (child_ && child_->get_visible()) child_->size_allocate(Gtk::Allocation(0, 0, width, height), baseline);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  if (sizeChanged_) sizeChanged_(width, height);
}

}  // namespace ui
