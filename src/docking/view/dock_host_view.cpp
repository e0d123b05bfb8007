/*
 * Shows a shared DockLayout as widgets and turns drags and button callbacks back into layout
 * edits. Container frames and split views are cached per container key and per split node;
 * `rebuild` reuses them, retires the ones the tree no longer uses, lays out the strips, tree,
 * flyout, floating panels and overlays, and restacks them. Almost every change ends in `rebuild`.
 * A drag lives in `drag_`: `updateHover` sets its target and zone, then a `complete*Drop` method
 * applies them before `resetDrag` clears the state. Every callback holds a QPointer to the host
 * and returns at once if the host is gone.
 */
#include "docking/view/dock_host_view.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/base/timing.h"
#include "core/preferences/app_theme.h"
#include "docking/view/auto_hide.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/dock_overlays.h"
#include "docking/view/dock_tree_ops.h"
#include "docking/view/dock_widgets.h"
#include "docking/view/floating_panel.h"
#include "docking/view/split_view.h"
#include "docking/view/tabs_container.h"

namespace oskro {

namespace {
// The order matches StripsShown: left, right, bottom.
dockgeo::StripsShown stripsOf(const DockLayout& layout) {
  return {!layout.autoHidden[AutoSide::left].isEmpty(), !layout.autoHidden[AutoSide::right].isEmpty(),
          !layout.autoHidden[AutoSide::bottom].isEmpty()};
}

// Hiding takes the widget off screen at once. deleteLater waits for the event loop, so a widget
// whose own callback led to this call is not destroyed while its code is still running.
void retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
}
}  // namespace

DockHostView::DockHostView(std::shared_ptr<DockLayout> layout, QWidget* parent)
    : QWidget(parent), layout_(std::move(layout)) {
  setObjectName(QStringLiteral("dockHost"));
  strip_ = new AutoHideStrip(this);
  treeLayer_ = new QWidget(this);
  treeLayer_->setObjectName(QStringLiteral("dockTree"));
  // The fade effect stays disabled until a fade runs, so the tree normally paints without it.
  fade_ = new QGraphicsOpacityEffect(treeLayer_);
  fade_->setEnabled(false);
  treeLayer_->setGraphicsEffect(fade_);
  emptyView_ = new QWidget(treeLayer_);
  emptyView_->hide();
  guides_ = new DockGuidesOverlay(this);
  guides_->hide();
  fadeAnim_.setStartValue(0.0);
  fadeAnim_.setEndValue(1.0);
  fadeAnim_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&fadeAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double o = v.toDouble();
    fade_->setOpacity(o);
    // At full opacity the effect is switched off again, and the tree paints directly.
    fade_->setEnabled(o < 1.0);
  });

  QPointer<DockHostView> self(this);
  strip_->callbacks.title = [self](const QString& id) {
    // Falls back to the id itself once the host is gone.
    return self ? dockview::panelTitle(*self->layout_->registry, id) : id;
  };
  strip_->callbacks.open = [self](AutoSide side, const QString& id) {
    if (!self) return;
    self->flyoutSide_ = side;
    self->flyoutPanelId_ = id;
    // Only the state is set here; the flyout widget is created by syncFlyout during the rebuild.
    self->rebuild();
  };
  strip_->callbacks.dragStart = [self](AutoSide, const QString& id, QPointF press) {
    if (!self) return;
    self->drag_.active = true;
    self->drag_.panelId = id;
    self->drag_.targetKey.reset();
    self->drag_.hoverRect.reset();
    self->drag_.zone = DropZone::none;
    // The press position is kept so that a release with no hover yet still has a place for
    // completeStripDrop to float the panel.
    self->drag_.pointer = press;
    self->rebuild();
  };
  strip_->callbacks.dragUpdate = [self](QPointF p) {
    if (self) self->updateHover(p);
  };
  strip_->callbacks.dragEnd = [self] {
    if (!self) return;
    // Must run before resetDrag, which clears the panel id and zone the drop reads.
    self->completeStripDrop();
    self->resetDrag();
  };
  // The look: every change of the theme shows here (after the style has taken it).
  connect(&appTheme(), &AppTheme::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  rebuild();
}

DockHostView::~DockHostView() {
  // hostGrab_ is set only while a drag begun in the flyout is followed by the host itself.
  if (hostGrab_) releaseMouse();
  // Floating windows and the preview sit in the window's layer, outside this widget.
  for (auto& view : floatViews_) delete view.data();
  delete preview_.data();
}

// --- Owner --------------------------------------------------------------------------

void DockHostView::setDockLayout(std::shared_ptr<DockLayout> layout) {
  layout_ = std::move(layout);
  // The maximized container may be missing from the new tree, so it is checked against the new
  // root.
  maximized_ = docktree::validateMaximize(layout_->root, maximized_);
  if (flyoutSide_ && flyoutPanelId_ && !layout_->autoHidden[*flyoutSide_].contains(*flyoutPanelId_)) {
    closeFlyout();
  }
  // A panel the new layout shows does not float as well.
  std::vector<DockFloatingWindow> kept;
  for (const auto& w : floating_) {
    bool inTree = false;
    layout_->visitContainers([&](const ContainerNodePtr& c) { inTree = inTree || c->panelIds.contains(w.id); });
    if (!inTree && !layout_->isAutoHidden(w.id)) kept.push_back(w);
  }
  floating_ = std::move(kept);
  // Keys, float indices and the drag all referred to the old layout, so they are cleared rather
  // than carried over.
  if (hostGrab_) {
    releaseMouse();
    hostGrab_ = false;
  }
  draggingFloatIndex_.reset();
  drag_ = DockDragState{};
  dragSourceKey_.reset();
  rebuild();
}

QStringList DockHostView::floatingPanelIds() const {
  QStringList ids;
  for (const auto& w : floating_) ids << w.id;
  return ids;
}

void DockHostView::floatPanel(const QString& id, std::optional<QPointF> position) {
  // The panel is taken out of the tree before it floats, and simplifyTree then collapses any
  // container this left empty. Without a position the anchor is the window's middle, or (640,360)
  // when the window has no size. For a 1280x720 window that anchor gives the origin (430,324).
  docktree::removePanelEverywhere(layout_->root, id);
  QPointF anchor(640, 360);
  if (position) {
    anchor = *position;
  } else if (auto area = windowArea()) {
    anchor = QPointF(area->width() / 2, area->height() / 2);
  }
  const QSizeF size = dockgeo::kFloatSize;
  floating_.push_back({id, dockgeo::clampFloatPos(dockgeo::floatOriginFor(anchor), size, windowArea()), size});
  simplifyTree();
  rebuild();
}

void DockHostView::forgetPanel(const QString& id) {
  std::erase_if(floating_, [&](const DockFloatingWindow& w) { return w.id == id; });
  // Erasing shifts indices, so any ongoing float drag index is dropped.
  draggingFloatIndex_.reset();
  if (flyoutPanelId_ == id) closeFlyout();
  rebuild();
}

// --- Build --------------------------------------------------------------------------

int DockHostView::keyFor(const ContainerNodePtr& container) {
  // containerToKey_ is keyed by raw address, and a freed container's address can come back for a
  // new one. A hit is therefore trusted only if keyToContainer_'s weak pointer for that key still
  // locks to this container; otherwise the stale entry is erased and a fresh key is issued.
  // keyToContainer_ itself is filled in by buildNode.
  auto it = containerToKey_.find(container.get());
  if (it != containerToKey_.end()) {
    // The same address may belong to a newer container than the key was made for.
    for (const auto& [key, weak] : keyToContainer_) {
      if (key == it->second && weak.lock() == container) return key;
    }
    containerToKey_.erase(it);
  }
  const int key = nextKey_++;
  containerToKey_[container.get()] = key;
  return key;
}

ContainerNodePtr DockHostView::containerForKey(int key) const {
  for (const auto& [k, weak] : keyToContainer_) {
    // Null for an unknown key or for a container that has since expired.
    if (k == key) return weak.lock();
  }
  return nullptr;
}

std::optional<int> DockHostView::keyOf(const ContainerNodePtr& container) const {
  for (const auto& [k, weak] : keyToContainer_) {
    // Only a key that also has a cached frame counts.
    if (weak.lock() == container && frames_.count(k)) return k;
  }
  return std::nullopt;
}

void DockHostView::dropKey(int key) {
  for (auto it = keyToContainer_.begin(); it != keyToContainer_.end(); ++it) {
    if (it->first != key) continue;
    if (auto c = it->second.lock()) containerToKey_.erase(c.get());
    keyToContainer_.erase(it);
    break;
  }
  // This second pass catches mappings whose container has already expired, which the lock above
  // could not reach.
  for (auto it = containerToKey_.begin(); it != containerToKey_.end();) {
    it = it->second == key ? containerToKey_.erase(it) : std::next(it);
  }
}

ContainerFrame* DockHostView::frameForKey(int key, const ContainerNodePtr& container) {
  auto& entry = frames_[key];
  // Reused only while the frame still belongs to this very container; otherwise the old frame is
  // retired and a new one is built.
  if (entry.view && entry.node.lock() == container) return entry.view;
  retire(entry.view);
  auto* tabs = new TabsContainer(container, layout_->registry);
  auto* frame = new ContainerFrame(tabs, treeLayer_);
  frame->setObjectName(QStringLiteral("dockContainer_%1").arg(key));
  QPointer<DockHostView> self(this);
  // The callbacks capture the key, not the container, and look it up each time, so they act on
  // whatever container the key maps to when they fire. An out-of-range tab index is ignored.
  tabs->callbacks.close = [self, key](int index) {
    if (!self) return;
    auto c = self->containerForKey(key);
    if (c && index >= 0 && index < c->panelIds.size()) self->removePanelCompletely(c->panelIds[index]);
  };
  tabs->callbacks.autoHide = [self](const QString& id) {
    if (!self || !self->layout_->registry->has(id)) return;
    self->layout_->autoHide(id);
    // Auto-hiding can empty this container, which simplifyTree then removes.
    self->simplifyTree();
    self->rebuild();
  };
  tabs->callbacks.dragStart = [self, key](const QString& id, QPointF) {
    if (!self) return;
    self->drag_.active = true;
    self->drag_.panelId = id;
    // The source key lets buildNode blur the frame the tab came from.
    self->dragSourceKey_ = key;
    self->rebuild();
  };
  tabs->callbacks.dragUpdate = [self](QPointF p) {
    if (self) self->updateHover(p);
  };
  tabs->callbacks.dragEnd = [self] {
    if (!self) return;
    self->completeTabDrop();
    self->resetDrag();
  };
  tabs->callbacks.toggleMaximize = [self, key] {
    if (!self) return;
    if (auto c = self->containerForKey(key)) self->toggleMaximize(c);
  };
  frame->show();
  entry.node = container;
  entry.view = frame;
  return frame;
}

QWidget* DockHostView::buildNode(const DockNodePtr& node, std::vector<int>& usedFrames,
                                 std::vector<const SplitNode*>& usedSplits) {
  // Children are built first, depth-first, so setContent gets their finished views. The used lists
  // let rebuild retire every cached view the tree no longer reaches.
  if (auto s = asSplit(node)) {
    auto& entry = splits_[s.get()];
    if (!entry.view || entry.node.lock() != s) {
      retire(entry.view);
      entry.view = new SplitView(s, treeLayer_);
      entry.view->show();
      entry.node = s;
    }
    QWidget* a = buildNode(s->a, usedFrames, usedSplits);
    QWidget* b = buildNode(s->b, usedFrames, usedSplits);
    entry.view->setContent(s, a, b, style_);
    usedSplits.push_back(s.get());
    return entry.view;
  }
  if (auto c = asContainer(node)) {
    const int key = keyFor(c);
    // Each key is registered in keyToContainer_ only once.
    if (std::none_of(keyToContainer_.begin(), keyToContainer_.end(), [&](const auto& e) { return e.first == key; })) {
      keyToContainer_.emplace_back(key, c);
    }
    ContainerFrame* frame = frameForKey(key, c);
    double blur = 0;
    // The hovered target gets the stronger blur, and it wins when the source and the target are
    // the same container.
    if (drag_.active && drag_.targetKey == key) {
      blur = 6;
    } else if (drag_.active && dragSourceKey_ == key) {
      blur = 2;
    }
    frame->setStyle(style_);
    frame->tabs()->refresh(c, style_, maximized_ == c);
    frame->setBlurTarget(blur);
    usedFrames.push_back(key);
    return frame;
  }
  // A node that is neither a split nor a container is shown as the empty view.
  return emptyView_;
}

void DockHostView::rebuild() {
  // Events and callbacks reached during a build return at once instead of nesting a second build.
  if (rebuilding_) return;
  rebuilding_ = true;
  style_ = DockStyle::fromTheme();
  const auto strips = stripsOf(*layout_);

  // The tree, or only the maximized container.
  std::vector<int> usedFrames;
  std::vector<const SplitNode*> usedSplits;
  QWidget* root = nullptr;
  if (maximized_) {
    // buildPruned yields the part of the tree that shows only the maximized container; if it
    // yields nothing, the empty view stands in.
    auto shown = docktree::buildPruned(layout_->root, maximized_);
    root = shown ? buildNode(shown, usedFrames, usedSplits) : emptyView_;
  } else {
    root = buildNode(layout_->root, usedFrames, usedSplits);
  }
  for (auto it = frames_.begin(); it != frames_.end();) {
    if (std::find(usedFrames.begin(), usedFrames.end(), it->first) == usedFrames.end()) {
      retire(it->second.view);
      it = frames_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = splits_.begin(); it != splits_.end();) {
    if (std::find(usedSplits.begin(), usedSplits.end(), it->first) == usedSplits.end()) {
      retire(it->second.view);
      it = splits_.erase(it);
    } else {
      ++it;
    }
  }
  if (root->parentWidget() != treeLayer_) root->setParent(treeLayer_);
  root->show();
  // Only the empty view needs hiding when another root replaces it; retired frames and splits are
  // hidden by retire.
  if (treeRootView_ && treeRootView_ != root && treeRootView_ == emptyView_) emptyView_->hide();
  treeRootView_ = root;

  const QString key = maximized_ ? QStringLiteral("dock-anim-max") : QStringLiteral("dock-anim-full");
  // The fade restarts only when the host switches between maximized and full views, not on every
  // rebuild.
  if (key != fadeKey_) {
    fadeKey_ = key;
    startFade();
  }

  // The tree inset by 36 pixels wherever a strip shows (never at the top).
  strip_->setGeometry(rect());
  // Example: a 1000x600 host with the left and bottom strips gives the tree (36, 0, 964, 564).
  const QRect inset = rect().adjusted(strips.left ? 36 : 0, 0, strips.right ? -36 : 0, strips.bottom ? -36 : 0);
  treeLayer_->setGeometry(inset);
  root->setGeometry(QRect(QPoint(0, 0), inset.size()));
  strip_->sync(layout_->autoHidden, style_, flyoutSide_, flyoutPanelId_.value_or(QString()));

  syncFlyout();

  // Guides while a panel that is not auto-hidden is dragged.
  const bool autoHiddenDrag = isAutoHiddenDrag();
  // currentTargetRect may drop a target key whose frame is gone.
  const auto target = drag_.active ? currentTargetRect() : std::nullopt;
  if (drag_.active && !autoHiddenDrag) {
    guides_->setGeometry(rect());
    // A zone is passed only while a container is targeted; over the dock edges the guides get
    // none.
    guides_->setGuides(target, drag_.targetKey ? drag_.zone : DropZone::none, style_);
    guides_->show();
  } else {
    guides_->hide();
  }

  syncFloating();

  // The preview, above the floating windows.
  if (!preview_) {
    // The preview lives in the top-level window so that it can cover the floating panels there.
    // `origin` maps the host's corner into that window.
    preview_ = new DragPreviewOverlay(window() == this ? this : window());
  }
  if (preview_->parentWidget() != (window() == this ? this : window())) preview_->setParent(window() == this ? this : window());
  const QPoint origin = window() == this ? QPoint(0, 0) : mapTo(window(), QPoint(0, 0));
  QRectF previewRect;
  if (drag_.active) {
    // An auto-hidden drag previews the hovered strip band or dock rectangle; any other drag
    // previews the target rectangle.
    const std::optional<QRectF> source = autoHiddenDrag ? drag_.hoverRect : target;
    if (source) previewRect = dockgeo::zoneRect(*source, drag_.zone, autoHiddenDrag);
  }
  preview_->setGeometry(QRect(origin, size()));
  preview_->setPreview(previewRect);
  preview_->setVisible(drag_.active && isVisible());

  // Layers, bottom to top.
  strip_->raise();
  treeLayer_->raise();
  if (flyout_) flyout_->raise();
  guides_->raise();
  for (auto& view : floatViews_)
    if (view) view->raise();
  preview_->raise();
  update();
  rebuilding_ = false;
}

void DockHostView::startFade() {
  fadeAnim_.stop();
  // Each start runs again from fully transparent; the 200 ms base duration goes through
  // timing::scaledMs.
  fadeAnim_.setDuration(timing::scaledMs(std::chrono::milliseconds(200)));
  fade_->setOpacity(0.0);
  fade_->setEnabled(true);
  fadeAnim_.start();
}

double DockHostView::treeOpacity() const { return fade_->isEnabled() ? fade_->opacity() : 1.0; }
bool DockHostView::isFading() const { return fadeAnim_.state() == QAbstractAnimation::Running; }

void DockHostView::syncFlyout() {
  // With no side or no id the flyout is retired. A flyout for another side or panel is also
  // replaced, which builds fresh panel content for the new one.
  if (!flyoutSide_ || !flyoutPanelId_) {
    if (flyout_) retire(flyout_);
    flyout_ = nullptr;
    return;
  }
  const AutoSide side = *flyoutSide_;
  const QString id = *flyoutPanelId_;
  if (flyout_ && (flyout_->side() != side || flyout_->panelId() != id)) {
    retire(flyout_);
    flyout_ = nullptr;
  }
  if (!flyout_) {
    QWidget* content = dockview::buildPanelView(*layout_->registry, id, nullptr);
    flyout_ = new AutoHideFlyout(side, id, content, this);
    QPointer<DockHostView> self(this);
    flyout_->callbacks.resize = [self](double extent) {
      if (self && self->flyoutPanelId_) self->layout_->setAutoHideExtent(*self->flyoutPanelId_, extent);
    };
    flyout_->callbacks.pin = [self](AutoSide, const QString& pinned) {
      if (!self) return;
      // Back to the panel's registered home side, whatever strip it was on.
      self->layout_->removeFromAutoHidden(pinned);
      self->rebuild();
      const DockSide home = self->layout_->registry->has(pinned)
                                ? self->layout_->registry->getById(pinned).side
                                : DockSide::center;
      self->layout_->unhideToSide(pinned, home);
      self->closeFlyout();
      self->simplifyTree();
      self->rebuild();
    };
    flyout_->callbacks.dismiss = [self] {
      if (!self) return;
      self->closeFlyout();
      self->rebuild();
    };
    flyout_->callbacks.close = [self](const QString& closed) {
      if (!self) return;
      self->layout_->removeFromAutoHidden(closed);
      self->closeFlyout();
      self->rebuild();
    };
    flyout_->callbacks.dragStart = [self](QPointF press, const QString& dragged) {
      if (!self) return;
      self->drag_.active = true;
      self->drag_.panelId = dragged;
      self->drag_.targetKey.reset();
      self->drag_.hoverRect.reset();
      self->drag_.zone = DropZone::none;
      // The flyout is closed while the drag goes on, so the host grabs the mouse and handles the
      // moves and the release itself. updateHover(press) sets a target at once, before any move.
      self->closeFlyout();
      // The flyout goes away under the pointer: the host follows the drag from here on.
      self->hostGrab_ = true;
      self->grabMouse();
      self->rebuild();
      self->updateHover(press);
    };
    flyout_->show();
  }
  const bool bottomShown = !layout_->autoHidden[AutoSide::bottom].isEmpty();
  // The flyout covers the host above the bottom strip, 36 pixels shorter when that strip shows and
  // never negative.
  flyout_->setGeometry(0, 0, width(), std::max(0, height() - (bottomShown ? 36 : 0)));
  // The window's size sets the extent limits; the host's size sets the placement.
  const QSizeF windowSize = window() ? QSizeF(window()->size()) : QSizeF(size());
  flyout_->sync(dockview::panelTitle(*layout_->registry, id), layout_->autoHideExtentFor(id, side), style_,
                windowSize, QSizeF(size()));
}

void DockHostView::syncFloating() {
  // floatViews_ is kept index-aligned with floating_. A view is reused only when the panel at the
  // same index has not changed, and its old slot is cleared, so the final loop retires only the
  // views left behind.
  QWidget* layer = window() == this ? this : window();
  const auto area = windowArea();
  std::vector<QPointer<FloatingPanel>> next;
  for (std::size_t i = 0; i < floating_.size(); ++i) {
    const auto& w = floating_[i];
    QPointer<FloatingPanel> view = i < floatViews_.size() ? floatViews_[i] : nullptr;
    if (view && view->panelId() != w.id) {
      retire(view);
      view = nullptr;
    }
    if (i < floatViews_.size()) floatViews_[i] = nullptr;
    if (!view) {
      QWidget* content = dockview::buildPanelView(*layout_->registry, w.id, nullptr);
      view = new FloatingPanel(w.id, content, layer);
      QPointer<DockHostView> self(this);
      FloatingPanel* raw = view;
      view->onDragStart = [self, raw](QPointF global, QPointF) {
        if (!self) return;
        // Indices shift when windows are erased, so each callback looks its index up again from
        // the view pointer.
        const int index = self->floatIndexOf(raw);
        if (index < 0) return;
        self->draggingFloatIndex_ = index;
        // The grab offset keeps the window's position relative to the pointer. Example: position
        // (100,100) pressed at (150,120) gives an offset of (50,20), so the pointer at (400,300)
        // moves the window to (350,280), before clamping.
        self->floatGrabOffset_ = global - self->floating_[static_cast<std::size_t>(index)].position;
        self->drag_.active = true;
        self->drag_.panelId = self->floating_[static_cast<std::size_t>(index)].id;
        self->rebuild();
      };
      view->onDragUpdate = [self](QPointF pointer) {
        if (!self) return;
        if (self->draggingFloatIndex_ && *self->draggingFloatIndex_ < static_cast<int>(self->floating_.size())) {
          auto& moved = self->floating_[static_cast<std::size_t>(*self->draggingFloatIndex_)];
          moved.position = dockgeo::clampFloatPos(pointer - self->floatGrabOffset_, moved.size, self->windowArea());
          self->rebuild();
        }
        // Hover is updated even when no valid float index is held.
        self->updateHover(pointer);
      };
      view->onDragEnd = [self] {
        if (self) self->completeFloatDrop();
      };
      view->onClose = [self, raw] {
        if (!self) return;
        const int index = self->floatIndexOf(raw);
        if (index < 0) return;
        self->floating_.erase(self->floating_.begin() + index);
        self->draggingFloatIndex_.reset();
        self->rebuild();
      };
      view->onResize = [self, raw](QSizeF size) {
        if (!self) return;
        const int index = self->floatIndexOf(raw);
        if (index < 0) return;
        auto& resized = self->floating_[static_cast<std::size_t>(index)];
        resized.size = size;
        resized.position = dockgeo::clampFloatPos(resized.position, size, self->windowArea());
        self->rebuild();
      };
    }
    if (view->parentWidget() != layer) view->setParent(layer);
    view->setObjectName(QStringLiteral("float_%1_%2").arg(w.id).arg(i));
    view->sync(dockview::panelTitle(*layout_->registry, w.id),
               QRect(w.position.toPoint(), w.size.toSize()), style_);
    // Hidden when the window has no size or the host is not visible.
    view->setVisible(area.has_value() && isVisible());
    next.push_back(view);
  }
  for (auto& gone : floatViews_) retire(gone);
  floatViews_ = std::move(next);
}

int DockHostView::floatIndexOf(const FloatingPanel* panel) const {
  for (std::size_t i = 0; i < floatViews_.size(); ++i) {
    // A view beyond the end of floating_ counts as not found.
    if (floatViews_[i] == panel) return i < floating_.size() ? static_cast<int>(i) : -1;
  }
  return -1;
}

ContainerFrame* DockHostView::frameFor(const ContainerNodePtr& container) const {
  for (const auto& [key, frame] : frames_) {
    if (frame.node.lock() == container) return frame.view;
  }
  return nullptr;
}

SplitView* DockHostView::splitViewFor(const SplitNodePtr& split) const {
  auto it = splits_.find(split.get());
  return it == splits_.end() ? nullptr : it->second.view.data();
}

AutoHideFlyout* DockHostView::flyout() const { return flyout_; }
DragPreviewOverlay* DockHostView::preview() const { return preview_; }

FloatingPanel* DockHostView::floatingPanel(int index) const {
  if (index < 0 || index >= static_cast<int>(floatViews_.size())) return nullptr;
  return floatViews_[static_cast<std::size_t>(index)];
}

// --- Geometry -----------------------------------------------------------------------

QSizeF DockHostView::areaSize() const { return QSizeF(size()); }

bool DockHostView::areaUsable() const { return !size().isEmpty(); }

QPointF DockHostView::globalToHost(const QPointF& p) const {
  // "Global" here means window coordinates. While the host has no size, the point is returned
  // unchanged.
  if (!areaUsable()) return p;
  return window() == this ? p : mapFrom(window(), p);
}

std::optional<QRectF> DockHostView::dockRect() const {
  return dockgeo::dockHostRect(areaSize(), stripsOf(*layout_));
}

std::optional<QSizeF> DockHostView::windowArea() const {
  const QWidget* w = window();
  if (!w || w->size().isEmpty()) return std::nullopt;
  return QSizeF(w->size());
}

bool DockHostView::isKeyActive(int key) const {
  auto it = frames_.find(key);
  if (it == frames_.end() || !it->second.view) return false;
  const ContainerFrame* frame = it->second.view;
  // A frame hidden from the tree layer or one without size cannot be a drop target.
  return frame->isVisibleTo(treeLayer_) && !frame->size().isEmpty();
}

std::optional<QRectF> DockHostView::rectForInOverlay(int key) const {
  if (!isKeyActive(key) || !areaUsable()) return std::nullopt;
  const ContainerFrame* frame = frames_.at(key).view;
  return QRectF(QRect(frame->mapTo(this, QPoint(0, 0)), frame->size()));
}

std::optional<QRectF> DockHostView::currentTargetRect() {
  if (drag_.targetKey) {
    // A key whose frame is no longer active is dropped, and the docking rectangle is used instead.
    if (auto r = rectForInOverlay(*drag_.targetKey)) return r;
    dropKey(*drag_.targetKey);
    drag_.targetKey.reset();
  }
  return dockRect();
}

// --- Drags --------------------------------------------------------------------------

bool DockHostView::isAutoHiddenDrag() const {
  return drag_.panelId && layout_->isAutoHidden(*drag_.panelId);
}

// The checks run in priority order: strip bands (auto-hidden drags only), then the dock edge band,
// then a bare dock rectangle for auto-hidden drags, then the containers in key order. Each frame
// is compared in window coordinates, so its host position is offset by windowOrigin.
void DockHostView::updateHover(const QPointF& pointer) {
  drag_.pointer = pointer;
  const auto dock = dockRect();
  const QPointF local = globalToHost(pointer);
  const bool autoHidden = isAutoHiddenDrag();

  if (autoHidden) {
    const DropZone strip = dockgeo::classifyAutoHideStripTarget(areaSize(), local);
    if (strip != DropZone::none) {
      // The zone came from classifyAutoHideStripTarget and is not none, so zoneToAutoSide has a
      // side to return.
      drag_.hoverRect = dockgeo::stripBand(areaSize(), *docktree::zoneToAutoSide(strip));
      drag_.zone = strip;
      drag_.targetKey.reset();
      rebuild();
      return;
    }
  }
  if (dock && dockgeo::nearDockEdge(*dock, local)) {
    drag_.hoverRect = dock;
    drag_.targetKey.reset();
    drag_.zone = dockgeo::classifyOverlayEdges(*dock, local);
    rebuild();
    return;
  }
  if (autoHidden) {
    drag_.hoverRect = dock;
    drag_.zone = DropZone::none;
    drag_.targetKey.reset();
    rebuild();
    return;
  }
  std::optional<QRectF> foundRect;
  std::optional<int> foundKey;
  DropZone foundZone = DropZone::none;
  // Inactive keys are collected here and dropped after the loop so the vector is not changed while
  // it is being iterated.
  std::vector<int> stale;
  const QPoint windowOrigin = window() == this ? QPoint(0, 0) : mapTo(window(), QPoint(0, 0));
  for (const auto& [key, weak] : keyToContainer_) {
    if (!isKeyActive(key)) {
      stale.push_back(key);
      continue;
    }
    const ContainerFrame* frame = frames_.at(key).view;
    const QRectF global(QRect(frame->mapTo(this, QPoint(0, 0)) + windowOrigin, frame->size()));
    if (dockgeo::contains(global, pointer)) {
      foundRect = global;
      foundKey = key;
      foundZone = dockgeo::classifyZone(global, pointer);
      break;
    }
  }
  for (int key : stale) dropKey(key);
  // Outside every container, the docking rectangle is shown, with zone none and no target.
  if (!foundKey && dock) foundRect = dock;
  drag_.hoverRect = foundRect;
  drag_.zone = foundZone;
  drag_.targetKey = foundKey;
  rebuild();
}

void DockHostView::resetDrag() {
  drag_.active = false;
  drag_.panelId.reset();
  drag_.hoverRect.reset();
  drag_.targetKey.reset();
  drag_.pointer.reset();
  drag_.zone = DropZone::none;
  dragSourceKey_.reset();
  // Rebuilding here hides the guides and the preview and clears the blurs.
  rebuild();
}

void DockHostView::completeTabDrop() {
  if (!drag_.active || !drag_.panelId || drag_.zone == DropZone::none) return;
  const QString id = *drag_.panelId;
  // With a target container the panel is docked into it; otherwise an edge zone docks it to that
  // side of the tree. Zone none leaves the panel where it was.
  if (drag_.targetKey) {
    if (auto c = containerForKey(*drag_.targetKey)) {
      docktree::dockInto(*layout_, c, drag_.zone, id);
      simplifyTree();
      rebuild();
    }
    return;
  }
  if (auto side = docktree::zoneToSide(drag_.zone)) {
    docktree::dockToEdge(*layout_, id, *side);
    simplifyTree();
    rebuild();
  }
}

void DockHostView::completeFloatDrop() {
  if (drag_.zone != DropZone::none && drag_.panelId) {
    const QString id = *drag_.panelId;
    bool docked = false;
    if (!drag_.targetKey) {
      if (auto side = docktree::zoneToSide(drag_.zone)) {
        docktree::dockToEdge(*layout_, id, *side);
        docked = true;
      }
    } else if (auto c = containerForKey(*drag_.targetKey)) {
      docked = docktree::dockInto(*layout_, c, drag_.zone, id);
    }
    // The floating entry is removed only when docking succeeded, so a failed dockInto leaves the
    // window floating.
    if (docked && draggingFloatIndex_ && *draggingFloatIndex_ < static_cast<int>(floating_.size())) {
      floating_.erase(floating_.begin() + *draggingFloatIndex_);
    }
    rebuild();
  }
  draggingFloatIndex_.reset();
  floatGrabOffset_ = QPointF();
  resetDrag();
}

void DockHostView::completeStripDrop() {
  if (!drag_.panelId) return;
  const QString id = *drag_.panelId;
  // For auto-hidden drags, updateHover never sets a target key, so any edge zone (over a strip
  // band or the dock edge) moves the panel to that strip. Zone none with a known pointer floats
  // the panel there.
  if (drag_.zone != DropZone::none && !drag_.targetKey) {
    if (auto strip = docktree::zoneToAutoSide(drag_.zone)) {
      layout_->moveAutoHidden(id, *strip);
      rebuild();
    }
  } else if (drag_.zone == DropZone::none && drag_.pointer) {
    layout_->removeFromAutoHidden(id);
    floatPanel(id, *drag_.pointer);
  }
}

void DockHostView::completeFlyoutDrop() {
  // Only an edge zone docks the panel; with zone none it stays in its strip.
  if (drag_.zone != DropZone::none && drag_.panelId && !drag_.targetKey) {
    if (auto side = docktree::zoneToSide(drag_.zone)) {
      layout_->removeFromAutoHidden(*drag_.panelId);
      docktree::dockToEdge(*layout_, *drag_.panelId, *side);
      simplifyTree();
      rebuild();
    }
  }
}

void DockHostView::mouseMoveEvent(QMouseEvent* event) {
  if (!hostGrab_) return QWidget::mouseMoveEvent(event);
  // windowPos converts the event into the window coordinates that updateHover expects.
  updateHover(dockview::windowPos(this, event->position()));
}

void DockHostView::mouseReleaseEvent(QMouseEvent* event) {
  if (!hostGrab_) return QWidget::mouseReleaseEvent(event);
  // The grab is released before the drop is applied.
  hostGrab_ = false;
  releaseMouse();
  completeFlyoutDrop();
  resetDrag();
}

// --- Tree upkeep --------------------------------------------------------------------

void DockHostView::simplifyTree() { docktree::simplifyTree(*layout_, maximized_); }

void DockHostView::closeFlyout() {
  // Only the state is cleared; the next rebuild's syncFlyout retires the widget.
  flyoutSide_.reset();
  flyoutPanelId_.reset();
}

void DockHostView::removePanelCompletely(const QString& id) {
  // Removed from the tree, its strip, its stored extent and the floating windows; the drag index
  // is cleared because erasing shifts indices.
  docktree::removePanelEverywhere(layout_->root, id);
  layout_->removeFromAutoHidden(id);
  layout_->clearAutoHideExtent(id);
  std::erase_if(floating_, [&](const DockFloatingWindow& w) { return w.id == id; });
  draggingFloatIndex_.reset();
  if (flyoutPanelId_ == id) closeFlyout();
  simplifyTree();
  rebuild();
}

void DockHostView::toggleMaximize(const ContainerNodePtr& container) {
  // Toggling the same container again restores the full tree.
  maximized_ = maximized_ == container ? nullptr : container;
  rebuild();
}

// --- Events -------------------------------------------------------------------------

void DockHostView::resizeEvent(QResizeEvent*) { rebuild(); }

void DockHostView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.background);
}

void DockHostView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // Rebuilds only when the style derived from the theme actually differs.
    if (!(DockStyle::fromTheme() == style_)) rebuild();
  }
  QWidget::changeEvent(event);
}

void DockHostView::showEvent(QShowEvent*) { rebuild(); }
void DockHostView::hideEvent(QHideEvent*) {
  // Floating panels and the preview live in the window, not in the host, so they are hidden by
  // hand; showEvent's rebuild shows them again.
  for (auto& view : floatViews_)
    if (view) view->hide();
  if (preview_) preview_->hide();
}

}  // namespace oskro
