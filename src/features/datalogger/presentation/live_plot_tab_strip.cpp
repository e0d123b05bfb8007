/*
 * Draws the row of tabs above the live plots and reports every user action outward instead of
 * changing tab state itself. LivePlotTabStrip keeps one LivePlotTabButton per tab in a scrollable
 * row, with an add button on the right. Each sync() trims or appends buttons by position and
 * passes each one fresh Params whose callbacks call the strip's Actions with the tab's index. A
 * tab button shows its upper-cased title, or an inline editor while it is being renamed. It
 * animates its width toward sizeHint and shows rename and close icons while active or hovered. A
 * rename ends through commitEdit (Enter, focus loss) or cancelEdit (Escape).
 */
#include "features/datalogger/presentation/live_plot_tab_strip.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>

#include "components/theme/theme_colors.h"
#include "features/datalogger/domain/live_plot_tabs.h"

namespace oskro {

namespace {
// Space before the title and after the icons; the title box is kPadding wide on the left and
// kPadding / 2 on the right, and sizeHint counts two kPadding.
constexpr int kPadding = 12;
// Gap between the title and the rename icon, counted in both sizeHint and paintEvent so the elided
// text stops where the icons begin.
constexpr int kIconGap = 7;

// Takes the colour by value and returns the changed copy, so shared theme colours passed in stay
// unchanged.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(static_cast<float>(a));
  return c;
}
}  // namespace

// --- LiveTabIconButton -------------------------------------------------------------------------

LiveTabIconButton::LiveTabIconButton(Icon icon, const QString& tooltip, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setObjectName(tooltip);
  setToolTip(tooltip);
  setFixedSize(20, 24);
  setCursor(Qt::PointingHandCursor);
  // The button is the context object, so the callback is no longer reachable once the button is
  // destroyed.
  connect(this, &QAbstractButton::clicked, this, std::move(onPressed));
}

void LiveTabIconButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_) {
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 0.14));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
  }
  // White on the dark look; the light look needs the text colour to be seen.
  const ThemeColors theme = ThemeColors::current();
  // The 10 x 10 glyph box at (5, 7) centres the icon in the 20 x 24 button: (20 - 10) / 2 = 5 and
  // (24 - 10) / 2 = 7.
  paintIcon(p, icon_, QRectF(5, 7, 10, 10), theme.isDark() ? QColor(Qt::white) : theme.text);
}

void LiveTabIconButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void LiveTabIconButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// --- LivePlotTabButton -------------------------------------------------------------------------

LivePlotTabButton::LivePlotTabButton(Params params, QWidget* parent)
    : QWidget(parent), p_(std::move(params)), widthAnimation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("livePlotTabButton"));
  setFixedHeight(kHeight);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  editor_ = new QLineEdit(this);
  editor_->setObjectName(QStringLiteral("liveTabTitleEditor"));
  editor_->setFixedHeight(25);
  editor_->setFont(titleFont());
  // Routes the editor's key and focus events through eventFilter below, which handles Escape and
  // focus loss.
  editor_->installEventFilter(this);
  connect(editor_, &QLineEdit::returnPressed, this, [this] { commitEdit(); });
  connect(editor_, &QLineEdit::textChanged, this, [this] {
    // While renaming, each keystroke recomputes sizeHint, so the tab widens or narrows with the
    // typed text.
    if (p_.isEditing) relayout();
  });
  rename_ = new LiveTabIconButton(Icon::edit, QStringLiteral("Rename tab"), [this] {
    if (p_.onStartRename) p_.onStartRename();
  }, this);
  close_ = new LiveTabIconButton(Icon::close, QStringLiteral("Close tab"), [this] {
    if (p_.onClose) p_.onClose();
  }, this);
  widthAnimation_->setDuration(110);
  // Each animation step fixes the width, so the row layout reflows with the tab as it grows or
  // shrinks.
  connect(widthAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedWidth(v.toInt()); });
  editor_->setText(p_.title);
  // A button made already editing (a tab just added) shows its title with the caret at the end.
  if (p_.isEditing) {
    editor_->setCursorPosition(static_cast<int>(editor_->text().size()));
    // Focus is set only once the event loop runs, after the strip has inserted the button.
    // isEditing is checked again in case editing ended before then.
    QTimer::singleShot(0, editor_, [this] {
      if (p_.isEditing) editor_->setFocus(Qt::OtherFocusReason);
    });
  }
  // Starts at the final width, so the relayout() below finds no difference and does not animate on
  // creation.
  setFixedWidth(sizeHint().width());
  relayout();
}

QFont LivePlotTabButton::titleFont() const {
  QFont f = font();
  f.setPointSize(12);
  // The weight depends on isActive, and this font feeds sizeHint, so selecting a tab can change
  // its width.
  f.setWeight(p_.isActive ? QFont::Bold : QFont::DemiBold);
  return f;
}

QSize LivePlotTabButton::sizeHint() const {
  const QFontMetricsF fm(titleFont());
  // While renamed, the box grows with the text typed (up to its widest).
  double w = p_.isEditing ? 8 + 28 + fm.horizontalAdvance(editor_->text()) : kPadding * 2 + fm.horizontalAdvance(p_.title.toUpper());
  if (!p_.isEditing && (p_.isActive || hovered_)) w += kIconGap + 20 + (p_.canClose ? 20 : 0);
  // Rounded up, then clamped to 86..160, so the 74 px example becomes 86 and long titles stop at
  // 160 and are elided when painted.
  return {std::clamp(static_cast<int>(std::ceil(w)), kMinWidth, kMaxWidth), kHeight};
}

void LivePlotTabButton::setParams(Params params) {
  // True only when editing goes from off to on, so syncs during an edit leave the typed text and
  // the selection alone.
  const bool began = params.isEditing && !p_.isEditing;
  p_ = std::move(params);
  // Outside editing, the editor follows the title, so the next rename or cancel starts from the
  // current name.
  if (!p_.isEditing && editor_->text() != p_.title) editor_->setText(p_.title);
  if (began) {
    editor_->setText(p_.title);
    editor_->selectAll();
    // The deferred focus call checks both that the button still exists and that editing is still
    // on when it runs.
    QPointer<LivePlotTabButton> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->p_.isEditing) self->editor_->setFocus(Qt::OtherFocusReason);
    });
  }
  // Refreshed because a change of isActive changes the title font weight.
  editor_->setFont(titleFont());
  relayout();
  update();
}

QList<LiveTabIconButton*> LivePlotTabButton::iconButtons() const {
  QList<LiveTabIconButton*> out;
  for (auto* b : {rename_, close_})
    if (b->isVisibleTo(this)) out << b;
  return out;
}

void LivePlotTabButton::relayout() {
  const int target = sizeHint().width();
  if (target != width()) {
    // Stopping first makes a new target restart from the current, possibly mid-animation width
    // instead of queuing behind the old run.
    widthAnimation_->stop();
    widthAnimation_->setStartValue(width());
    widthAnimation_->setEndValue(target);
    widthAnimation_->start();
  }
  editor_->setVisible(p_.isEditing);
  // The editor is inset 4 px on each side and centred vertically with a 1 px shift: (31 - 25) / 2
  // + 1 = 4. It uses the current width, and resizeEvent repeats this on every animation step.
  editor_->setGeometry(4, (kHeight - 25) / 2 + 1, std::max(0, width() - 8), 25);
  // Icons appear only outside editing and while active or hovered; close also needs canClose,
  // which sync sets only when there is more than one tab.
  const bool icons = !p_.isEditing && (p_.isActive || hovered_);
  rename_->setVisible(icons);
  close_->setVisible(icons && p_.canClose);
  // Example at width 121 with close shown: x = 121 - 6 - 20 = 95, so close spans 95..115 and
  // rename 75..95. Without close, rename takes the rightmost slot at width - 26.
  int x = width() - kPadding / 2 - (close_->isVisibleTo(this) ? 20 : 0);
  close_->move(x, (kHeight - 24) / 2 + 1);
  rename_->move(x - 20, (kHeight - 24) / 2 + 1);
  const ThemeColors theme = ThemeColors::current();
  const AccentColor a = theme.accent;
  // Theme colours are read on each relayout, so the editor picks up a theme change the next time
  // the tab lays out.
  const QColor frame = theme.isDark() ? argb(a.lightest) : withAlpha(argb(a.darkest), 0.9);
  editor_->setStyleSheet(QStringLiteral("QLineEdit{color:white;background:%1;border:1px solid %2;border-radius:4px;padding:0 4px;}")
                             .arg(theme.isDark() ? QStringLiteral("#303030") : withAlpha(argb(a.darkest), 0.75).name(QColor::HexArgb),
                                  frame.name(QColor::HexArgb)));
}

void LivePlotTabButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Repeats relayout's placement so the editor and icons track each width step of the animation.
  editor_->setGeometry(4, (kHeight - 25) / 2 + 1, std::max(0, width() - 8), 25);
  const int x = width() - kPadding / 2 - (close_->isVisibleTo(this) ? 20 : 0);
  close_->move(x, (kHeight - 24) / 2 + 1);
  rename_->move(x - 20, (kHeight - 24) / 2 + 1);
}

void LivePlotTabButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const ThemeColors theme = ThemeColors::current();
  // Fills with the selection colour when active and with cardHover when hovered; otherwise the
  // background is left as is.
  if (p_.isActive)
    p.fillRect(rect(), theme.selection);
  else if (hovered_)
    p.fillRect(rect(), theme.cardHover);
  if (p_.isActive)
    p.fillRect(QRect(0, 0, width(), 2), theme.accentBrush);
  else
    p.fillRect(QRect(0, 0, width(), 1), theme.divider);
  // While editing, the editor covers this area, so the title is not drawn.
  if (p_.isEditing) return;
  p.setFont(titleFont());
  p.setPen(theme.text);
  const QFontMetricsF fm(titleFont());
  // Uses the same icon width as sizeHint, so at the 160 px cap the title is elided with an
  // ellipsis just before the icons.
  const int iconsWidth = (p_.isActive || hovered_) ? kIconGap + 20 + (p_.canClose ? 20 : 0) : 0;
  const double w = width() - kPadding - kPadding / 2.0 - iconsWidth;
  p.drawText(QRectF(kPadding, 1, w, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(p_.title.toUpper(), Qt::ElideRight, w));
}

void LivePlotTabButton::enterEvent(QEnterEvent*) {
  hovered_ = true;
  // Hovering changes sizeHint, because the icons appear, so the tab animates wider on enter and
  // narrower on leave.
  relayout();
  update();
}

void LivePlotTabButton::leaveEvent(QEvent*) {
  hovered_ = false;
  relayout();
  update();
}

void LivePlotTabButton::mouseReleaseEvent(QMouseEvent* event) {
  // Selection fires on release, and only with the left button outside editing.
  if (p_.isEditing || event->button() != Qt::LeftButton) return;
  if (p_.onSelect) p_.onSelect();
}

void LivePlotTabButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The first click of a double-click has already reported onSelect on its release, so a
  // double-click selects the tab and then asks to rename it.
  if (p_.isEditing || event->button() != Qt::LeftButton) return;
  if (p_.onStartRename) p_.onStartRename();
}

bool LivePlotTabButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && p_.isEditing) {
      cancelEdit();
      // Consuming Escape keeps it from reaching the editor or any ancestor.
      return true;  // consumed
    }
    // Skipped while a commit or cancel is running, so focus changes caused by their callbacks
    // start no second commit.
    if (event->type() == QEvent::FocusOut && p_.isEditing && !isCommitting_ && !cancelling_) {
      QPointer<LivePlotTabButton> self(this);
      QTimer::singleShot(0, this, [self] {
        // Commits one event-loop turn later, and only if the editor has not got focus back by then
        // and editing is still on.
        if (self && self->p_.isEditing && !self->editor_->hasFocus()) self->commitEdit();
      });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void LivePlotTabButton::commitEdit() {
  // Guards against re-entry: onRename may trigger returnPressed or focus loss again while it runs.
  if (isCommitting_) return;
  isCommitting_ = true;
  QPointer<LivePlotTabButton> self(this);
  // The callback may lead to this button being deleted, for example by a sync that removes it, so
  // the flag is reset only if the QPointer is still set.
  if (p_.onRename) p_.onRename(editor_->text());
  if (self) isCommitting_ = false;
}

void LivePlotTabButton::cancelEdit() {
  cancelling_ = true;
  // The old title is restored before calling out, so the editor shows it even if the callback
  // leaves editing on.
  editor_->setText(p_.title);
  QPointer<LivePlotTabButton> self(this);
  if (p_.onCancelRename) p_.onCancelRename();
  if (self) cancelling_ = false;
}

// --- LivePlotTabStrip --------------------------------------------------------------------------

namespace {
// 34 x 32 to match the strip's fixed 32 px height, with an 18 x 18 plus glyph at (8, 7).
class AddTabButton : public QAbstractButton {
 public:
  explicit AddTabButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("addLiveTab"));
    setToolTip(QStringLiteral("Add tab"));
    setFixedSize(34, 32);
    setCursor(Qt::PointingHandCursor);
    // WA_Hover makes Qt repaint on enter and leave, which paintEvent needs for its underMouse
    // highlight.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const ThemeColors theme = ThemeColors::current();
    if (underMouse()) p.fillRect(rect(), theme.cardHover);
    paintIcon(p, Icon::add, QRectF(8, 7, 18, 18), theme.text);
  }
};
}  // namespace

LivePlotTabStrip::LivePlotTabStrip(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("livePlotTabStrip"));
  setFixedHeight(32);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 3, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Both scroll bars are always off, so the row never shows a bar even when the tabs are wider
  // than the area.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto* inner = new QWidget(scroll);
  inner->setAttribute(Qt::WA_TranslucentBackground);
  row_ = new QHBoxLayout(inner);
  row_->setContentsMargins(0, 1, 0, 0);
  row_->setSpacing(1);
  // The trailing stretch packs the tabs to the left; sync inserts each new button at index i,
  // which is always before the stretch.
  row_->addStretch(1);
  scroll->setWidget(inner);
  outer->addWidget(scroll, 1);
  add_ = new AddTabButton(this);
  connect(add_, &QAbstractButton::clicked, this, [this] {
    if (actions_.add) actions_.add();
  });
  outer->addWidget(add_);
}

void LivePlotTabStrip::sync(const LivePlotTabs& tabs) {
  const auto n = tabs.liveTabs.size();
  while (buttons_.size() > n) delete buttons_.takeLast();
  for (qsizetype i = 0; i < n; ++i) {
    const LivePlotTab& tab = tabs.liveTabs[i];
    const int index = static_cast<int>(i);
    LivePlotTabButton::Params p;
    p.title = tab.title;
    // The active index is clamped to n - 1, so with 3 tabs an index of 5 highlights tab 2. With no
    // tabs the loop does not run.
    p.isActive = index == std::min<int>(tabs.activeLiveTabIndex, static_cast<int>(n) - 1);
    // Editing is matched by tab id, while all callbacks below carry the position index.
    p.isEditing = tabs.editingLiveTabId == tab.id;
    // A lone tab gets no close icon, so the strip never offers to close the last tab.
    p.canClose = n > 1;
    // Callbacks are rebuilt on each sync, so the captured index always matches the tab's current
    // position.
    p.onSelect = [this, index] { if (actions_.select) actions_.select(index); };
    p.onStartRename = [this, index] { if (actions_.startRename) actions_.startRename(index); };
    p.onRename = [this, index](const QString& t) { if (actions_.rename) actions_.rename(index, t); };
    p.onCancelRename = [this, index] { if (actions_.cancelRename) actions_.cancelRename(index); };
    p.onClose = [this, index] { if (actions_.close) actions_.close(index); };
    if (i < buttons_.size()) {
      // Reusing the button keeps its hover state, editor focus and any running width animation.
      buttons_[i]->setParams(std::move(p));
    } else {
      auto* b = new LivePlotTabButton(std::move(p), this);
      row_->insertWidget(static_cast<int>(i), b);
      buttons_ << b;
    }
  }
}

void LivePlotTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor line = ThemeColors::current().divider;
  // Draws 1 px divider lines along the top and bottom edges of the strip.
  p.fillRect(QRect(0, 0, width(), 1), line);
  p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

}  // namespace oskro
