/*
 * Provides the painted pieces of a live dashboard: a host that pins an alert badge to a widget's
 * top-right corner, a row of labelled values, a gear box with a take-up badge, a gauge panel
 * combining bars, dials, the gear and a brake picture, and a collapsed button with a fading live
 * dot. The panels share one pattern. setLook sizes the children for an accent and a scale, and
 * setData pushes one DeviceLiveDataResponseModel plus the active alerts; each child repaints only
 * when its text or state changes. Badge hosts shift their content down and left by the badge
 * offsets so the badge stands out past it. LabelView and GaugeView place children by fixed sizes,
 * so both constructors call setLook once.
 */
#include "features/live_data/presentation/live_value_views.h"

#include <QBoxLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/live_data/presentation/live_data_alert_badge.h"
#include "features/live_data/presentation/performance_gauges.h"

namespace oskro {

namespace {

// Fixed colours for the gauges, the take-up fill and the live dot, independent of the theme.
const QColor kGreen(0x4C, 0xAF, 0x50);
const QColor kOrange(0xFF, 0x98, 0x00);
const QColor kBlue(0x21, 0x96, 0xF3);
const QColor kRed(0xF4, 0x43, 0x36);

// Returns a copy of the font at a rounded pixel size of at least 1 and the given weight. For
// example, 28 × 1.33 = 37.24 becomes 37.
QFont pixelFont(QFont f, double px, int weight) {
  f.setPixelSize(std::max(1, int(std::lround(px))));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// Icons for label items by index. LabelValueItem takes its index modulo 6, so indices wrap around
// instead of running past the table.
const Icon kLabelIcons[] = {Icon::settings, Icon::speed, Icon::speed, Icon::dashboard, Icon::thermostat, Icon::speed};

}  // namespace

// --- AlertBadgeHost ----------------------------------------------------------------------------

AlertBadgeHost::AlertBadgeHost(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
  // The content fills the host except for the top and right margins set in setBadgeGeometry.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
  setBadgeGeometry(16, 6, 4);
}

void AlertBadgeHost::setBadgeGeometry(double size, double up, double right) {
  size_ = size;
  up_ = up;
  right_ = right;
  // Margins are rounded up, so an offset of 4.5 gives a 5-pixel margin; the content moves down and
  // left by them.
  layout()->setContentsMargins(0, int(std::ceil(up)), int(std::ceil(right)), 0);
  if (badge_) badge_->setBadgeSize(size);
  placeBadge();
}

bool AlertBadgeHost::badgeShown() const { return badge_ && !badge_->isHidden(); }

// A null alert hides the badge but keeps it for reuse. The badge is created only on the first
// alert and stays hidden until it is labelled and placed.
void AlertBadgeHost::setAlert(const LiveDataActiveAlert* alert) {
  if (!alert) {
    if (badge_ && !badge_->isHidden()) badge_->hide();
    return;
  }
  if (!badge_) {
    badge_ = new LiveDataAlertBadge(size_, std::nullopt, this);
    badge_->hide();
  }
  badge_->setLabel(alertBadgeText(*alert));
  placeBadge();
  if (badge_->isHidden()) {
    badge_->show();
    // Raised so that it paints above the content, which was added to the layout first.
    badge_->raise();
  }
}

void AlertBadgeHost::resizeEvent(QResizeEvent*) { placeBadge(); }

void AlertBadgeHost::placeBadge() {
  if (!badge_) return;
  // Pins the badge to the top-right corner, clamped to x 0 when the host is narrower than the
  // badge.
  badge_->move(std::max(0, width() - badge_->width()), 0);
}

// --- LabelValueItem ----------------------------------------------------------------------------

LabelValueItem::LabelValueItem(QString title, int iconIndex, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), icon_(iconIndex) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LabelValueItem::setValueText(const QString& text) {
  if (text == value_) return;
  value_ = text;
  update();
}

// The width comes from itemWidth, and the height is the larger of two sums of the title line, the
// gap and the value line. For example, scale 1 gives 130 × ceil(max(43.6, 43.8)) = 130 × 44.
void LabelValueItem::setLook(double scale, const QColor& accent) {
  scale_ = scale;
  accent_ = accent;
  const double w = LabelView::itemWidth(scale);
  const double h = 14 * scale + 6 * scale + std::max(14 * scale * 1.4, 12.0) + 4;
  setFixedSize(int(std::ceil(w)), int(std::ceil(std::max(h, 14 * scale * 1.3 + 6 * scale + 14 * scale * 1.4))));
  update();
}

void LabelValueItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  const double s = scale_;
  const double iconSize = 14 * s;
  // The first line is 1.3 times the icon size, with a 12-pixel floor, and the icon is centred in
  // it.
  const double lineHeight = std::max(iconSize, 12.0) * 1.3;
  paintIcon(p, kLabelIcons[icon_ % 6], QRectF(0, (lineHeight - iconSize) / 2, iconSize, iconSize), accent_);
  // The title shrinks to fit the rest of the line, down to 9 pixels.
  const double titleLeft = iconSize + 5 * s;
  const double room = width() - titleLeft;
  // The title starts at 13 × scale, and at least 9, then drops in half-pixel steps until it fits.
  // setPixelSize truncates, so 12.5 sets 12; a title that still does not fit at 9 is elided.
  double px = std::max(9.0, 13 * s);
  QFont titleFont = pixelFont(font(), px, QFont::Normal);
  while (px > 9 && QFontMetricsF(titleFont).horizontalAdvance(title_) > room) {
    px -= 0.5;
    titleFont.setPixelSize(int(px));
  }
  p.setFont(titleFont);
  p.setPen(colors.secondaryText);
  p.drawText(QRectF(titleLeft, 0, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(titleFont).elidedText(title_, Qt::ElideRight, room));
  const QFont valueFont = pixelFont(font(), 14 * s, QFont::DemiBold);
  p.setFont(valueFont);
  p.setPen(accent_);
  // The value sits 6 × scale below the title line and is elided to the full width.
  const double top = lineHeight + 6 * s;
  p.drawText(QRectF(0, top, width(), height() - top), Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(valueFont).elidedText(value_, Qt::ElideRight, width()));
}

// --- LabelView -------------------------------------------------------------------------------

double LabelView::itemWidth(double scale) { return std::clamp(130 * scale, 92.0, 130.0); }

// One item is built per entry that liveLabelItems returns for an empty model, so the items, their
// order and their channels are fixed here. setData needs every later call to return at least as
// many entries.
LabelView::LabelView(QWidget* parent) : QWidget(parent) {
  setObjectName("labelView");
  const DeviceLiveDataResponseModel empty;
  int i = 0;
  for (const LiveLabelItem& item : liveLabelItems(empty)) {
    auto* value = new LabelValueItem(item.title, i++, nullptr);
    auto* host = new AlertBadgeHost(value, this);
    items_.push_back(value);
    hosts_.push_back(host);
    channels_.push_back(item.channel);
  }
  // Applies the theme accent at scale 1 in wide mode. The items have no width yet, so the full
  // sizing runs.
  setLook(ThemeColors::current().accentBrush, 1.0, false);
}

QString LabelView::valueText(int index) const { return items_[std::size_t(index)]->valueText(); }
QString LabelView::titleText(int index) const { return items_[std::size_t(index)]->title(); }

// Values are matched to items by position, and alerts by the channel recorded at construction.
void LabelView::setData(const DeviceLiveDataResponseModel& data, const ActiveAlertsByChannel& alerts) {
  const std::vector<LiveLabelItem> texts = liveLabelItems(data);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i]->setValueText(texts[i].value);
    hosts_[i]->setAlert(findAlert(alerts, channels_[i]));
  }
}

void LabelView::setLook(const QColor& accent, double scale, bool compact) {
  const bool changed = accent != accent_ || scale != scale_ || compact != compact_;
  accent_ = accent;
  scale_ = scale;
  compact_ = compact;
  // Also resizes when nothing changed but the first item still has width 0, which marks items that
  // were never sized.
  if (!changed && !items_.empty() && items_.front()->width() > 0) return;
  // Badges scale with the view but stay between 12 and 16 pixels; for example, scale 0.5 gives 12.
  const double badge = std::clamp(16 * scale, 12.0, 16.0);
  for (std::size_t i = 0; i < items_.size(); ++i) {
    items_[i]->setLook(scale, accent);
    hosts_[i]->setBadgeGeometry(badge, 6 * scale, 4 * scale);
    // Each host is fixed to its layout hint, which is the item size plus the badge margins.
    // arrange then treats every host as the size of the first.
    hosts_[i]->setFixedSize(hosts_[i]->layout()->sizeHint());
  }
  updateGeometry();
  arrange();
  update();
}

// Wide mode is one row of host height. Compact mode wraps items with 10 × scale between columns
// and 8 × scale between rows. For example, 140-pixel hosts in 450 pixels at scale 1 fit (450 + 10)
// / 150 = 3 per row, so six hosts need 2 rows.
int LabelView::heightForWidth(int width) const {
  if (hosts_.empty()) return 0;
  const QSize item = hosts_.front()->size();
  if (!compact_) return item.height();
  const double gap = 10 * scale_;
  const int perRow = std::max(1, int((width + gap) / (item.width() + gap)));
  const int rows = (int(hosts_.size()) + perRow - 1) / perRow;
  return int(std::ceil(rows * item.height() + (rows - 1) * 8 * scale_));
}

QSize LabelView::sizeHint() const {
  if (hosts_.empty()) return {};
  const QSize item = hosts_.front()->size();
  // Compact mode asks for three items per row and measures the height as if the gaps took 20 ×
  // scale. Wide mode asks for each item plus 12 pixels.
  if (compact_) return {item.width() * 3, heightForWidth(item.width() * 3 + int(20 * scale_))};
  return {int(hosts_.size()) * (item.width() + 12), item.height()};
}

void LabelView::resizeEvent(QResizeEvent*) { arrange(); }

// Compact rows are centred, the last one by its own item count. For example, 7 items at 3 per row
// leave one item centred alone on the third row.
void LabelView::arrange() {
  if (hosts_.empty()) return;
  const QSize item = hosts_.front()->size();
  const int n = int(hosts_.size());
  if (compact_) {
    const double gap = 10 * scale_;
    const int perRow = std::max(1, int((width() + gap) / (item.width() + gap)));
    for (int i = 0; i < n; ++i) {
      const int row = i / perRow;
      const int inRow = std::min(perRow, n - row * perRow);
      const double rowWidth = inRow * item.width() + (inRow - 1) * gap;
      const double left = (width() - rowWidth) / 2;
      hosts_[std::size_t(i)]->move(int(left + (i % perRow) * (item.width() + gap)),
                                   int(row * (item.height() + 8 * scale_)));
    }
    return;
  }
  // Spread evenly: equal space around each item.
  const double space = std::max(0.0, double(width() - n * item.width()) / n);
  for (int i = 0; i < n; ++i)
    hosts_[std::size_t(i)]->move(int(space / 2 + i * (item.width() + space)), (height() - item.height()) / 2);
}

void LabelView::paintEvent(QPaintEvent*) {
  // Wide mode draws a grey divider, 30 × scale tall, midway between neighbouring hosts. Compact
  // mode, or a single item, draws none.
  if (compact_ || hosts_.size() < 2) return;
  QPainter p(this);
  p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  const double h = 30 * scale_;
  for (std::size_t i = 0; i + 1 < hosts_.size(); ++i) {
    const double x = (hosts_[i]->geometry().right() + hosts_[i + 1]->geometry().left()) / 2.0;
    p.drawLine(QPointF(x, height() / 2.0 - h / 2), QPointF(x, height() / 2.0 + h / 2));
  }
}

// --- GearDisplay -------------------------------------------------------------------------------

GearDisplay::GearDisplay(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

void GearDisplay::setGear(const QString& text) {
  if (text == gear_) return;
  gear_ = text;
  update();
}

// Compares presence, text and fill, so an identical badge causes no repaint.
void GearDisplay::setTakeup(std::optional<TakeupBadge> badge) {
  const bool same = badge.has_value() == takeup_.has_value() &&
                    (!badge || (badge->text == takeup_->text && badge->fill == takeup_->fill));
  if (same) return;
  takeup_ = std::move(badge);
  update();
}

// The widget is fixed at the scaled hint. For example, scale 0.75 gives ceil(70.5) × 57 = 71 × 57.
void GearDisplay::setLook(const QColor& accent, double scale) {
  if (accent == accent_ && scale == scale_) return;
  accent_ = accent;
  scale_ = scale;
  setFixedSize(sizeHint());
  update();
}

QSize GearDisplay::sizeHint() const {
  // The box and room for the take-up badge standing out 8 pixels up and right.
  return {int(std::ceil((64 + 30) * scale_)), int(std::ceil((64 + 12) * scale_))};
}

void GearDisplay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawing uses unscaled units. The 64-pixel box at (4, 12) leaves 12 pixels above it and 26 to
  // its right for the badge.
  p.scale(scale_, scale_);
  const QRectF box(4, 12, 64, 64);
  QColor fill = accent_;
  fill.setAlphaF(0.15);
  p.setBrush(fill);
  p.setPen(QPen(accent_, 1.5));
  p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
  p.setPen(ThemeColors::current().text);
  p.setFont(pixelFont(font(), 28 * 1.33, QFont::Bold));
  p.drawText(box, Qt::AlignCenter, gear_);
  if (!takeup_) return;
  QColor badgeFill;
  switch (takeup_->fill) {
    case TakeupFill::white: badgeFill = Qt::white; break;
    case TakeupFill::green: badgeFill = kGreen; break;
    case TakeupFill::blue: badgeFill = kBlue; break;
    case TakeupFill::darkGrey: badgeFill = QColor(0x42, 0x42, 0x42); break;
  }
  const QFont f = pixelFont(font(), 10 * 1.33, QFont::Bold);
  const double textWidth = QFontMetricsF(f).horizontalAdvance(takeup_->text);
  const double h = std::max(22.0, QFontMetricsF(f).height() + 4);
  const double w = std::max(22.0, textWidth + 10);
  // The badge's right edge stands 8 past the box and its top 8 above it. The badge is at least 22
  // × 22 and widens with its text.
  const QRectF pill(box.right() + 8 - w, box.top() - 8, w, h);
  QColor shadow = badgeFill;
  shadow.setAlphaF(0.3);
  p.setPen(QPen(shadow, 3));
  p.setBrush(Qt::NoBrush);
  // A translucent ring in the badge colour, 1 pixel outside the badge, acts as a soft shadow under
  // the filled badge with its white edge.
  p.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), 11, 11);
  p.setBrush(badgeFill);
  p.setPen(QPen(Qt::white, 1.2));
  p.drawRoundedRect(pill, 11, 11);
  p.setFont(f);
  // Black text on the white fill, white text on every other fill.
  p.setPen(takeup_->fill == TakeupFill::white ? Qt::black : Qt::white);
  p.drawText(pill, Qt::AlignCenter, takeup_->text);
}

// --- GaugeView ---------------------------------------------------------------------------------

GaugeView::GaugeView(Scales scales, QWidget* parent) : QWidget(parent), scales_(scales) {
  setObjectName("gaugeView");
  const QColor accent = ThemeColors::current().accentBrush;
  auto row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  // Creates a bar, remembers it by title for setData and setLook, and wraps it in a host keyed by
  // its channel name.
  auto addBar = [&](QBoxLayout* column, QWidget* owner, const QString& title, double max, const QColor& color,
                    const QString& unit, const QString& channel, std::optional<QLinearGradient> gradient = {}) {
    ProgressBarGauge::Options o;
    o.title = title;
    o.max = max;
    o.color = color;
    o.unit = unit;
    o.gradient = gradient;
    auto* bar = new ProgressBarGauge(o, nullptr);
    bars_.emplace_back(title, bar);
    // Every bar stands in a host, so that all bars of a column have the same width; those
    // without a channel never show a badge.
    auto* host = new AlertBadgeHost(bar, owner);
    hosts_.emplace_back(channel, host);
    column->addWidget(host);
  };
  left_ = new QWidget(this);
  leftLayout_ = new QVBoxLayout(left_);
  leftLayout_->setContentsMargins(0, 0, 0, 0);
  addBar(leftLayout_, left_, "Clutch A", scales_.clutchPressureMax, accent, "Kpi", "Clutch pressure A");
  addBar(leftLayout_, left_, "Clutch B", scales_.clutchPressureMax, accent, "Kpi", "Clutch pressure B");
  // An empty channel string marks a bar that takes no alerts.
  addBar(leftLayout_, left_, "Clutch", 100, kOrange, "%", {});

  auto* middle = new QWidget(this);
  middleLayout_ = new QHBoxLayout(middle);
  middleLayout_->setContentsMargins(0, 0, 0, 0);
  auto gauge = [&](const QString& title, const QString& unit, const QColor& color, double max, bool all, int minor,
                   std::optional<double> red, const QString& channel) {
    CircularGauge::Options o;
    o.title = title;
    o.unit = unit;
    o.color = color;
    o.max = max;
    o.showAllLabels = all;
    o.minorTicks = minor;
    o.redZoneFrom = red;
    auto* g = new CircularGauge(o, nullptr);
    auto* host = new AlertBadgeHost(g, middle);
    hosts_.emplace_back(channel, host);
    return std::make_pair(g, host);
  };
  // setData and hostFor compare these channel strings exactly with the alert keys.
  auto [speed, speedHost] = gauge("Speed", "km/h", kGreen, scales_.speedMax, false, 0, std::nullopt, "Vechicle speed");
  speed_ = speed;
  middleLayout_->addWidget(speedHost, 0, Qt::AlignVCenter);
  // These spacings become items 1 and 3 of middleLayout_, and the one in sideLayout_ becomes item
  // 2. setLook resizes them by those indices, so the order of additions here matters.
  middleLayout_->addSpacing(40);
  auto* side = new QWidget(middle);
  sideLayout_ = new QVBoxLayout(side);
  sideLayout_->setContentsMargins(0, 0, 0, 0);
  gear_ = new GearDisplay(nullptr);
  auto* gearHost = new AlertBadgeHost(gear_, side);
  hosts_.emplace_back("Current gear", gearHost);
  sideLayout_->addStretch(1);
  sideLayout_->addWidget(gearHost, 0, Qt::AlignRight);
  sideLayout_->addSpacing(10);
  // The brake picture's press callback does nothing; setData drives its pressed state.
  brake_ = new PedalImageButton("assets/images/icons/clutch.png", 60, "Brake", QColor(0x71, 0x71, 0x71), [] {}, side);
  sideLayout_->addWidget(brake_, 0, Qt::AlignRight);
  middleLayout_->addWidget(side, 0, Qt::AlignBottom);
  middleLayout_->addSpacing(40);
  auto [rpm, rpmHost] = gauge("RPM", "rpm", kOrange, scales_.rpmMax, true, 1, scales_.rpmRedZoneFrom, "Engine RPM");
  rpm_ = rpm;
  middleLayout_->addWidget(rpmHost, 0, Qt::AlignVCenter);

  right_ = new QWidget(this);
  rightLayout_ = new QVBoxLayout(right_);
  rightLayout_->setContentsMargins(0, 0, 0, 0);
  // The temperature gradient runs blue, green, orange and red in equal thirds.
  QLinearGradient heat;
  heat.setColorAt(0, kBlue);
  heat.setColorAt(1.0 / 3, kGreen);
  heat.setColorAt(2.0 / 3, kOrange);
  heat.setColorAt(1, kRed);
  addBar(rightLayout_, right_, "Torque", scales_.torqueMax, kOrange, "Nm", "Engine torque");
  addBar(rightLayout_, right_, "Temperature", scales_.temperatureMax, kGreen, "°C", "Transmission temperature", heat);
  addBar(rightLayout_, right_, "Acceleration Pedal", 100, kGreen, "%", {});

  // Stretches on both sides of and between the three columns spread them evenly.
  row->addStretch(1);
  row->addWidget(left_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(middle, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(right_, 0, Qt::AlignVCenter);
  row->addStretch(1);
  setLook(accent, 1.0);
}

// Linear lookup by title that returns null for an unknown title. setLook and setData use the
// result directly, so the titles they pass must match those given to addBar.
ProgressBarGauge* GaugeView::bar(const QString& title) const {
  for (const auto& [t, b] : bars_)
    if (t == title) return b;
  return nullptr;
}

// Returns the first host registered for the channel name, or null.
AlertBadgeHost* GaugeView::hostFor(const QString& channel) const {
  for (const auto& [c, h] : hosts_)
    if (c == channel) return h;
  return nullptr;
}

// An accent change recolours the two clutch pressure bars and the gear. A scale change resizes
// everything, and the method returns early when the scale is unchanged.
void GaugeView::setLook(const QColor& accent, double scale) {
  if (accent != accent_) {
    accent_ = accent;
    bar("Clutch A")->setColor(accent);
    bar("Clutch B")->setColor(accent);
    gear_->setLook(accent, scale_ > 0 ? scale_ : scale);
  }
  if (scale == scale_) return;
  scale_ = scale;
  // Bar columns stay between 180 and 240 pixels and dials between 86 and 120. For example, scale
  // 0.8 gives 192 and 96.
  const int column = int(std::clamp(240 * scale, 180.0, 240.0));
  left_->setFixedWidth(column);
  right_->setFixedWidth(column);
  leftLayout_->setSpacing(int(8 * scale));
  rightLayout_->setSpacing(int(10 * scale));
  const double dial = std::clamp(120 * scale, 86.0, 120.0);
  speed_->setGaugeSize(dial);
  rpm_->setGaugeSize(dial);
  speed_->setFixedSize(speed_->sizeHint());
  rpm_->setFixedSize(rpm_->sizeHint());
  gear_->setLook(accent_, scale);
  brake_->setPictureSize(60 * scale);
  brake_->setFixedSize(brake_->sizeHint());
  middleLayout_->itemAt(1)->spacerItem()->changeSize(int(40 * scale), 0);
  middleLayout_->itemAt(3)->spacerItem()->changeSize(int(40 * scale), 0);
  sideLayout_->itemAt(2)->spacerItem()->changeSize(0, int(10 * scale));
  const double badge = std::clamp(16 * scale, 12.0, 16.0);
  for (const auto& [channel, host] : hosts_) {
    host->setBadgeGeometry(badge, 5 * scale, 5 * scale);
    // Bars take the column's width; the dials and the gear keep their own size.
    if (qobject_cast<ProgressBarGauge*>(host->content()))
      host->setFixedHeight(host->layout()->sizeHint().height());
    else
      host->setFixedSize(host->layout()->sizeHint().expandedTo(host->content()->minimumSizeHint()));
  }
  // Invalidating makes the layouts pick up the new fixed sizes and spacings.
  for (auto* layout : {leftLayout_, rightLayout_, middleLayout_, sideLayout_}) layout->invalidate();
}

void GaugeView::setRpmRange(double max, std::optional<double> redZoneFrom) { rpm_->setMax(max, redZoneFrom); }

void GaugeView::setData(const DeviceLiveDataResponseModel& d, const ActiveAlertsByChannel& alerts, bool showTakeup) {
  bar("Clutch A")->setValue(d.clutchA);
  bar("Clutch B")->setValue(d.clutchB);
  // Clutch-by-wire and pedal values pass through percentOf10Bit for the 0–100 bars; the other bars
  // take the model values directly.
  bar("Clutch")->setValue(percentOf10Bit(d.clutchByWire));
  bar("Torque")->setValue(d.torque);
  bar("Temperature")->setValue(d.temp);
  bar("Acceleration Pedal")->setValue(percentOf10Bit(d.pedal));
  speed_->setValue(d.speed);
  rpm_->setValue(d.rpm);
  gear_->setGear(gearText(d.gear, d.mode));
  // The take-up badge is cleared whenever showTakeup is false.
  gear_->setTakeup(showTakeup ? std::optional<TakeupBadge>(takeupBadge(d.takeup)) : std::nullopt);
  brake_->setPressed(d.brake);
  // Hosts with an empty channel never receive an alert.
  for (const auto& [channel, host] : hosts_)
    if (!channel.isEmpty()) host->setAlert(findAlert(alerts, channel));
}

// --- CollapsedLiveDataButton -----------------------------------------------------------------

CollapsedLiveDataButton::CollapsedLiveDataButton(QColor accent, int count, bool live, std::function<void()> onPressed,
                                                 QWidget* parent)
    : QAbstractButton(parent), accent_(accent), count_(count), live_(live), dot_(live ? 1 : 0),
      fade_(new QVariantAnimation(this)) {
  setObjectName("collapsed-custom-floating");
  setCursor(Qt::PointingHandCursor);
  // The live dot fades in or out over 180 ms. dot_ holds its current opacity and starts at 1 or 0,
  // so no fade runs at construction.
  fade_->setDuration(180);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    dot_ = v.toDouble();
    update();
  });
  connect(this, &QAbstractButton::clicked, this, [onPressed] {
    if (onPressed) onPressed();
  });
}

// Counts show as 0 to 99; for example, 150 shows as 99 and -3 as 0.
QString CollapsedLiveDataButton::countText() const { return QString::number(std::clamp(count_, 0, 99)); }

void CollapsedLiveDataButton::setCount(int count) {
  if (count == count_) return;
  count_ = count;
  update();
}

void CollapsedLiveDataButton::setAccent(const QColor& accent) {
  if (accent == accent_) return;
  accent_ = accent;
  update();
}

void CollapsedLiveDataButton::setLive(bool live) {
  if (live == live_) return;
  live_ = live;
  // The fade restarts from the current opacity, so a toggle in mid-fade reverses without a jump.
  fade_->stop();
  fade_->setStartValue(dot_);
  fade_->setEndValue(live ? 1.0 : 0.0);
  fade_->start();
}

void CollapsedLiveDataButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFont f = pixelFont(font(), 15, QFont::Bold);
  const double textWidth = QFontMetricsF(f).horizontalAdvance(countText());
  // The icon and the count are centred together: 20 pixels of icon, a 4-pixel gap, then the text.
  const double total = 20 + 4 + textWidth;
  const double left = (width() - total) / 2;
  paintIcon(p, Icon::dashboard, QRectF(left, height() / 2.0 - 10, 20, 20), accent_);
  p.setFont(f);
  p.setPen(accent_);
  p.drawText(QRectF(left + 24, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, countText());
  // A dot that has fully faded out is not drawn.
  if (dot_ <= 0) return;
  p.setOpacity(dot_);
  const QRectF dot(width() - 10 - 10, 10, 10, 10);
  QColor glow = kGreen;
  // Three rings, widest and faintest first with alpha 0.65/4.5 up to 0.65/2.5, form a glow around
  // the dot.
  for (int i = 3; i >= 1; --i) {
    glow.setAlphaF(0.65 / (i + 1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(dot.adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5));
  }
  p.setBrush(kGreen);
  p.drawEllipse(dot);
}

}  // namespace oskro
