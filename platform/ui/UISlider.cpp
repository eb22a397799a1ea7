/*
 * Wraps a horizontal Gtk::Scale as a control. A user's change sends ValueChanged actions through a
 * GLib handler. Changes made by setValue and setRange raise settingValue_ for their duration, so
 * they send nothing.
 */
#include "UISlider.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/scale.h>

namespace ui {

namespace {

Gtk::Scale* newScale() {
  auto* scale = Gtk::make_managed<Gtk::Scale>(Gtk::Orientation::HORIZONTAL);
  scale->set_range(0.0, 1.0);
  scale->set_value(0.0);
  return scale;
}

}  // namespace

UISlider::UISlider(Gtk::Scale* scale) : UIControl(scale ? scale : newScale()), scale_(static_cast<Gtk::Scale*>(widget())) {
  scale_->set_draw_value(false);
  // Increments are derived from the current range only when the step increment is zero or less; a
  // scale with its own increments keeps them.
  if (scale_->get_adjustment()->get_step_increment() <= 0) setRange(minimumValue(), maximumValue());
  valueChangedHandler_ = g_signal_connect(scale_->gobj(), "value-changed", G_CALLBACK(+[](GtkRange*, gpointer data) {
                                            auto* self = static_cast<UISlider*>(data);
                                            // The flag is raised only inside setValue and
                                            // setRange, so only other changes, such as the user's,
                                            // send actions.
                                            if (!self->settingValue_)
                                              self->sendActionsForControlEvents(UIControlEvents::ValueChanged);
                                          }),
                                          this);
}

// Disconnects with the saved id, so a later value change cannot call into this destroyed slider.
UISlider::~UISlider() { g_signal_handler_disconnect(scale_->gobj(), valueChangedHandler_); }

float UISlider::value() const { return static_cast<float>(scale_->get_value()); }

void UISlider::setValue(float value) {
  settingValue_ = true;
  // GtkRange clamps the value to the range. For example, setValue(2) on a 0 to 1 slider leaves it
  // at 1.
  scale_->set_value(value);
  settingValue_ = false;
}

float UISlider::minimumValue() const { return static_cast<float>(scale_->get_adjustment()->get_lower()); }

float UISlider::maximumValue() const { return static_cast<float>(scale_->get_adjustment()->get_upper()); }

void UISlider::setMinimumValue(float minimum) {
  // Raising the minimum past the maximum pulls the maximum up with it. For example, a minimum of 5
  // with a maximum of 3 gives 5 to 5.
  setRange(minimum, std::max<float>(minimum, maximumValue()));
}

void UISlider::setMaximumValue(float maximum) {
  // Lowering the maximum below the minimum pulls the minimum down. For example, a maximum of 2
  // with a minimum of 4 gives 2 to 2.
  setRange(std::min<float>(maximum, minimumValue()), maximum);
}

void UISlider::setRange(float minimum, float maximum) {
  settingValue_ = true;
  // A new range may move the current value and emit value-changed; the flag keeps that from
  // sending actions.
  scale_->set_range(minimum, maximum);
  // A scale from a builder file has no increments: without them the keys would not move it.
  const double span = double(maximum) - double(minimum);
  // A range of 0 to 1 gives a step of 0.1 and a page of 0.25; a range of 0 to 100 gives 10 and 25.
  // Equal ends make both zero.
  scale_->set_increments(span / 10, span / 4);
  settingValue_ = false;
}

}  // namespace ui
