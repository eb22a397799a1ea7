#include "UICollectionView.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/widget.h>

#include <algorithm>
#include <iostream>

#include "FlowContainer.h"
#include "UIScreen.h"

namespace ui {

namespace {

constexpr const char* kClickArmedKey = "vantrel-collection-click";

}  // namespace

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
  liveViews().push_back(this);
  auto* scrolled = scrolledWindow();
  scrolled->set_hexpand(true);
  scrolled->set_vexpand(true);
  scrolled->set_child(*container_);
  scrollSettingsChanged();
  container_->setCallbacks([this](int width) { return flowForWidth(width).contentHeight; },
                           [this](int width) {
                             std::vector<FlowContainer::Placement> placements;
                             const auto& flow = flowForWidth(width);
                             const std::size_t count = std::min(flow.frames.size(), cells_.size());
                             for (std::size_t i = 0; i < count; ++i) {
                               placements.push_back({cells_[i]->widget(), flow.frames[i]});
                             }
                             return placements;
                           },
                           // A new width changes the screen the sizes are derived from: ask again.
                           [this](int width) {
                             if (width == sizesWidth_) return;
                             needsSizes_ = true;
                             scheduleUpdate();
                           });
}

UICollectionView::~UICollectionView() {
  std::erase(liveViews(), this);
  if (updateSource_) g_source_remove(updateSource_);
  container_->setCallbacks({}, {}, {});
}

void UICollectionView::scrollSettingsChanged() {
  UIScrollView::scrollSettingsChanged();
  auto* scrolled = scrolledWindow();
  scrolled->set_policy(Gtk::PolicyType::NEVER,
                       showsVerticalScrollIndicator() ? Gtk::PolicyType::AUTOMATIC : Gtk::PolicyType::EXTERNAL);
}

void UICollectionView::setDelegate(std::weak_ptr<UICollectionViewDelegate> delegate) {
  delegate_ = std::move(delegate);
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
  auto& queue = reuseQueues_[reuseIdentifier];
  if (!queue.empty()) {
    auto cell = std::move(queue.front());
    queue.pop_front();
    cell->prepareForReuse();
    return cell;
  }
  const auto factory = factories_.find(reuseIdentifier);
  if (factory == factories_.end() || !factory->second) {
    std::cerr << "Vantrel: no cell is registered under the reuse identifier \"" << reuseIdentifier << "\""
              << std::endl;
    return nullptr;
  }
  auto cell = factory->second();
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
  if (updateSource_) return;
  // Before GTK's own layout pass, so the new cells and sizes are drawn in the same frame.
  updateSource_ = g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<UICollectionView*>(data);
        self->updateSource_ = 0;
        self->layoutIfNeeded();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

void UICollectionView::layoutIfNeeded() {
  if (reloading_) return;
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
    if (!cell->reuseIdentifier().empty()) reuseQueues_[cell->reuseIdentifier()].push_back(cell);
  }
  if (const auto source = dataSource()) {
    const NSInteger sections = std::max<NSInteger>(0, source->numberOfSectionsInCollectionView(*this));
    for (NSInteger section = 0; section < sections; ++section) {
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
    if (std::find(cells_.begin(), cells_.end(), cell) == cells_.end()) container_->removeChild(*cell->widget());
  }
  for (const auto& cell : cells_) {
    container_->addChild(*cell->widget());
    armClicks(*cell);
  }
  reloading_ = false;
  needsSizes_ = true;
}

void UICollectionView::askSizes() {
  needsSizes_ = false;
  sizesWidth_ = layoutWidth();
  const auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(delegate());
  sizes_.assign(itemCounts_.size(), {});
  for (std::size_t section = 0; section < itemCounts_.size(); ++section) {
    for (NSInteger item = 0; item < itemCounts_[section]; ++item) {
      const NSIndexPath path{static_cast<NSInteger>(section), item};
      sizes_[section].push_back(flowDelegate ? flowDelegate->collectionViewLayoutSizeForItemAtIndexPath(*this, *layout_, path)
                                             : layout_->itemSize);
    }
  }
  flowWidth_ = -1;
  container_->queue_resize();
}

int UICollectionView::layoutWidth() const {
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
  double height = adjustment->get_page_size();
  if (height <= 0) height = widget()->get_height();
  if (height <= 0) height = UIScreen::mainScreen()->bounds().size.height;
  std::vector<std::shared_ptr<UICollectionViewCell>> visible;
  const std::size_t count = std::min(flow.frames.size(), cells_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& frame = flow.frames[i];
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
    if (!self || !widget->contains(x, y)) return;
    for (std::size_t i = 0; i < self->cells_.size(); ++i) {
      if (self->cells_[i]->widget() != widget) continue;
      self->sendDidSelectItemAtIndexPath(self->indexPathForFlat(i));
      return;
    }
  });
  widget->add_controller(click);
}

}  // namespace ui

namespace ui {

std::vector<UICollectionView*>& UICollectionView::liveViews() {
  static std::vector<UICollectionView*> views;
  return views;
}

}  // namespace ui
