/*
 * Builds the tab area of one docking container. DockTabButton paints a tab's title, pin box and
 * close box in one widget and turns presses into activate, close, auto-hide or drag callbacks,
 * with a PressDrag helper deciding when a press becomes a drag. DockTabStrip places the buttons
 * side by side in a row widget inside a clip widget, scrolls that row with the wheel and holds the
 * maximize button. TabsContainer owns a strip, an "Empty" label and the shown panel's view; each
 * refresh runs syncTabs and then relayout so they match the node. Buttons are reused by position,
 * and their callbacks capture that index together with a guarded pointer to the container.
 */
#include "docking/view/tabs_container.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "components/icons/icons.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/dock_widgets.h"

namespace oskro {

namespace {
constexpr int kTabPadding = 12;
constexpr int kTitleGap = 18;
// Each box is its glyph size (12 for pin, 10 for close, the same sizes paintEvent draws) plus 8
// pixels of hover background around it.
constexpr int kPinBox = 12 + 8;
constexpr int kButtonGap = 6;
constexpr int kCloseBox = 10 + 8;
// Tabs and the clip are one pixel shorter than the strip, which keeps the strip's bottom border
// line visible under them.
constexpr int kStripHeight = static_cast<int>(dockgeo::kTabStrip);
}  // namespace

// --- DockTabButton --------------------------------------------------------------------

DockTabButton::DockTabButton(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

void DockTabButton::setTab(const QString& title, bool active, const DockStyle& style) {
  // Only a new title changes the width, so only it triggers updateGeometry and a resize to the new
  // hint; if title, active state and style are all unchanged, nothing is repainted.
  const bool resized = title != title_;
  if (!resized && active == active_ && style == style_) return;
  title_ = title;
  active_ = active;
  style_ = style;
  setObjectName(QStringLiteral("dockTab_") + title);
  if (resized) {
    updateGeometry();
    resize(sizeHint());
  }
  update();
}

QSize DockTabButton::sizeHint() const {
  // The width is the measured title plus fixed spacing. For a 60-pixel title: 12 + 60 + 18 + 20 +
  // 6 + 18 + 12 = 146.
  const int text = QFontMetrics(dockview::textFont(12)).horizontalAdvance(title_);
  return {kTabPadding + text + kTitleGap + kPinBox + kButtonGap + kCloseBox + kTabPadding,
          kStripHeight - 1};
}

QRect DockTabButton::closeRect() const {
  // The close box ends kTabPadding before the right edge and is centered vertically. At width 146,
  // x = 146 - 12 - 18 = 116.
  const int x = width() - kTabPadding - kCloseBox;
  return {x, (height() - kCloseBox) / 2, kCloseBox, kCloseBox};
}

QRect DockTabButton::pinRect() const {
  // The pin box sits a gap to the left of the close box: 116 - 6 - 20 = 90 in the 146-pixel
  // example. The text box then spans 90 - 18 - 12 = 60 pixels, exactly the measured title.
  const int x = closeRect().left() - kButtonGap - kPinBox;
  return {x, (height() - kPinBox) / 2, kPinBox, kPinBox};
}

// The two boxes are 6 pixels apart and never overlap, so checking pin before close decides
// nothing. Anything outside both boxes counts as the tab body.
DockTabButton::Part DockTabButton::partAt(const QPoint& p) const {
  if (pinRect().contains(p)) return Part::pin;
  if (closeRect().contains(p)) return Part::close;
  return Part::none;
}

void DockTabButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), style_.surface);
  // Top mark: 2 pixels of accent on the shown tab, nothing on the others.
  if (active_) p.fillRect(QRect(0, 0, width(), 2), style_.accent);
  // A one-pixel border on the right edge separates a tab from its neighbour.
  p.fillRect(QRect(width() - 1, 0, 1, height()), style_.border);
  p.setFont(dockview::textFont(12));
  p.setPen(style_.text);
  const QRect textBox(kTabPadding, 0, pinRect().left() - kTitleGap - kTabPadding, height());
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, title_);
  // Both buttons are painted the same way. The hovered one gets a rounded background, then its
  // glyph is drawn in a glyph-sized square centered in the box and shifted half a pixel.
  for (auto [part, box, icon, glyph] :
       {std::tuple{Part::pin, pinRect(), Icon::pin, 12}, std::tuple{Part::close, closeRect(), Icon::close, 10}}) {
    if (hoveredPart_ == part) {
      p.setPen(Qt::NoPen);
      p.setBrush(style_.contentBackground);
      p.drawRoundedRect(box, 3, 3);
    }
    const QRectF g(box.center().x() - glyph / 2.0 + 0.5, box.center().y() - glyph / 2.0 + 0.5, glyph, glyph);
    paintIcon(p, icon, g, style_.text);
  }
}

void DockTabButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    // A middle click closes at once; no drag starts from it.
    drag_.reset();
    pressedPart_ = Part::none;
    if (callbacks.close) callbacks.close();
    return;
  }
  // Drag tracking uses window coordinates, so reports stay valid while the row scrolls. The
  // pressed part uses the tab's local coordinates, matching partAt.
  drag_.press(dockview::windowPos(this, event->position()));
  pressedPart_ = partAt(event->position().toPoint());
}

void DockTabButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The strip turns a double click into maximize; the press itself is a press.
  DockTabStrip* strip = nullptr;
  // The search walks up the ancestors because the button's parent is the strip's row inside the
  // clip, not the strip itself.
  for (QWidget* w = parentWidget(); w && !strip; w = w->parentWidget()) strip = qobject_cast<DockTabStrip*>(w);
  if (strip && strip->onToggleMaximize && event->button() == Qt::LeftButton) strip->onToggleMaximize();
  // After the maximize toggle, the normal press handling still runs, so the following release is
  // handled like any other.
  mousePressEvent(event);
}

void DockTabButton::mouseMoveEvent(QMouseEvent* event) {
  const Part hovered = partAt(event->position().toPoint());
  if (hovered != hoveredPart_) {
    hoveredPart_ = hovered;
    update();
  }
  // Every move is passed to the drag helper with the start and update callbacks. The helper
  // decides when a drag begins.
  drag_.move(dockview::windowPos(this, event->position()), callbacks.dragStart, callbacks.dragUpdate);
}

void DockTabButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release that ends a drag only reports dragEnd; the tab is not activated and no pin or close
  // action fires.
  if (drag_.dragging()) {
    drag_.reset();
    pressedPart_ = Part::none;
    if (callbacks.dragEnd) callbacks.dragEnd();
    return;
  }
  const Part pressed = pressedPart_;
  // Pin and close fire only when the press and the release fall on the same box. Pressing on close
  // and releasing on the title just activates the tab.
  const bool onSamePart = pressed != Part::none && partAt(event->position().toPoint()) == pressed;
  drag_.reset();
  pressedPart_ = Part::none;
  // Every release that did not drag activates the tab (also the one of a middle click).
  if (callbacks.activate) callbacks.activate();
  if (onSamePart && event->button() == Qt::LeftButton) {
    if (pressed == Part::pin && callbacks.autoHide) callbacks.autoHide();
    if (pressed == Part::close && callbacks.close) callbacks.close();
  }
}

void DockTabButton::leaveEvent(QEvent*) {
  if (hoveredPart_ != Part::none) {
    hoveredPart_ = Part::none;
    update();
  }
}

// --- DockTabStrip ---------------------------------------------------------------------

DockTabStrip::DockTabStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockTabStrip"));
  // The clip cuts off the row; scrolling moves the row to a negative x inside it.
  clip_ = new QWidget(this);
  row_ = new QWidget(clip_);
  // The filter catches double clicks on the clip area past the last tab, which the strip's own
  // handler would not receive.
  clip_->installEventFilter(this);
  maximize_ = new dockview::GlyphButton(Icon::dockMaximize, 12, 4, this);
  maximize_->setObjectName(QStringLiteral("dockMaximizeButton"));
  maximize_->onClick = [this] {
    if (onToggleMaximize) onToggleMaximize();
  };
  setFixedHeight(kStripHeight);
}

void DockTabStrip::setStyle(const DockStyle& style, bool maximized) {
  style_ = style;
  maximize_->setIcon(maximized ? Icon::dockRestore : Icon::dockMaximize);
  maximize_->setColors(style.surface, style.accent, style.text, Qt::white);
  update();
}

void DockTabStrip::relayout() {
  const int buttonSide = maximize_->width();
  // The maximize button sits 4 pixels from the right edge, and the clip ends 4 pixels before that
  // button.
  const int right = width() - 4 - buttonSide;
  maximize_->move(right, (kStripHeight - 1 - buttonSide) / 2);
  clip_->setGeometry(0, 0, std::max(0, right - 4), kStripHeight - 1);
  int x = 0;
  for (auto* tab : tabs_) {
    tab->setGeometry(x, 0, tab->sizeHint().width(), kStripHeight - 1);
    x += tab->width();
  }
  // The offset is clamped to the overflow. With 400 pixels of tabs and a 300-pixel clip, maxOffset
  // is 100, so an offset of 150 becomes 100 and the row is placed at x = -100.
  const int maxOffset = std::max(0, x - clip_->width());
  offset_ = std::clamp(offset_, 0, maxOffset);
  // The row keeps a width of at least 1 even with no tabs.
  row_->setGeometry(-offset_, 0, std::max(x, 1), kStripHeight - 1);
}

void DockTabStrip::ensureVisible(int index) {
  if (index < 0 || index >= static_cast<int>(tabs_.size())) return;
  const QRect r = tabs_[static_cast<std::size_t>(index)]->geometry();
  // The row scrolls only as far as needed. With a tab spanning 320 to 399, a 300-pixel clip and
  // offset 0, the offset becomes 400 - 300 = 100.
  if (r.left() < offset_) offset_ = r.left();
  if (r.right() + 1 > offset_ + clip_->width()) offset_ = r.right() + 1 - clip_->width();
  relayout();
}

void DockTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.surface);
  p.fillRect(QRect(0, height() - 1, width(), 1), style_.border);
}

void DockTabStrip::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onToggleMaximize) onToggleMaximize();
}

void DockTabStrip::resizeEvent(QResizeEvent*) { relayout(); }

void DockTabStrip::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  // The horizontal wheel delta wins when present. One 120-unit notch scrolls 30 pixels, a positive
  // delta moves toward the first tab, and relayout clamps the result.
  const int step = delta.x() != 0 ? delta.x() : delta.y();
  offset_ -= step / 4;
  relayout();
  event->accept();
}

bool DockTabStrip::eventFilter(QObject* watched, QEvent* event) {
  // The double click is consumed here so it reaches only the maximize toggle.
  if (watched == clip_ && event->type() == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && onToggleMaximize) onToggleMaximize();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- TabsContainer --------------------------------------------------------------------

TabsContainer::TabsContainer(ContainerNodePtr node, std::shared_ptr<DockPanelRegistry> registry,
                             QWidget* parent)
    : QWidget(parent), node_(std::move(node)), registry_(std::move(registry)) {
  setObjectName(QStringLiteral("dockTabsContainer"));
  strip_ = new DockTabStrip(this);
  strip_->onToggleMaximize = [this] {
    if (callbacks.toggleMaximize) callbacks.toggleMaximize();
  };
  empty_ = new QLabel(QStringLiteral("Empty"), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setObjectName(QStringLiteral("dockEmptyLabel"));
}

// A stale active index is clamped into range: activeIndex 5 with 3 panels shows index 2. The
// result is -1 when there are no panels.
int TabsContainer::shownIndex() const {
  if (!node_ || node_->panelIds.isEmpty()) return -1;
  return std::clamp(node_->activeIndex, 0, static_cast<int>(node_->panelIds.size()) - 1);
}

void TabsContainer::syncTabs() {
  auto& tabs = strip_->tabs();
  const int count = static_cast<int>(node_->panelIds.size());
  // Buttons are kept by position, so a release still lands on the position it was pressed on.
  while (static_cast<int>(tabs.size()) > count) {
    DockTabButton* extra = tabs.back();
    tabs.pop_back();
    extra->hide();
    // deleteLater defers destruction, so a button whose own event handler led to this call is not
    // destroyed in the middle of that handler.
    extra->deleteLater();
  }
  while (static_cast<int>(tabs.size()) < count) {
    const int index = static_cast<int>(tabs.size());
    auto* tab = new DockTabButton(strip_->row());
    // The guarded pointer makes each callback do nothing once the container is gone.
    QPointer<TabsContainer> self(this);
    // Activation writes the index into the shared node, then rebuilds with the current style and
    // maximize state.
    tab->callbacks.activate = [self, index] {
      if (!self || !self->node_) return;
      self->node_->activeIndex = index;
      self->refresh(self->node_, self->style_, self->maximized_);
    };
    tab->callbacks.close = [self, index] {
      if (self && self->callbacks.close) self->callbacks.close(index);
    };
    tab->callbacks.autoHide = [self, index] {
      // Bounds check: the node may now hold fewer panels than when this button was created.
      if (!self || index >= self->node_->panelIds.size()) return;
      if (self->callbacks.autoHide) self->callbacks.autoHide(self->node_->panelIds[index]);
    };
    tab->callbacks.dragStart = [self, index](QPointF press) {
      if (!self || index >= self->node_->panelIds.size()) return;
      if (self->callbacks.dragStart) self->callbacks.dragStart(self->node_->panelIds[index], press);
    };
    tab->callbacks.dragUpdate = [self](QPointF pointer) {
      if (self && self->callbacks.dragUpdate) self->callbacks.dragUpdate(pointer);
    };
    tab->callbacks.dragEnd = [self] {
      if (self && self->callbacks.dragEnd) self->callbacks.dragEnd();
    };
    tab->show();
    tabs.push_back(tab);
  }
  // setTab returns early for tabs whose title, active state and style are unchanged, so this loop
  // repaints only what changed.
  const int shown = shownIndex();
  for (int i = 0; i < count; ++i) {
    tabs[static_cast<std::size_t>(i)]->setTab(dockview::panelTitle(*registry_, node_->panelIds[i]),
                                              i == shown, style_);
  }
}

void TabsContainer::refresh(ContainerNodePtr node, const DockStyle& style, bool maximized) {
  // This must be computed before the members are overwritten below. The palette and strip style
  // are touched only when the look or maximize state changes.
  const bool restyled = !(style == style_) || maximized != maximized_;
  node_ = std::move(node);
  style_ = style;
  maximized_ = maximized;
  const bool empty = node_->panelIds.isEmpty();
  strip_->setVisible(!empty);
  empty_->setVisible(empty);
  if (restyled) {
    QPalette pal = empty_->palette();
    pal.setColor(QPalette::WindowText, style.text);
    empty_->setPalette(pal);
    strip_->setStyle(style, maximized);
    update();
  }
  syncTabs();
  const QString shownId = empty ? QString() : node_->panelIds[shownIndex()];
  // A new view is built only when the shown panel id changes or the old view is gone (the guarded
  // pointer nulls itself). Going empty leaves no view and an empty id.
  if (!content_ || shownId != contentId_) {
    if (content_) {
      content_->hide();
      content_->deleteLater();
    }
    content_ = nullptr;
    contentId_ = shownId;
    if (!empty) {
      content_ = dockview::buildPanelView(*registry_, shownId, this);
      content_->show();
    }
  }
  relayout();
}

void TabsContainer::relayout() {
  if (!node_) return;
  // When empty, only the label is laid out; it fills the container while the strip stays hidden.
  if (node_->panelIds.isEmpty()) {
    empty_->setGeometry(rect());
    return;
  }
  strip_->setGeometry(0, 0, width(), kStripHeight);
  strip_->relayout();
  // The content fills the area below the strip; its height is floored at 0 when the container is
  // shorter than the strip.
  if (content_) content_->setGeometry(0, kStripHeight, width(), std::max(0, height() - kStripHeight));
}

void TabsContainer::resizeEvent(QResizeEvent*) { relayout(); }

void TabsContainer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.surface);
}

}  // namespace oskro
