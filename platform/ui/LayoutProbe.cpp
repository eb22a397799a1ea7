#include "LayoutProbe.h"

#include <gtk/gtk.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "UICollectionView.h"
#include "UIWindow.h"

namespace ui {

namespace {

/// Appends "<name> x y w h" when the widget has bounds in the window.
void writeRect(std::ostringstream& out, const std::string& name, Gtk::Widget& widget, Gtk::Window& window) {
  graphene_rect_t bounds;
  if (!gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window.gobj()), &bounds)) return;
  out << name << ' ' << bounds.origin.x << ' ' << bounds.origin.y << ' ' << bounds.size.width << ' '
      << bounds.size.height << '\n';
}

/// Every mapped widget with a storyboard id, depth first.
void writeNamed(std::ostringstream& out, Gtk::Widget& widget, Gtk::Window& window) {
  if (!widget.get_mapped()) return;
  if (GTK_IS_BUILDABLE(widget.gobj())) {
    // GtkBuilder names objects without an id "___object_N___"; only real ids are useful.
    const char* id = gtk_buildable_get_buildable_id(GTK_BUILDABLE(widget.gobj()));
    if (id && *id && std::string_view(id).rfind("___", 0) != 0) writeRect(out, id, widget, window);
  }
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    writeNamed(out, *child, window);
}

/// Rewrites the file by replacing it whole, so a reader never sees half of it.
void writeFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  if (FILE* file = std::fopen(temporary.c_str(), "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path.c_str());
  }
}

}  // namespace

void startLayoutProbeIfRequested(UIWindow& window) {
  const char* path = std::getenv("VANTREL_LAYOUT_FILE");
  if (!path || !*path) return;
  Gtk::Window* gtkWindow = window.gtkWindow();
  Glib::signal_timeout().connect(
      [gtkWindow, file = std::string(path)] {
        std::ostringstream out;
        writeNamed(out, *gtkWindow, *gtkWindow);
        for (UICollectionView* grid : UICollectionView::liveViews()) {
          if (!grid->widget() || grid->widget()->get_root() != gtkWindow) continue;
          out << "items " << grid->numberOfItemsInSection(0) << " 0 0 0\n";
          for (const auto& cell : grid->visibleCells()) {
            NSIndexPath indexPath;
            if (cell->widget() && grid->indexPathForCell(*cell, &indexPath))
              writeRect(out, "cell:" + std::to_string(indexPath.row()), *cell->widget(), *gtkWindow);
          }
        }
        writeFile(file, out.str());
        return true;
      },
      250);
}

}  // namespace ui
