#pragma once
// A view that shows one picture, scaled to fit its bounds.
#include <memory>

#include "UIView.h"

namespace Gtk { class Picture; }

namespace ui {

class UIImage;

class UIImageView : public UIView {
 public:
  /// An empty picture view (a new Gtk::Picture when none is given).
  explicit UIImageView(Gtk::Picture* picture = nullptr);

  /// Shows the picture; none empties the view.
  void setImage(std::shared_ptr<UIImage> image);
  /// The picture shown, or none.
  std::shared_ptr<UIImage> image() const { return image_; }

 private:
  Gtk::Picture* picture_;
  std::shared_ptr<UIImage> image_;
};

}  // namespace ui
