#include "UICollectionViewCell.h"

#include <gtkmm/widget.h>

namespace ui {

UICollectionViewCell::UICollectionViewCell(Gtk::Widget* widget) : UIView(widget) {
  this->widget()->add_css_class("collection-cell");
}

}  // namespace ui
