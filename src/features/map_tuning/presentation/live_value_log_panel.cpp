/*
 * Draws a strip with a header row (status icon, header text, Log/3D switches, clear button) and,
 * when expanded, a scrolled list of logged lookups. setParams is the only way in: it stores
 * Params, updates the icon colour, header text, button visibility and checked states, refreshes
 * the list, animates the height between kClosedHeight and kOpenHeight and lays the children out
 * again. The buttons only call the callbacks in Params; their checked states stay as the next
 * setParams sets them. Children are placed by hand in resizeEvent, and EntryList reads the entries
 * through its panel pointer.
 */
#include "features/map_tuning/presentation/live_value_log_panel.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVariantAnimation>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"

namespace oskro {

namespace {
// Height of the header row; the scroll area starts just below it.
constexpr int kHeaderHeight = 26;
// Width of the time column; each entry's text starts 8 px plus this from the left.
constexpr int kTimeWidth = 76;
const QColor kLiveGreen(0x22, 0xC5, 0x5E);

// Creates a checkable, flat 22 px high switch. Its checked state is overwritten on every
// setParams.
QToolButton* switchButton(const QString& name, const QString& text, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setCheckable(true);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(22);
  return button;
}
}  // namespace

// The recorded lookups, one painted row of 22 px each, or the text for an empty log.
class LiveValueLogPanel::EntryList : public QWidget {
 public:
  explicit EntryList(LiveValueLogPanel* panel) : QWidget(panel), panel_(panel) { setObjectName(QStringLiteral("liveLogList")); }
  // Sizes the list to one 22 px row per entry, with at least one row so the empty text has room.
  // For example, 5 entries give 110 px and 0 entries give 22 px. The scroll area scrolls once this
  // height exceeds its viewport.
  void refresh() {
    const auto& entries = panel_->params_.entries;
    setFixedHeight(std::max<int>(kRowHeight, int(entries.size()) * kRowHeight));
    update();
  }

 protected:
  // Paints only the rows the dirty rectangle touches. For example, a rect from y 30 to y 70 gives
  // rows 30/22 = 1 through 70/22 = 3, clamped to the last entry.
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    const ThemeColors c = ThemeColors::current();
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const auto& entries = panel_->params_.entries;
    if (entries.empty()) {
      p.setPen(c.secondaryText);
      p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, panel_->emptyListText());
      return;
    }
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min<int>(int(entries.size()) - 1, event->rect().bottom() / kRowHeight);
    for (int i = first; i <= last; ++i) {
      const QRect row(0, i * kRowHeight, width(), kRowHeight);
      p.setPen(c.secondaryText);
      // Clips the time text to a kTimeWidth box starting at x 8, so a long time string cannot run
      // into the message column.
      p.drawText(row.adjusted(8, 0, 0, 0).intersected(QRect(8, row.top(), kTimeWidth, kRowHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                 tuner_page::logTime(entries[size_t(i)].time));
      p.setPen(c.text);
      p.drawText(row.adjusted(8 + kTimeWidth, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, tuner_page::liveLogLine(entries[size_t(i)]));
    }
  }

 private:
  LiveValueLogPanel* panel_;
};

// The height animation is created first because setParams, called at the end, may use it through
// animateTo.
LiveValueLogPanel::LiveValueLogPanel(QWidget* parent) : QWidget(parent), heightAnimation_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("liveValueLogPanel"));
  setFixedHeight(kClosedHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const ThemeColors c = ThemeColors::current();

  statusIcon_ = new QLabel(this);
  statusIcon_->setObjectName(QStringLiteral("liveStatusIcon"));
  statusIcon_->setFixedSize(16, 16);
  header_ = new QLabel(this);
  header_->setObjectName(QStringLiteral("liveLogHeader"));
  QFont font = header_->font();
  font.setPixelSize(12);
  header_->setFont(font);
  header_->setMinimumWidth(40);
  // An ignored horizontal policy keeps a long header from asking for width; resizeEvent sets its
  // geometry and elides the text to fit.
  header_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  log_ = switchButton(QStringLiteral("liveLogSwitch"), QStringLiteral("Log"), this);
  surface_ = switchButton(QStringLiteral("surfaceSwitch"), QStringLiteral("3D"), this);
  clear_ = new QToolButton(this);
  clear_->setObjectName(QStringLiteral("liveLogClear"));
  clear_->setAutoRaise(true);
  clear_->setIcon(themedIcon(Icon::trash, c.text));
  clear_->setToolTip(QStringLiteral("Clear"));
  clear_->setFixedSize(22, 22);
  // The Log click ignores the button's own toggled state; the owner decides whether the list opens
  // and says so in the next setParams.
  connect(log_, &QToolButton::clicked, this, [this] {
    if (params_.onToggleLog) params_.onToggleLog();
  });
  // The 3D switch passes its new checked state to on3DChanged.
  connect(surface_, &QToolButton::clicked, this, [this](bool on) {
    if (params_.on3DChanged) params_.on3DChanged(on);
  });
  connect(clear_, &QToolButton::clicked, this, [this] {
    if (params_.onClear) params_.onClear();
  });

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("liveLogScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea, #liveLogList { background: transparent; }"));
  list_ = new EntryList(this);
  scroll_->setWidget(list_);

  heightAnimation_->setDuration(160);
  heightAnimation_->setEasingCurve(QEasingCurve::OutCubic);
  // Every animation step sets the fixed height, so the parent layout follows the strip while it
  // opens or closes.
  connect(heightAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedHeight(v.toInt()); });
  // Starts from default Params: collapsed, no entries and no live value. The target already equals
  // kClosedHeight, so nothing animates and Log, 3D and Clear are hidden.
  setParams({});
}

QString LiveValueLogPanel::headerText() const { return tuner_page::liveLogHeader(params_.entries); }

// Returns an empty string when entries exist, so the list paints the message only for an empty
// log.
QString LiveValueLogPanel::emptyListText() const {
  if (!params_.entries.empty()) return QString();
  return params_.hasLiveValue ? QStringLiteral("Waiting for first sample...") : QStringLiteral("No live samples yet.");
}

void LiveValueLogPanel::setParams(Params params) {
  params_ = std::move(params);
  const ThemeColors c = ThemeColors::current();
  statusIcon_->setPixmap(iconPixmap(Icon::myLocation, params_.hasLiveValue ? kLiveGreen : c.secondaryText, 16, devicePixelRatioF()));
  // Elides to the header's current width, at least 10 px. The direct resizeEvent call below elides
  // again after the buttons have moved.
  header_->setText(fontMetrics().elidedText(headerText(), Qt::ElideRight, std::max(10, header_->width())));
  header_->setToolTip(headerText());
  // The Log switch appears once there is a live value or something recorded.
  log_->setVisible(params_.hasLiveValue || !params_.entries.empty());
  log_->setChecked(params_.expanded);
  surface_->setVisible(params_.can3D);
  surface_->setChecked(params_.show3D);
  clear_->setVisible(params_.expanded);
  // Clear is enabled only while an onClear callback is present.
  clear_->setEnabled(bool(params_.onClear));
  scroll_->setVisible(params_.expanded);
  list_->refresh();
  animateTo(params_.expanded ? kOpenHeight : kClosedHeight);
  // Calls resizeEvent directly because button visibility may have changed without any resize;
  // resizeEvent ignores its argument, so null is accepted.
  resizeEvent(nullptr);
}

// Repeated setParams with the same expanded state do not restart the animation. A reversal starts
// from the current height, so closing halfway through opening continues smoothly.
void LiveValueLogPanel::animateTo(int target) {
  if (target == targetHeight_) return;
  targetHeight_ = target;
  heightAnimation_->stop();
  heightAnimation_->setStartValue(height());
  heightAnimation_->setEndValue(target);
  heightAnimation_->start();
}

// Places the visible buttons right to left (clear, 3D, Log), each at least 22 px wide, with 4 px
// between them. The header fills from x 32 to 4 px before the leftmost button. For example, at
// width 400 with only Log visible and 30 px wide, Log sits at 364 and the header is 324 wide. The
// scroll area takes the rest: 126 − 26 − 2 − 4 = 94 px when open, and a clamped 0 when closed.
void LiveValueLogPanel::resizeEvent(QResizeEvent*) {
  // The header row: icon, text, then the switches and the clear button at the right.
  const int y = 2;
  int right = width() - 6;
  for (QWidget* w : {static_cast<QWidget*>(clear_), static_cast<QWidget*>(surface_), static_cast<QWidget*>(log_)}) {
    if (w->isHidden()) continue;
    const int wWidth = std::max(w->sizeHint().width(), 22);
    right -= wWidth;
    w->setGeometry(right, y + (kHeaderHeight - w->height()) / 2, wWidth, w->height());
    right -= 4;
  }
  statusIcon_->move(10, y + (kHeaderHeight - 16) / 2);
  header_->setGeometry(32, y, std::max(10, right - 36), kHeaderHeight);
  header_->setText(header_->fontMetrics().elidedText(headerText(), Qt::ElideRight, header_->width()));
  scroll_->setGeometry(4, y + kHeaderHeight + 1, width() - 8, std::max(0, height() - kHeaderHeight - y - 4));
}

void LiveValueLogPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors c = ThemeColors::current();
  p.setPen(QPen(c.faintStroke, 1));
  p.setBrush(c.card);
  // Insets the rectangle by half a pixel so the 1 px border falls on whole pixels.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  // The divider shows only while expanded and taller than the header. At the closed height of 30
  // it is exactly kHeaderHeight + 4, so no divider is drawn.
  if (params_.expanded && height() > kHeaderHeight + 4) {
    // The divider between the header and the list.
    p.setPen(QPen(c.divider, 1));
    p.drawLine(QPointF(6, kHeaderHeight + 2.5), QPointF(width() - 6, kHeaderHeight + 2.5));
  }
}

}  // namespace oskro
