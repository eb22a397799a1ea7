/*
 * Shows the data source's items as cells placed by a flow layout in a FlowContainer inside a
 * scrolled window. Changes are batched: reloadData and layoutWasInvalidated set needsReload_ or
 * needsSizes_ and schedule one high-priority idle, where layoutIfNeeded rebuilds the cells and
 * then asks for item sizes; the query methods run the same pass first so they see current data.
 * The container calls back for its height and child placements, both computed from flowForWidth,
 * which caches the layout's result for the last width. Cells are addressed by a flat index in
 * section order, and clicks and keys move one focus stop and report selections to the delegate.
 */
#include "UICollectionView.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "FlowContainer.h"
#include "UIScreen.h"

namespace ui {

namespace {

// Marks a cell widget that already has its click gesture, so a reused cell is not given a second
// one.
constexpr const char* kClickArmedKey = "vantrel-collection-click";

}  // namespace

// Views are made through create because the layout must be handed the view as a shared pointer,
// which a constructor cannot produce; armClicks also relies on the view being owned by a shared
// pointer.
std::shared_ptr<UICollectionView> UICollectionView::create(std::shared_ptr<UICollectionViewFlowLayout> layout) {
  if (!layout) layout = std::make_shared<UICollectionViewFlowLayout>();
  auto view = std::make_shared<UICollectionView>(layout);
  layout->setCollectionView(view);
  return view;
}

UICollectionView::UICollectionView(std::shared_ptr<UICollectionViewFlowLayout> layout)
    : UIScrollView(Gtk::make_managed<Gtk::ScrolledWindow>()),
      layout_(layout ? std::move(layout) : std::make_shared<UICollectionViewFlowLayout>()),
      container_(Gtk::make_managed<FlowContainer>()) {
  // Registered while alive; the destructor removes it again.
  liveViews().push_back(this);
  auto* scrolled = scrolledWindow();
  scrolled->set_hexpand(true);
  scrolled->set_vexpand(true);
  scrolled->set_child(*container_);
  // The scrolled window puts the container in a viewport, which brings a cell reached with the
  // keyboard into view.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scrolled->get_child())) viewport->set_scroll_to_focus(true);
  // The scrolled window itself is no stop of the focus chain: Tab goes straight to a cell.
  scrolled->set_focusable(false);
  // Applies the scroll policy once at construction; later changes come through the override.
  scrollSettingsChanged();
  GtkEventController* keys = gtk_event_controller_key_new();
  keyHandler_ = g_signal_connect(keys, "key-pressed",
                                 G_CALLBACK(+[](GtkEventControllerKey*, guint keyval, guint, GdkModifierType state,
                                                gpointer self) -> gboolean {
                                   return static_cast<UICollectionView*>(self)->keyPressed(keyval, state);
                                 }),
                                 this);
  // The view holds its own reference, so the handler is disconnected from a live controller.
  keyController_ = GTK_EVENT_CONTROLLER(g_object_ref(keys));
  // The widget takes over the creation reference, leaving the view the extra one taken just above.
  gtk_widget_add_controller(GTK_WIDGET(container_->gobj()), keys);
  // The container asks, for a given width, for its height and for where each cell widget goes, and
  // reports each new width.
  container_->setCallbacks([this](int width) { return flowForWidth(width).contentHeight; },
                           [this](int width) {
                             std::vector<FlowContainer::Placement> placements;
                             const auto& flow = flowForWidth(width);
                             // Frames and cells can differ in number between a reload and the next
                             // size pass, so only pairs present in both are placed.
                             const std::size_t count = std::min(flow.frames.size(), cells_.size());
                             for (std::size_t i = 0; i < count; ++i) {
                               placements.push_back({cells_[i]->widget(), flow.frames[i]});
                             }
                             return placements;
                           },
                           // A new width changes the screen the sizes are derived from: ask again.
                           [this](int width) {
                             // Same width as the last size pass: the sizes still hold.
                             if (width == sizesWidth_) return;
                             needsSizes_ = true;
                             scheduleUpdate();
                           });
}

UICollectionView::~UICollectionView() {
  std::erase(liveViews(), this);
  if (updateSource_) g_source_remove(updateSource_);
  g_signal_handler_disconnect(keyController_, keyHandler_);
  g_object_unref(keyController_);
  // The container may outlive the view and the callbacks capture this, so they are cleared.
  container_->setCallbacks({}, {}, {});
}

void UICollectionView::scrollSettingsChanged() {
  UIScrollView::scrollSettingsChanged();
  auto* scrolled = scrolledWindow();
  // Never scrolls horizontally; vertically it scrolls either way, only the scrollbar is shown or
  // hidden.
  scrolled->set_policy(Gtk::PolicyType::NEVER,
                       showsVerticalScrollIndicator() ? Gtk::PolicyType::AUTOMATIC : Gtk::PolicyType::EXTERNAL);
}

void UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  // Both setters reload, so a new delegate or data source shows on the next idle.
  reloadData();
}

void UICollectionView::setDataSource(std::weak_ptr<UICollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void UICollectionView::registerCellFactory(const std::string& reuseIdentifier, CellFactory factory) {
  factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifierForIndexPath(
    const std::string& reuseIdentifier, const NSIndexPath&) {
  // operator[] makes an empty queue for an identifier met for the first time.
  auto& queue = reuseQueues_[reuseIdentifier];
  if (!queue.empty()) {
    auto cell = std::move(queue.front());
    queue.pop_front();
    cell->prepareForReuse();
    return cell;
  }
  const auto factory = factories_.find(reuseIdentifier);
  // With no factory the result is null; reloadNow puts a blank cell in its place.
  if (factory == factories_.end() || !factory->second) {
    std::cerr << "Vantrel: no cell is registered under the reuse identifier \"" << reuseIdentifier << "\""
              << std::endl;
    return nullptr;
  }
  auto cell = factory->second();
  // The identifier is set so that reloadNow can put the cell back into its queue later.
  if (cell) cell->setReuseIdentifier(reuseIdentifier);
  return cell;
}

void UICollectionView::reloadData() {
  needsReload_ = true;
  scheduleUpdate();
}

void UICollectionView::layoutWasInvalidated() {
  needsSizes_ = true;
  scheduleUpdate();
}

void UICollectionView::scheduleUpdate() {
  // At most one idle is pending; further requests are served by that same pass.
  if (updateSource_) return;
  // Before GTK's own layout pass, so the new cells and sizes are drawn in the same frame.
  updateSource_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<UICollectionView*>(data);
        // Cleared before the pass so a request made during it schedules a fresh one.
        self->updateSource_ = 0;
        self->layoutIfNeeded();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void UICollectionView::layoutIfNeeded() {
  // While reloadNow asks the data source, any query calling layoutIfNeeded returns at once instead
  // of reloading inside the reload.
  if (reloading_) return;
  // Reloading first matters: it sets needsSizes_, and the sizes depend on the new counts.
  if (needsReload_) reloadNow();
  if (needsSizes_) askSizes();
}

void UICollectionView::reloadNow() {
  needsReload_ = false;
  reloading_ = true;
  // Every cell shown becomes reusable, in item order, so an unchanged grid gets its cells back
  // in the same places.
  auto previous = std::move(cells_);
  cells_.clear();
  itemCounts_.clear();
  for (const auto& cell : previous) {
    // Cells without a reuse identifier are not queued and so never come back.
    if (!cell->reuseIdentifier().empty()) reuseQueues_[cell->reuseIdentifier()].push_back(cell);
  }
  if (const auto source = dataSource()) {
    // Negative counts from the data source are taken as zero.
    const NSInteger sections = std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(*this));
    for (NSInteger section = 0; section < sections; ++section) {
      // All counts are known before any cell is asked for.
      itemCounts_.push_back(std::max<NSInteger>(0, source->collectionViewNumberOfItemsInSection(*this, section)));
    }
    for (NSInteger section = 0; section < sections; ++section) {
      for (NSInteger item = 0; item < itemCounts_[section]; ++item) {
        auto cell = source->collectionViewCellForItemAtIndexPath(*this, NSIndexPath{section, item});
        cells_.push_back(cell ? std::move(cell) : std::make_shared<UICollectionViewCell>());
      }
    }
  }
  for (const auto& cell : previous) {
    // Only widgets of cells not handed out again leave the container.
    if (std::find(cells_.begin(), cells_.end(), cell) == cells_.end()) container_->removeChild(*cell->widget());
  }
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    container_->addChild(*cells_[i]->widget());
    // armClicks does nothing for a widget that already has its gesture.
    armClicks(*cells_[i]);
    // The item within its section, e.g. flat 5 with counts {3, 4} gives item 2.
    cells_[i]->setAccessibilityItem(indexPathForFlat(i).item);
  }
  // The focus stop is clamped to the new cells, e.g. stop 7 with 5 cells becomes 4; with no cells
  // it is 0.
  setFocusStop(cells_.empty() ? 0 : std::min(focusStop_, cells_.size() - 1));
  reloading_ = false;
  needsSizes_ = true;
}

void UICollectionView::askSizes() {
  needsSizes_ = false;
  // Recorded so the width callback only asks again when the width really changes.
  sizesWidth_ = layoutWidth();
  // Only a delegate with the flow-layout callback gives sizes per item; otherwise every item gets
  // the layout's itemSize.
  const auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(delegate());
  sizes_.assign(itemCounts_.size(), {});
  for (std::size_t section = 0; section < itemCounts_.size(); ++section) {
    for (NSInteger item = 0; item < itemCounts_[section]; ++item) {
      const NSIndexPath path{static_cast<NSInteger>(section), item};
      sizes_[section].push_back(flowDelegate ? flowDelegate->collectionViewLayoutSizeForItemAtIndexPath(*this, *layout_, path)
                                             : layout_->itemSize);
    }
  }
  // The cached flow no longer matches the new sizes; -1 is never a real width.
  flowWidth_ = -1;
  // The resize makes the container call the height and placement callbacks again.
  container_->queue_resize();
}

int UICollectionView::layoutWidth() const {
  // Falls back from the container's size to the scrolled widget's, then to the main screen's width
  // before anything is allocated.
  if (container_->allocatedWidth() > 0) return container_->allocatedWidth();
  if (widget()->get_width() > 0) return widget()->get_width();
  return static_cast<int>(UIScreen::mainScreen()->bounds().size.width);
}

const UICollectionViewFlowResult& UICollectionView::flowForWidth(int width) {
  if (width != flowWidth_) {
    flow_ = layout_->layoutItems(sizes_, width);
    flowWidth_ = width;
  }
  return flow_;
}

NSInteger UICollectionView::flatIndex(const NSIndexPath& indexPath) const {
  if (indexPath.section < 0 || indexPath.section >= static_cast<NSInteger>(itemCounts_.size())) return -1;
  if (indexPath.item < 0 || indexPath.item >= itemCounts_[indexPath.section]) return -1;
  // Items of earlier sections come first, e.g. counts {3, 4}: (1, 2) gives 3 + 2 = 5; paths out of
  // range give -1.
  NSInteger flat = indexPath.item;
  for (NSInteger section = 0; section < indexPath.section; ++section) flat += itemCounts_[section];
  return flat;
}

NSIndexPath UICollectionView::indexPathForFlat(std::size_t flat) const {
  NSInteger remaining = static_cast<NSInteger>(flat);
  for (std::size_t section = 0; section < itemCounts_.size(); ++section) {
    if (remaining < itemCounts_[section]) return {static_cast<NSInteger>(section), remaining};
    remaining -= itemCounts_[section];
  }
  // A flat index past the last item gives a default index path.
  return {};
}

NSInteger UICollectionView::numberOfSections() {
  layoutIfNeeded();
  return static_cast<NSInteger>(itemCounts_.size());
}

NSInteger UICollectionView::numberOfItemsInSection(NSInteger section) {
  layoutIfNeeded();
  if (section < 0 || section >= static_cast<NSInteger>(itemCounts_.size())) return 0;
  return itemCounts_[section];
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells() {
  layoutIfNeeded();
  const auto& flow = flowForWidth(layoutWidth());
  const auto adjustment = scrolledWindow()->get_vadjustment();
  const double top = adjustment->get_value();
  // The page size is 0 before allocation, hence the fallbacks to the widget and then the screen
  // height.
  double height = adjustment->get_page_size();
  if (height <= 0) height = widget()->get_height();
  if (height <= 0) height = UIScreen::mainScreen()->bounds().size.height;
  std::vector<std::shared_ptr<UICollectionViewCell>> visible;
  const std::size_t count = std::min(flow.frames.size(), cells_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& frame = flow.frames[i];
    // A cell counts when its frame overlaps the visible band vertically; a frame only touching an
    // edge does not.
    if (frame.origin.y < top + height && frame.origin.y + frame.size.height > top) visible.push_back(cells_[i]);
  }
  return visible;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(const NSIndexPath& indexPath) {
  layoutIfNeeded();
  const NSInteger flat = flatIndex(indexPath);
  if (flat < 0 || flat >= static_cast<NSInteger>(cells_.size())) return nullptr;
  return cells_[flat];
}

bool UICollectionView::indexPathForCell(const UICollectionViewCell& cell, NSIndexPath* indexPath) {
  layoutIfNeeded();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (cells_[i].get() != &cell) continue;
    if (indexPath) *indexPath = indexPathForFlat(i);
    return true;
  }
  return false;
}

CGRect UICollectionView::frameForItemAtIndexPath(const NSIndexPath& indexPath) {
  layoutIfNeeded();
  const NSInteger flat = flatIndex(indexPath);
  const auto& flow = flowForWidth(layoutWidth());
  // Unknown paths, and items whose frames are not yet computed, give an empty rect.
  if (flat < 0 || flat >= static_cast<NSInteger>(flow.frames.size())) return {};
  return flow.frames[flat];
}

void UICollectionView::sendDidSelectItemAtIndexPath(const NSIndexPath& indexPath) {
  if (const auto target = delegate()) target->collectionViewDidSelectItemAtIndexPath(*this, indexPath);
}

void UICollectionView::armClicks(UICollectionViewCell& cell) {
  Gtk::Widget* widget = cell.widget();
  if (g_object_get_data(G_OBJECT(widget->gobj()), kClickArmedKey)) return;
  g_object_set_data(G_OBJECT(widget->gobj()), kClickArmedKey, GINT_TO_POINTER(1));
  auto click = Gtk::GestureClick::create();
  click->set_button(GDK_BUTTON_PRIMARY);
  // The gesture lives with the widget, which may outlive this view: it holds the view weakly.
  const std::weak_ptr<NSObject> weak = weak_from_this();
  click->signal_released().connect([weak, widget](int, double x, double y) {
    const auto self = std::static_pointer_cast<UICollectionView>(weak.lock());
    // x and y are in the widget's own coordinates, so a press released outside the cell selects
    // nothing.
    if (!self || !widget->contains(x, y)) return;
    // The index is looked up at click time because a reload can move the widget to another item or
    // drop it (-1).
    if (const NSInteger flat = self->flatIndexOfWidget(widget); flat >= 0) self->selectFlat(flat);
  });
  widget->add_controller(click);
}

NSInteger UICollectionView::flatIndexOfWidget(const Gtk::Widget* widget) const {
  if (!widget) return -1;
  for (std::size_t i = 0; i < cells_.size(); ++i)
    if (cells_[i]->widget() == widget) return static_cast<NSInteger>(i);
  return -1;
}

void UICollectionView::selectFlat(std::size_t flat) {
  setFocusStop(flat);
  sendDidSelectItemAtIndexPath(indexPathForFlat(flat));
}

void UICollectionView::setFocusStop(std::size_t flat) {
  focusStop_ = flat;
  // One cell at a time takes part in the focus chain, so Tab enters the grid and leaves it in
  // one step; the arrow keys move that stop from cell to cell.
  for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->widget()->set_focusable(i == flat);
}

bool UICollectionView::keyPressed(unsigned keyval, unsigned state) {
  // Any modifier leaves the key to others, e.g. Shift+Tab still moves focus out of the grid.
  if (state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SHIFT_MASK | GDK_SUPER_MASK)) return false;
  // Only the container's focused child counts, so keys do nothing unless a cell has the focus.
  const NSInteger flat = flatIndexOfWidget(Glib::wrap(gtk_widget_get_focus_child(GTK_WIDGET(container_->gobj()))));
  if (flat < 0) return false;
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      selectFlat(static_cast<std::size_t>(flat));
      return true;
    default:
      break;
  }
  const bool arrow = keyval == GDK_KEY_Left || keyval == GDK_KEY_Right || keyval == GDK_KEY_Up || keyval == GDK_KEY_Down ||
                     keyval == GDK_KEY_KP_Left || keyval == GDK_KEY_KP_Right || keyval == GDK_KEY_KP_Up ||
                     keyval == GDK_KEY_KP_Down;
  if (!arrow) return false;
  // At an edge of the grid the arrow keeps the focus where it is (Tab leaves the grid).
  const NSInteger next = neighbourOf(static_cast<std::size_t>(flat), keyval);
  // -1 means no neighbour; the key is still consumed, so the focus stays on the cell.
  if (next < 0) return true;
  setFocusStop(static_cast<std::size_t>(next));
  // A cell with children of its own would hand grab_focus on to them: the root is told directly.
  GtkWidget* cell = cells_[next]->widget()->gobj();
  if (GtkRoot* root = gtk_widget_get_root(cell)) gtk_root_set_focus(root, cell);
  return true;
}

NSInteger UICollectionView::neighbourOf(std::size_t flat, unsigned keyval) {
  const auto& frames = flowForWidth(layoutWidth()).frames;
  const std::size_t count = std::min(frames.size(), cells_.size());
  if (flat >= count) return -1;
  bool down = false;
  switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      // Left and right follow flat order and so wrap between rows and sections.
      return flat > 0 ? static_cast<NSInteger>(flat - 1) : -1;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      return flat + 1 < count ? static_cast<NSInteger>(flat + 1) : -1;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      down = true;
      break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      break;
    default:
      return -1;
  }
  // Up and down go to the nearest row wholly above or below, to the cell closest in x.
  const CGRect& from = frames[flat];
  const auto distanceToRow = [&](const CGRect& f) {
    // Positive when the row is wholly beyond the cell, e.g. moving down from y 0..100 to a frame
    // at y 110 gives 10; overlapping rows give a negative value.
    return down ? f.origin.y - (from.origin.y + from.size.height) : from.origin.y - (f.origin.y + f.size.height);
  };
  double nearestRow = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const double distance = distanceToRow(frames[i]);
    if (distance >= 0 && (nearestRow < 0 || distance < nearestRow)) nearestRow = distance;
  }
  // No row lies wholly above or below: the cell is in the first or last row.
  if (nearestRow < 0) return -1;
  const double centre = from.origin.x + from.size.width / 2;
  NSInteger best = -1;
  double bestOffset = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const CGRect& f = frames[i];
    // Frames within half a point of the nearest distance form that row.
    if (std::abs(distanceToRow(f) - nearestRow) > 0.5) continue;
    const double offset = std::abs(f.origin.x + f.size.width / 2 - centre);
    // On equal offsets the earlier cell wins, since only a smaller offset replaces the best.
    if (best < 0 || offset < bestOffset) {
      best = static_cast<NSInteger>(i);
      bestOffset = offset;
    }
  }
  return best;
}

}  // namespace ui

namespace ui {

// A function-local static, built on first use; views add themselves in the constructor and leave
// in the destructor.
std::vector<UICollectionView*>& UICollectionView::liveViews() {
  static std::vector<UICollectionView*> views;
  return views;
}

}  // namespace ui
