/*
 * The custom slots panel's widgets. CustomSlotCard paints one channel's name and latest value in a
 * rounded box below a 10-pixel strip that holds its alert badge and remove button. CustomView lays
 * the cards and a trailing add button out in centred rows sized by customGridMetrics, and forwards
 * taps, removals and adds to its Actions by slot index. setSlots rebuilds the cards, setValues
 * feeds them, and setLook or a resize reruns arrange, which hides items past the grid's capacity
 * and records the dividers that paintEvent draws.
 */
#include "features/live_data/presentation/custom_slots_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/controls/multi_select_flyout.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/live_data/presentation/live_data_alert_badge.h"

namespace oskro {

namespace {
const QColor kRed(0xE5, 0x39, 0x35);
}

// --- card --------------------------------------------------------------------------------------

CustomSlotCard::CustomSlotCard(QString name, std::function<void()> onTap, std::function<void()> onRemove,
                               QWidget* parent)
    : QWidget(parent), name_(std::move(name)), onTap_(std::move(onTap)), remove_(new QToolButton(this)) {
  setObjectName("customSlotCard");
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  remove_->setObjectName("removeSlotButton");
  remove_->setIcon(themedIcon(Icon::close, kRed));
  remove_->setIconSize(QSize(8, 8));
  remove_->setFixedSize(20, 20);
  remove_->setAutoRaise(true);
  remove_->setStyleSheet(QStringLiteral("QToolButton { background: rgba(229,57,53,31); border-radius: 10px; }"));
  // onRemove is captured by value and may be empty.
  connect(remove_, &QToolButton::clicked, this, [onRemove] {
    if (onRemove) onRemove();
  });
}

// N/A stands for no value, which setValues passes when the packet lacks the channel.
QString CustomSlotCard::valueText() const { return value_ ? QString::number(*value_) : QStringLiteral("N/A"); }

void CustomSlotCard::setValue(std::optional<int> value) {
  // An unchanged value skips the repaint.
  if (value == value_) return;
  value_ = value;
  update();
}

void CustomSlotCard::setAlert(std::optional<QString> alertText) {
  // The badge is made on the first alert; afterwards it is only hidden and shown, never deleted
  // here.
  if (!alertText) {
    if (badge_ && !badge_->isHidden()) badge_->hide();
    return;
  }
  if (!badge_) {
    badge_ = new LiveDataAlertBadge(badgeSize_, std::nullopt, this);
    badge_->hide();
  }
  badge_->setLabel(alertText);
  // The badge sits top left, inside the strip above the box.
  badge_->move(2, 2);
  if (badge_->isHidden()) {
    badge_->show();
    badge_->raise();
  }
}

void CustomSlotCard::setLook(double width, double height, double badgeSize, bool hoverOnlyRemove, const QColor& accent) {
  // The extra 10 is the strip above the painted box; the remove button sits at its top-right
  // corner.
  setFixedSize(int(std::round(width)), int(std::round(height + 10)));
  badgeSize_ = badgeSize;
  if (badge_) badge_->setBadgeSize(badgeSize);
  hoverOnlyRemove_ = hoverOnlyRemove;
  accent_ = accent;
  remove_->move(this->width() - remove_->width(), 0);
  updateRemove();
  update();
}

void CustomSlotCard::updateRemove() {
  // CustomView passes hoverOnlyRemove as not compact, so in compact form the button always shows
  // and otherwise only while hovered.
  const bool show = !hoverOnlyRemove_ || hovered_;
  remove_->setVisible(show);
  if (show) remove_->raise();
}

void CustomSlotCard::enterEvent(QEnterEvent*) {
  hovered_ = true;
  updateRemove();
  update();
}

void CustomSlotCard::leaveEvent(QEvent*) {
  hovered_ = false;
  updateRemove();
  update();
}

// The card takes the press, so that the release comes back to it as a tap.
void CustomSlotCard::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CustomSlotCard::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left release inside the card counts as a tap; moving off before releasing cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void CustomSlotCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const ThemeColors colors = ThemeColors::current();
  // The box starts below the 10-pixel strip, and the half-pixel inset keeps the 1-pixel border on
  // whole pixels.
  const QRectF box = QRectF(0, 10, width(), height() - 10).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = accent_;
  fill.setAlphaF(hovered_ ? 0.16 : 0.08);
  p.setBrush(fill);
  QColor border = accent_;
  border.setAlphaF(0.45);
  p.setPen(QPen(border, 1));
  p.drawRoundedRect(box, 8, 8);
  const double h = box.height();
  QFont nameFont = font();
  // Fonts follow the box height. A card height of 47 makes the widget 57 high and the box 46,
  // which gives an 11-pixel name and a 16-pixel value; neither goes below 9 and 11.
  nameFont.setPixelSize(std::max(9, int(h * 0.26)));
  p.setFont(nameFont);
  p.setPen(colors.secondaryText);
  const QRectF nameBox(box.left() + 6, box.top() + 2, box.width() - 12, h * 0.45);
  // Long names are cut with an ellipsis to the box width.
  p.drawText(nameBox, Qt::AlignCenter, QFontMetricsF(nameFont).elidedText(name_, Qt::ElideRight, nameBox.width()));
  QFont valueFont = font();
  valueFont.setPixelSize(std::max(11, int(h * 0.36)));
  valueFont.setBold(true);
  p.setFont(valueFont);
  p.setPen(accent_);
  p.drawText(QRectF(box.left() + 4, box.top() + h * 0.42, box.width() - 8, h * 0.55), Qt::AlignCenter, valueText());
}

// --- view --------------------------------------------------------------------------------------

CustomView::CustomView(bool docked, Actions actions, QWidget* parent)
    : QWidget(parent), docked_(docked), actions_(std::move(actions)), add_(new QToolButton(this)) {
  setObjectName(docked ? "customViewDocked" : "customViewFloating");
  add_->setObjectName("addSlotButton");
  add_->setToolTip(QStringLiteral("Add"));
  add_->setAutoRaise(true);
  connect(add_, &QToolButton::clicked, this, [this] {
    if (actions_.onAdd) actions_.onAdd();
  });
  accent_ = ThemeColors::current().accentBrush;
  // The view starts with the theme accent at full scale, not compact.
  setLook(accent_, 1.0, false);
}

void CustomView::setSlots(const QStringList& slotNames) {
  // With the same names and one card per name, there is nothing to rebuild.
  if (slotNames == slots_ && int(cards_.size()) == slotNames.size()) return;
  slots_ = slotNames;
  for (CustomSlotCard* c : cards_) c->deleteLater();
  cards_.clear();
  for (int i = 0; i < slotNames.size(); ++i) {
    // Each card captures its index, so its callbacks report the slot's position in slotNames.
    auto* card = new CustomSlotCard(
        slotNames[i],
        [this, i] {
          if (actions_.onEdit) actions_.onEdit(i);
        },
        [this, i] {
          if (actions_.onRemove) actions_.onRemove(i);
        },
        this);
    cards_.push_back(card);
  }
  const CustomGridMetrics m = metrics(std::max(width(), 1));
  // New cards get the current metrics, with the remove button shown on hover only outside compact
  // form.
  for (CustomSlotCard* c : cards_) c->setLook(m.cardWidth, m.cardHeight, m.badgeSize, !compact_, accent_);
  updateGeometry();
  arrange();
}

void CustomView::setValues(const std::map<QString, int>& values, const ActiveAlertsByChannel& alerts) {
  for (CustomSlotCard* card : cards_) {
    const auto it = values.find(card->name());
    card->setValue(it != values.end() ? std::optional<int>(it->second) : std::nullopt);
    // Alerts match the card's name in any letter case.
    const LiveDataActiveAlert* alert = findAlert(alerts, card->name());
    card->setAlert(alert ? std::optional<QString>(alertBadgeText(*alert)) : std::nullopt);
  }
}

void CustomView::setLook(const QColor& accent, double scale, bool compact) {
  accent_ = accent;
  scale_ = scale;
  compact_ = compact;
  const CustomGridMetrics m = metrics(std::max(width(), 1));
  for (CustomSlotCard* c : cards_) c->setLook(m.cardWidth, m.cardHeight, m.badgeSize, !compact_, accent_);
  add_->setIcon(themedIcon(Icon::add, accent));
  add_->setIconSize(QSize(int(20 * scale), int(20 * scale)));
  // The add button takes a card's full size, strip included, so it fills one grid cell.
  add_->setFixedSize(int(std::round(m.cardWidth)), int(std::round(m.cardHeight + 10)));
  updateGeometry();
  arrange();
  update();
}

CustomGridMetrics CustomView::metrics(int width) const {
  std::optional<double> height;
  // Only a floating view with a height limits rows by that height; a docked view always allows 2.
  if (!docked_ && this->height() > 0) height = this->height();
  // There is one more item than cards: the add button.
  return customGridMetrics(width, height, scale_, docked_, int(cards_.size()) + 1);
}

int CustomView::heightForWidth(int width) const {
  const CustomGridMetrics m = customGridMetrics(width, std::nullopt, scale_, docked_, int(cards_.size()) + 1);
  // Without a height bound, width 600, scale 1 and 5 cards make 6 items in 4 columns and 2 rows,
  // so the height is 2 × 57 + 10 = 124.
  const int rows = (m.shown + m.columns - 1) / m.columns;
  return int(std::ceil(rows * (m.cardHeight + 10) + std::max(0, rows - 1) * m.gap));
}

QSize CustomView::sizeHint() const {
  const CustomGridMetrics m = customGridMetrics(600, std::nullopt, scale_, docked_, int(cards_.size()) + 1);
  // The hint is measured at a width of 600, with one gap of spare height.
  return {600, heightForWidth(600) + int(m.gap)};
}

void CustomView::resizeEvent(QResizeEvent*) { arrange(); }

void CustomView::arrange() {
  const CustomGridMetrics m = metrics(std::max(width(), 1));
  std::vector<QWidget*> items(cards_.begin(), cards_.end());
  // The add button comes last, so it is the first item hidden when the grid is full.
  items.push_back(add_);
  shown_ = m.shown;
  dividers_.clear();
  const double itemH = m.cardHeight + 10;
  for (int i = 0; i < int(items.size()); ++i) {
    QWidget* item = items[std::size_t(i)];
    if (i >= m.shown) {
      item->hide();
      continue;
    }
    const int row = i / m.columns;
    // The last row may be partial and is centred on its own count. With 6 items in 4 columns at
    // width 600, row 1 is 2 × 120 + 10 = 250 wide and starts at 175.
    const int inRow = std::min(m.columns, m.shown - row * m.columns);
    const double rowWidth = inRow * m.cardWidth + (inRow - 1) * m.gap;
    const double left = (width() - rowWidth) / 2;
    const double x = left + (i % m.columns) * (m.cardWidth + m.gap);
    const double y = row * (itemH + m.gap);
    item->move(int(std::round(x)), int(std::round(y)));
    item->show();
    // A divider stands in the middle of each gap between neighbours in a row, centred on the box
    // below the strip, and is 15 × scale long.
    if (i % m.columns != 0) {
      const double cx = x - m.gap / 2;
      const double cy = y + 10 + m.cardHeight / 2;
      dividers_.emplace_back(cx, cy - 7.5 * scale_, cx, cy + 7.5 * scale_);
    }
  }
  update();
}

void CustomView::paintEvent(QPaintEvent*) {
  if (dividers_.empty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor glow = accent_;
  glow.setAlphaF(0.25);
  for (const QLineF& line : dividers_) {
    // A wide translucent stroke under a 1-pixel one gives the glow.
    p.setPen(QPen(glow, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(line);
    p.setPen(QPen(accent_, 1));
    p.drawLine(line);
  }
}

// --- picker ------------------------------------------------------------------------------------

LiveChannelPickerDialog::LiveChannelPickerDialog(const QStringList& slotNames, const DeviceLiveDataChannels& channels,
                                                 const QStringList& current, QWidget* parent)
    : ContentDialog(QStringLiteral("Select channel"), parent), candidates_(pickerCandidates(channels, slotNames, current)) {
  setObjectName("liveChannelPicker");
  setMaximumContentSize(368, 756);
  // The initial choice is the first current channel, else the first candidate; with neither, Apply
  // returns none.
  if (!current.isEmpty())
    choice_ = current.front();
  else if (!candidates_.isEmpty())
    choice_ = candidates_.front();
  QVariantList items;
  for (const QString& c : candidates_) items << c;
  QVariantList selected;
  if (choice_) selected << *choice_;
  flyout_ = new MultiSelectFlyout(
      items, selected, [](const QVariant& v) { return v.toString(); },
      [this](const QVariantList& chosen) {
        // Only the first chosen item counts.
        if (chosen.isEmpty())
          choice_.reset();
        else
          choice_ = chosen.front().toString();
      },
      QStringLiteral("Not selected"), QStringLiteral("Filter..."), nullptr, false, this);
  flyout_->setFixedWidth(260);
  body()->addWidget(flyout_, 0, Qt::AlignHCenter);
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Apply"), true, [this] {
    // result_ is set only on Apply.
    result_ = choice_;
    accept();
  });
}

void LiveChannelPickerDialog::choose(const QString& name) {
  // The flyout's selection and the choice move together.
  flyout_->setSelected({name});
  choice_ = name;
}

QCoro::Task<std::optional<QString>> showLiveChannelPickerDialog(QWidget* context, QStringList slotNames,
                                                                DeviceLiveDataChannels channels, QStringList current) {
  // The dialog is parented to the context's window, and has no parent without a context.
  QPointer<LiveChannelPickerDialog> dialog =
      new LiveChannelPickerDialog(slotNames, channels, current, context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  std::optional<QString> result;
  QDialog* plain = dialog.data();
  // The result is read when the dialog finishes, before it is deleted.
  QObject::connect(dialog, &QDialog::finished, dialog, [&result, d = dialog.data()] { result = d->result(); });
  // result lives in the coroutine frame, which stays alive until co_return, so the reference
  // captured above stays valid through the wait.
  co_await untilDialogEnded(plain);
  co_return result;
}

}  // namespace oskro
