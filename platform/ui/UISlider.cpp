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
  valueChangedHandler_ = g_signal_connect(scale_->gobj(), "value-changed", G_CALLBACK(+[](GtkRange*, gpointer data) {
                                            auto* self = static_cast<UISlider*>(data);
                                            if (!self->settingValue_)
                                              self->sendActionsForControlEvents(UIControlEvents::ValueChanged);
                                          }),
                                          this);
}

UISlider::~UISlider() { g_signal_handler_disconnect(scale_->gobj(), valueChangedHandler_); }

float UISlider::value() const { return static_cast<float>(scale_->get_value()); }

void UISlider::setValue(float value) {
  settingValue_ = true;
  scale_->set_value(value);
  settingValue_ = false;
}

float UISlider::minimumValue() const { return static_cast<float>(scale_->get_adjustment()->get_lower()); }

float UISlider::maximumValue() const { return static_cast<float>(scale_->get_adjustment()->get_upper()); }

void UISlider::setMinimumValue(float minimum) {
  settingValue_ = true;
  scale_->set_range(minimum, std::max<double>(minimum, scale_->get_adjustment()->get_upper()));
  settingValue_ = false;
}

void UISlider::setMaximumValue(float maximum) {
  settingValue_ = true;
  scale_->set_range(std::min<double>(maximum, scale_->get_adjustment()->get_lower()), maximum);
  settingValue_ = false;
}

}  // namespace ui
