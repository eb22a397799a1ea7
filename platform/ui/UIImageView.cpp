/*
 * Shows a UIImage by handing its texture to a Gtk::Picture as the paintable. A picture made here
 * may shrink below the image's own size.
 */
#include "UIImageView.h"

#include <gtkmm/picture.h>

#include "UIImage.h"

namespace ui {

namespace {

Gtk::Picture* newPicture() {
  auto* picture = Gtk::make_managed<Gtk::Picture>();
  picture->set_can_shrink(true);
  return picture;
}

}  // namespace

UIImageView::UIImageView(Gtk::Picture* picture)
    : UIView(picture ? picture : newPicture()), picture_(static_cast<Gtk::Picture*>(widget())) {}

void UIImageView::setImage(std::shared_ptr<UIImage> image) {
  image_ = std::move(image);
  if (image_) {
    picture_->set_paintable(image_->texture());
  } else {
    picture_->set_paintable(nullptr);
  }
}

}  // namespace ui
