/*
 * Builds the view side of auto-hidden panels. Strips along the left, right and bottom edges carry
 * one button per parked panel, and a flyout slides a parked panel's content out over the docking
 * area. AutoHideStrip::sync reconciles its buttons with the auto-hidden lists, reusing buttons by
 * panel id, and passes their clicks and drags to its callbacks with the side and id attached. An
 * AutoHideFlyout starts sliding in as soon as it is built and receives its title, extent and style
 * through sync. On requestClose it plays the animation backward and then reports dismiss. Its
 * header and resize bar report pin, close, drag and resize back through the flyout's callbacks.
 */
#include "docking/view/auto_hide.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "core/base/timing.h"
#include "docking/view/dock_geometry.h"
#include "docking/view/dock_widgets.h"

namespace oskro {

namespace {
constexpr int kStripThickness = static_cast<int>(dockgeo::kStrip);
constexpr int kButtonMargin = 4;
constexpr int kHeaderHeight = 28;
constexpr int kBarThickness = 6;
}  // namespace

// --- StripButton ----------------------------------------------------------------------

StripButton::StripButton(AutoSide side, QString id, QWidget* parent)
    : QWidget(parent), side_(side), id_(std::move(id)) {
  setAttribute(Qt::WA_Hover);
  setObjectName(QStringLiteral("dockStripButton_") + id_);
  // The animation only drives level_, which painting reads, so hover and active changes fade
  // instead of switching at once.
  connect(&levelAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    level_ = v.toDouble();
    QWidget::update();
  });
}

void StripButton::animateHighlight() {
  const double target = isHighlighted() ? 1.0 : 0.0;
  // Two early exits avoid restarting: one when a run already heads to the same target, one when
  // idle at the target. Otherwise the run restarts from the current level, so a reversal halfway
  // through a fade continues from, for example, 0.4.
  if (levelAnim_.state() == QAbstractAnimation::Running && levelAnim_.endValue().toDouble() == target) return;
  if (levelAnim_.state() != QAbstractAnimation::Running && level_ == target) return;
  levelAnim_.stop();
  levelAnim_.setDuration(timing::scaledMs(std::chrono::milliseconds(120)));
  levelAnim_.setStartValue(level_);
  levelAnim_.setEndValue(target);
  levelAnim_.start();
}

QSize StripButton::boxSize() const {
  // The box fits upright text: its width is the text width plus 30 and its height the text height
  // plus 12, matching the 15 and 6 pixel insets in paintEvent.
  const QFontMetrics fm(dockview::textFont(12));
  return {fm.horizontalAdvance(title_) + 30, fm.height() + 12};
}

void StripButton::setButton(const QString& title, bool active, const DockStyle& style) {
  // An empty title marks the first call, when the level jumps straight to its value instead of
  // fading in.
  const bool firstBuild = title_.isEmpty();
  title_ = title;
  active_ = active;
  style_ = style;
  if (firstBuild) {
    level_ = isHighlighted() ? 1.0 : 0.0;
  } else {
    animateHighlight();
  }
  const QSize box = boxSize();
  // Side buttons are drawn rotated, so the widget swaps the box's sides. A 100 by 30 box becomes a
  // widget 30 wide and 100 tall.
  if (side_ == AutoSide::bottom) {
    setFixedSize(box);
  } else {
    setFixedSize(box.height(), box.width());
  }
  update();
}

void StripButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSize box = boxSize();
  // Turn the painter so that the box is drawn upright: counter-clockwise on the left strip,
  // clockwise on the right one.
  if (side_ == AutoSide::left) {
    // With these transforms, the box's top edge, where the accent line goes, lies along the
    // widget's left edge on the left strip and along its right edge on the right strip.
    p.translate(0, height());
    p.rotate(-90);
  } else if (side_ == AutoSide::right) {
    p.translate(width(), 0);
    p.rotate(90);
  }
  const QRect r(QPoint(0, 0), box);
  p.fillRect(r, style_.surface);
  QColor soft = style_.accentSoft;
  // level_ scales the tint's alpha, and it also blends the 2-pixel top line from border toward
  // accent.
  soft.setAlphaF(static_cast<float>(soft.alphaF() * level_));
  p.fillRect(r, soft);
  p.fillRect(QRect(0, 0, box.width(), 2), blend(style_.border, style_.accent, level_));
  p.fillRect(QRect(0, box.height() - 1, box.width(), 1), style_.border);
  p.fillRect(QRect(0, 0, 1, box.height()), style_.border);
  p.fillRect(QRect(box.width() - 1, 0, 1, box.height()), style_.border);
  p.setFont(dockview::textFont(12));
  p.setPen(style_.text);
  p.drawText(r.adjusted(15, 6, -15, -6), Qt::AlignCenter, title_);
}

void StripButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  animateHighlight();
}

void StripButton::leaveEvent(QEvent*) {
  hovered_ = false;
  animateHighlight();
}

void StripButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Only the left button starts tracking. Positions are taken in window coordinates for press and
  // move alike.
  drag_.press(dockview::windowPos(this, event->position()));
}

void StripButton::mouseMoveEvent(QMouseEvent* event) {
  drag_.move(dockview::windowPos(this, event->position()), onDragStart, onDragUpdate);
}

void StripButton::mouseReleaseEvent(QMouseEvent* event) {
  // A release without a drag counts as a click and opens the panel. After a drag, only onDragEnd
  // fires.
  if (event->button() != Qt::LeftButton || !drag_.pressed()) return;
  const bool wasDragging = drag_.dragging();
  drag_.reset();
  if (wasDragging) {
    if (onDragEnd) onDragEnd();
  } else if (onOpen) {
    onOpen();
  }
}

// --- AutoHideStrip --------------------------------------------------------------------

AutoHideStrip::AutoHideStrip(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockAutoHideStrip"));
  // Lanes stay hidden until sync gives them buttons. The strip filters their events to catch the
  // wheel.
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    lanes_[i] = new QWidget(this);
    lanes_[i]->installEventFilter(this);
    lanes_[i]->hide();
  }
}

StripButton* AutoHideStrip::buttonFor(const QString& id) const {
  for (const auto& list : buttons_)
    for (auto* b : list)
      if (b->panelId() == id) return b;
  return nullptr;
}

std::vector<StripButton*> AutoHideStrip::buttons(AutoSide side) const { return buttons_[index(side)]; }

void AutoHideStrip::sync(const AutoHiddenLists& lists, const DockStyle& style,
                         std::optional<AutoSide> flyoutSide, const QString& flyoutPanelId) {
  lists_ = lists;
  style_ = style;
  for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
    auto& current = buttons_[index(side)];
    const QStringList& ids = lists[side];
    std::vector<StripButton*> next;
    for (const QString& id : ids) {
      // A matched entry is nulled in current, so it is neither matched twice nor deleted below. If
      // one list holds the same id twice, the second copy gets a fresh button.
      auto found = std::find_if(current.begin(), current.end(), [&](StripButton* b) { return b && b->panelId() == id; });
      StripButton* button = nullptr;
      if (found != current.end()) {
        button = *found;
        *found = nullptr;
      } else {
        button = new StripButton(side, id, lanes_[index(side)]);
        // The callbacks capture a QPointer, so any that run after the strip is destroyed do
        // nothing.
        QPointer<AutoHideStrip> self(this);
        button->onOpen = [self, side, id] {
          if (self && self->callbacks.open) self->callbacks.open(side, id);
        };
        button->onDragStart = [self, side, id](QPointF press) {
          if (self && self->callbacks.dragStart) self->callbacks.dragStart(side, id, press);
        };
        button->onDragUpdate = [self](QPointF pointer) {
          if (self && self->callbacks.dragUpdate) self->callbacks.dragUpdate(pointer);
        };
        button->onDragEnd = [self] {
          if (self && self->callbacks.dragEnd) self->callbacks.dragEnd();
        };
        button->show();
      }
      // Only the button whose side and id both match the open flyout is active. The same id on
      // another side is not.
      const bool active = flyoutSide == side && flyoutPanelId == id;
      button->setButton(callbacks.title ? callbacks.title(id) : id, active, style);
      next.push_back(button);
    }
    for (StripButton* gone : current) {
      if (!gone) continue;
      gone->hide();
      // Buttons no longer listed are hidden at once and deleted once control returns to the event
      // loop.
      gone->deleteLater();
    }
    current = std::move(next);
    // An empty side hides its whole lane, and paintEvent also skips its band.
    lanes_[index(side)]->setVisible(!ids.isEmpty());
  }
  relayout();
  update();
}

void AutoHideStrip::relayout() {
  const int w = width();
  const int h = height();
  // Left and right: a column from the top down to 48 pixels above the bottom edge.
  lanes_[index(AutoSide::left)]->setGeometry(0, 0, kStripThickness, std::max(0, h - 48));
  lanes_[index(AutoSide::right)]->setGeometry(w - kStripThickness, 0, kStripThickness, std::max(0, h - 48));
  // Bottom: a row along the bottom edge, 10 pixels in from each side.
  lanes_[index(AutoSide::bottom)]->setGeometry(10, h - kStripThickness, std::max(0, w - 20), kStripThickness);
  for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
    const bool row = side == AutoSide::bottom;
    QWidget* lane = lanes_[index(side)];
    int total = 0;
    // Each button takes its length plus a 4-pixel margin on each side.
    for (auto* b : buttons_[index(side)]) total += (row ? b->width() : b->height()) + 2 * kButtonMargin;
    const int length = row ? lane->width() : lane->height();
    int& offset = offsets_[index(side)];
    // The scroll offset is clamped so that the buttons cannot scroll past the lane's end. Buttons
    // totalling 300 in a 200-pixel lane allow offsets from 0 to 100. When the buttons fit, the
    // offset is 0.
    offset = std::clamp(offset, 0, std::max(0, total - length));
    int pos = -offset;
    for (auto* b : buttons_[index(side)]) {
      if (row) {
        // Buttons are centred across the strip's thickness.
        b->move(pos + kButtonMargin, (kStripThickness - b->height()) / 2);
        pos += b->width() + 2 * kButtonMargin;
      } else {
        b->move((kStripThickness - b->width()) / 2, pos + kButtonMargin);
        pos += b->height() + 2 * kButtonMargin;
      }
    }
  }
}

void AutoHideStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QSizeF area(size());
  for (AutoSide side : {AutoSide::left, AutoSide::right, AutoSide::bottom}) {
    if (lists_[side].isEmpty()) continue;
    // A side with no band gives an empty rect, so nothing is filled for it.
    const QRect band = dockgeo::stripBand(area, side).value_or(QRectF()).toRect();
    p.fillRect(band, style_.contentBackground);
    switch (side) {
      case AutoSide::left:
        // The 1-pixel border goes on the band's inner edge, the one facing the docking area.
        p.fillRect(QRect(band.right(), band.top(), 1, band.height()), style_.border);
        break;
      case AutoSide::right:
        p.fillRect(QRect(band.left(), band.top(), 1, band.height()), style_.border);
        break;
      case AutoSide::bottom:
        p.fillRect(QRect(band.left(), band.top(), band.width(), 1), style_.border);
        break;
    }
  }
}

void AutoHideStrip::resizeEvent(QResizeEvent*) { relayout(); }

bool AutoHideStrip::eventFilter(QObject* watched, QEvent* event) {
  // The wheel scrolls the lane it is over. The vertical delta is used, or the horizontal one when
  // vertical is zero. One 120-unit notch moves 30 pixels, and scrolling down moves the buttons
  // toward the start. relayout clamps the result, and the event is consumed.
  if (event->type() == QEvent::Wheel) {
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
      if (watched != lanes_[i]) continue;
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint d = wheel->angleDelta();
      offsets_[i] -= (d.y() != 0 ? d.y() : d.x()) / 4;
      relayout();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- FlyoutResizeBar ------------------------------------------------------------------

FlyoutResizeBar::FlyoutResizeBar(bool horizontal, QWidget* parent) : QWidget(parent), horizontal_(horizontal) {
  // A horizontal bar is dragged along x, so it sits beside a side flyout; otherwise it is dragged
  // along y.
  setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  setAttribute(Qt::WA_Hover);
  setObjectName(QStringLiteral("dockFlyoutResizeBar"));
}

void FlyoutResizeBar::setStyle(const DockStyle& style) {
  style_ = style;
  update();
}

void FlyoutResizeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (hovered_) p.fillRect(rect(), style_.contentBackground);
  if (horizontal_) {
    p.fillRect(QRect(0, 0, 1, height()), style_.border);
  } else {
    p.fillRect(QRect(0, height() - 1, width(), 1), style_.border);
  }
}

void FlyoutResizeBar::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void FlyoutResizeBar::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void FlyoutResizeBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) last_ = dockview::windowPos(this, event->position());
}

void FlyoutResizeBar::mouseMoveEvent(QMouseEvent* event) {
  if (!last_) return;
  const QPointF now = dockview::windowPos(this, event->position());
  // last_ advances on every move, so the deltas are incremental: dragging 10 and then 5 pixels
  // reports 10 and then 5, not 15.
  const QPointF delta = now - *last_;
  last_ = now;
  if (onResize) onResize(horizontal_ ? delta.x() : delta.y());
}

void FlyoutResizeBar::mouseReleaseEvent(QMouseEvent*) { last_.reset(); }

// --- FlyoutHeader ---------------------------------------------------------------------

FlyoutHeader::FlyoutHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dockFlyoutHeader"));
  pin_ = new dockview::GlyphButton(Icon::pin, 12, 4, this);
  pin_->setObjectName(QStringLiteral("dockFlyoutPin"));
  close_ = new dockview::GlyphButton(Icon::close, 12, 4, this);
  close_->setObjectName(QStringLiteral("dockFlyoutClose"));
  for (auto* b : {pin_, close_}) {
    // While the pointer is over pin or close, header moves are not turned into drags.
    b->onHover = [this](bool over) { overButton_ = over; };
  }
  pin_->onClick = [this] {
    if (onPin) onPin();
  };
  close_->onClick = [this] {
    if (onClose) onClose();
  };
  setFixedHeight(kHeaderHeight);
}

void FlyoutHeader::setHeader(const QString& title, const DockStyle& style) {
  title_ = title;
  style_ = style;
  for (auto* b : {pin_, close_}) b->setColors(style.surface, style.contentBackground, style.text, style.text);
  update();
}

void FlyoutHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), style_.surface);
  p.setFont(dockview::textFont(12));
  p.setPen(style_.text);
  // The title fills from 8 pixels in to 4 pixels before the pin button, and is elided when longer.
  const QRect box(8, 0, std::max(0, pin_->x() - 8 - 4), height());
  p.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
             p.fontMetrics().elidedText(title_, Qt::ElideRight, box.width()));
}

void FlyoutHeader::resizeEvent(QResizeEvent*) {
  // Close sits 4 pixels from the right edge, with pin directly to its left, both centred
  // vertically.
  const int y = (height() - close_->height()) / 2;
  close_->move(width() - close_->width() - 4, y);
  pin_->move(close_->x() - pin_->width(), y);
}

void FlyoutHeader::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_.press(dockview::windowPos(this, event->position()));
  overButton_ = false;
}

void FlyoutHeader::mouseMoveEvent(QMouseEvent* event) {
  if (overButton_) return;
  drag_.move(dockview::windowPos(this, event->position()), onDragStart, onDragUpdate);
}

void FlyoutHeader::mouseReleaseEvent(QMouseEvent*) {
  // Ends any drag whatever button is released.
  const bool wasDragging = drag_.dragging();
  drag_.reset();
  overButton_ = false;
  if (wasDragging && onDragEnd) onDragEnd();
}

// --- AutoHideFlyout -------------------------------------------------------------------

AutoHideFlyout::AutoHideFlyout(AutoSide side, QString id, QWidget* content, QWidget* parent)
    : QWidget(parent), side_(side), id_(std::move(id)), content_(content) {
  setObjectName(QStringLiteral("flyout_%1_%2").arg(QString::fromUtf8(autoSideName(side).data()), id_));
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("dockFlyoutPanel"));
  panel_->setAutoFillBackground(true);
  header_ = new FlyoutHeader(panel_);
  // The content is reparented into the panel. Null content leaves a panel with only the header.
  if (content_) {
    content_->setParent(panel_);
    content_->setAutoFillBackground(true);
    content_->show();
  }
  // Side flyouts get a bar that resizes along x. The bottom flyout gets one that resizes along y.
  bar_ = new FlyoutResizeBar(side != AutoSide::bottom, this);
  // The fade applies to the panel only. The flyout's own shadow fades through progress_ in
  // paintEvent.
  fade_ = new QGraphicsOpacityEffect(panel_);
  panel_->setGraphicsEffect(fade_);

  header_->onPin = [this] {
    if (callbacks.pin) callbacks.pin(side_, id_);
  };
  header_->onClose = [this] {
    if (callbacks.close) callbacks.close(id_);
  };
  header_->onDragStart = [this](QPointF press) {
    if (callbacks.dragStart) callbacks.dragStart(press, id_);
  };
  header_->onDragUpdate = [this](QPointF p) {
    if (callbacks.dragUpdate) callbacks.dragUpdate(p);
  };
  header_->onDragEnd = [this] {
    if (callbacks.dragEnd) callbacks.dragEnd();
  };
  // Turns the bar's movement into a new extent. The left flyout grows when dragged right, the
  // right one when dragged left, and the bottom one when dragged up. For example, a right flyout
  // at 300 dragged by +20 asks for 280 before clamping. An unchanged clamped result stops here, so
  // pushing against a limit sends no resize callbacks.
  bar_->onResize = [this](double d) {
    const auto limits = dockgeo::flyoutLimits(window_);
    const double current = currentExtent();
    double next = 0;
    if (side_ == AutoSide::bottom) {
      next = dockgeo::clampFlyoutExtent(side_, current - d, limits);
    } else {
      next = dockgeo::clampFlyoutExtent(side_, side_ == AutoSide::left ? current + d : current - d, limits);
    }
    if (next == current) return;
    if (side_ == AutoSide::bottom) {
      heightOverride_ = next;
    } else {
      widthOverride_ = next;
    }
    relayout();
    if (callbacks.resize) callbacks.resize(next);
  };

  ctrl_.setStartValue(0.0);
  ctrl_.setEndValue(1.0);
  connect(&ctrl_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { onProgress(v.toDouble()); });
  connect(&ctrl_, &QVariantAnimation::finished, this, [this] {
    // Only the backward run reports dismiss. Finishing the opening run does nothing.
    if (!reversing_) return;
    // Closing done: report dismiss while still shown.
    if (callbacks.dismiss) callbacks.dismiss();
  });
  ctrl_.setDuration(timing::scaledMs(std::chrono::milliseconds(200)));
  ctrl_.setDirection(QAbstractAnimation::Forward);
  // Laid out at progress 0 before starting, so the first frame shows the panel fully offset and
  // transparent.
  onProgress(0.0);
  ctrl_.start();
}

bool AutoHideFlyout::isAnimating() const { return ctrl_.state() == QAbstractAnimation::Running; }

void AutoHideFlyout::onProgress(double raw) {
  // Opening eases out and closing eases in, because the curve follows reversing_.
  const QEasingCurve curve(reversing_ ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
  progress_ = curve.valueForProgress(raw);
  fade_->setOpacity(progress_);
  // Once the flyout is fully open, the effect is switched off, so a settled flyout is drawn
  // without the opacity pass.
  fade_->setEnabled(progress_ < 1.0);
  relayout();
}

void AutoHideFlyout::applyExtent(double extent) {
  extent_ = extent;
  if (side_ == AutoSide::bottom) {
    heightOverride_ = extent;
    widthOverride_.reset();
  } else {
    widthOverride_ = extent;
    heightOverride_.reset();
  }
}

double AutoHideFlyout::currentExtent() const {
  const auto limits = dockgeo::flyoutLimits(window_);
  // An override wins over the synced extent_. The result is clamped against limits recomputed from
  // the window size, so a smaller window shrinks the flyout without changing the stored values.
  const double e = side_ == AutoSide::bottom ? heightOverride_.value_or(extent_) : widthOverride_.value_or(extent_);
  return dockgeo::clampFlyoutExtent(side_, e, limits);
}

void AutoHideFlyout::sync(const QString& title, double extent, const DockStyle& style, QSizeF window,
                            QSizeF area) {
  // This counts as the first build while no window size is known and no resize has happened, so
  // the extent always applies once. Later, a changed extent from the caller replaces a user
  // resize, and an unchanged one keeps it.
  const bool firstBuild = window_.isEmpty() && !widthOverride_ && !heightOverride_;
  if (firstBuild || extent != extent_) applyExtent(extent);
  title_ = title;
  style_ = style;
  window_ = window;
  area_ = area;
  header_->setHeader(title, style);
  bar_->setStyle(style);
  QPalette pal = panel_->palette();
  pal.setColor(QPalette::Window, style.surface);
  panel_->setPalette(pal);
  if (content_) {
    QPalette cp = content_->palette();
    cp.setColor(QPalette::Window, style.background);
    content_->setPalette(cp);
  }
  relayout();
}

QRect AutoHideFlyout::targetRect() const {
  return dockgeo::flyoutRect(side_, currentExtent(), window_, area_, height()).toRect();
}

void AutoHideFlyout::relayout() {
  const QRect target = targetRect();
  const QPointF start = dockgeo::flyoutSlideStart(side_);
  // t runs from 1 to 0 as the flyout opens. The panel is offset by the slide start scaled by its
  // own size and by t. For example, a start of (-1, 0), a width of 300 and progress 0.25 give 225
  // pixels to the left.
  const double t = 1.0 - progress_;
  const QPoint offset(static_cast<int>(std::lround(start.x() * target.width() * t)),
                      static_cast<int>(std::lround(start.y() * target.height() * t)));
  panel_->setGeometry(target.translated(offset));
  QWidget::update();
  // Header and content are placed inside the panel, inset by 1 pixel on each side.
  header_->setGeometry(1, 1, std::max(0, target.width() - 2), kHeaderHeight);
  if (content_) {
    content_->setGeometry(1, 1 + kHeaderHeight, std::max(0, target.width() - 2),
                          std::max(0, target.height() - 2 - kHeaderHeight));
  }
  const QRect moved = target.translated(offset);
  // The bar moves with the panel along its inner edge: the right edge for a left flyout, the left
  // edge for a right flyout, and the top for a bottom flyout.
  switch (side_) {
    case AutoSide::left:
      bar_->setGeometry(moved.right() + 1 - kBarThickness, moved.top(), kBarThickness, moved.height());
      break;
    case AutoSide::right:
      bar_->setGeometry(moved.left(), moved.top(), kBarThickness, moved.height());
      break;
    case AutoSide::bottom:
      bar_->setGeometry(moved.left(), moved.top(), moved.width(), kBarThickness);
      break;
  }
  // Raised so that the panel, a sibling created earlier, never covers the bar.
  bar_->raise();
}

void AutoHideFlyout::requestClose() {
  // Repeated close requests are ignored once closing has begun.
  if (closing_) return;
  closing_ = true;
  reversing_ = true;
  ctrl_.stop();
  // Run back from where the forward run is, over 180 ms.
  const double raw = ctrl_.currentValue().toDouble();
  ctrl_.setDuration(timing::scaledMs(std::chrono::milliseconds(180)));
  ctrl_.setStartValue(0.0);
  ctrl_.setEndValue(1.0);
  ctrl_.setDirection(QAbstractAnimation::Backward);
  ctrl_.start();
  // Set after start(), because a backward start begins at the end of the run.
  ctrl_.setCurrentTime(static_cast<int>(std::lround(raw * ctrl_.duration())));
}

void AutoHideFlyout::mousePressEvent(QMouseEvent* event) {
  // The barrier: a tap outside the panel closes the flyout.
  if (!panel_->geometry().contains(event->position().toPoint())) requestClose();
}

void AutoHideFlyout::resizeEvent(QResizeEvent*) { relayout(); }

void AutoHideFlyout::paintEvent(QPaintEvent*) {
  // A soft shadow around the panel, so that it stands apart from the panels it covers.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QRectF r = panel_->geometry();
  // Eight rounded rectangles, each 1 pixel larger and shifted 1 pixel down. Alpha falls from about
  // 0.044 at the innermost to about 0.006 at the outermost, all times progress_, so the layers
  // stack into a shadow that is darkest near the panel.
  for (int i = 1; i <= 8; ++i) {
    QColor shade(0, 0, 0);
    shade.setAlphaF(static_cast<float>(0.05 * (1.0 - i / 9.0) * progress_));
    p.setBrush(shade);
    p.drawRoundedRect(r.adjusted(-i, -i + 1, i, i + 1), i, i);
  }
}

}  // namespace oskro
