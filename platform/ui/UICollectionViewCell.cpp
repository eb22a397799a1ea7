#include "UICollectionViewCell.h"

#include <gtkmm.h>

namespace ui {

UICollectionViewCell::UICollectionViewCell(Gtk::Widget* widget) : UIView(widget) {
  this->widget()->add_css_class("collection-cell");
}

}  // namespace ui
