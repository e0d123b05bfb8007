/*
 * Implements a drop-down chooser: a button shows the joined labels of the choice, and clicking it
 * opens a popup frame holding a filter line edit and a list view backed by FlyoutListModel and
 * painted by FlyoutDelegate. The widget keeps the selection as a list of item values. Every change
 * goes through rebuild, which refreshes the button text, pushes the selected indices into the
 * model and animates the list towards the first chosen item. Clicks on rows reach activateRow,
 * which clears or toggles and then calls the change callback; filter edits re-filter the model and
 * rebuild.
 */
#include "components/controls/multi_select_flyout.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {

namespace {

// Rows other than separators are 40 pixels high; bringChoiceIntoView's offsets assume this height.
constexpr int kEntryHeight = 40;
constexpr int kSeparatorHeight = 9;
// Used as the delegate's row width, the list's minimum width and the popup width.
constexpr int kFlyoutWidth = 360;

// The button: the current choice, cut with an ellipsis, and a chevron at its right end.
class FlyoutButton : public QAbstractButton {
 public:
  // The colour function may be empty, in which case only theme colours are used.
  FlyoutButton(MultiSelectFlyout* owner, std::function<std::optional<QColor>(MultiSelectFlyout::PointerStates)> color)
      : QAbstractButton(owner), color_(std::move(color)) {
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // Text width plus 48 for padding and chevron, capped at 320: text 100 pixels wide gives 148.
    return {std::min(fontMetrics().horizontalAdvance(text()) + 48, 320), 32};
  }
  QSize minimumSizeHint() const override { return {80, 32}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors c = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool hovered = underMouse();
    const bool pressed = isDown();
    QColor fill = pressed ? c.controlPressed : hovered ? c.controlHover : c.control;
    if (color_)
      if (auto chosen = color_({hovered, pressed})) fill = *chosen;
    p.setPen(QPen(c.controlBorder, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // Leaves 10 pixels on the left and 30 on the right, where the chevron sits from width-24 to
    // width-12.
    const QRect textBox = rect().adjusted(10, 0, -30, 0);
    p.setPen(isEnabled() ? c.text : c.disabledText);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textBox.width()));
    paintIcon(p, Icon::chevronDown, QRectF(width() - 24, height() / 2.0 - 6, 12, 12),
              isEnabled() ? c.secondaryText : c.disabledText);
  }

 private:
  std::function<std::optional<QColor>(MultiSelectFlyout::PointerStates)> color_;
};

// Entries of 40 pixels, a thin separator, bold and highlighted when selected, with a check
// box in multiple mode.
class FlyoutDelegate : public QStyledItemDelegate {
 public:
  FlyoutDelegate(bool multiple, QObject* parent) : QStyledItemDelegate(parent), multiple_(multiple) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    const auto kind = static_cast<FlyoutListModel::Kind>(index.data(FlyoutListModel::KindRole).toInt());
    // Every row reports the flyout width; only the height depends on the kind.
    return {kFlyoutWidth, kind == FlyoutListModel::Kind::separator ? kSeparatorHeight : kEntryHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ThemeColors c = ThemeColors::current();
    const auto kind = static_cast<FlyoutListModel::Kind>(index.data(FlyoutListModel::KindRole).toInt());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    if (kind == FlyoutListModel::Kind::separator) {
      p->setPen(QPen(c.divider, 1));
      p->drawLine(r.left() + 8, r.center().y(), r.right() - 8, r.center().y());
      p->restore();
      return;
    }
    const bool selected = index.data(FlyoutListModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRectF pill = QRectF(r).adjusted(4, 2, -4, -2);
    // The "No matches" row never shows a hover pill, since it cannot be chosen.
    if (selected || (hovered && kind != FlyoutListModel::Kind::noMatches)) {
      p->setPen(Qt::NoPen);
      // Selected rows get a faint translucent overlay; rows that are only hovered get the theme
      // selection colour.
      p->setBrush(selected ? (c.isDark() ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 18)) : c.selection);
      p->drawRoundedRect(pill, 4, 4);
    }
    if (selected && !multiple_) {
      // The selection mark of a single choice.
      p->setBrush(c.accentBrush);
      p->drawRoundedRect(QRectF(pill.left(), pill.center().y() - 8, 3, 16), 1.5, 1.5);
    }
    int x = r.left() + 14;
    if (multiple_ && kind != FlyoutListModel::Kind::noMatches) {
      QStyleOptionViewItem box(option);
      box.rect = QRect(x, r.center().y() - 9, 18, 18);
      box.state = QStyle::State_Enabled | (selected ? QStyle::State_On : QStyle::State_Off);
      if (hovered) box.state |= QStyle::State_MouseOver;
      box.palette = QApplication::palette();
      // The check box is drawn through the application style into an 18-pixel square, and the text
      // then moves 28 pixels right.
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, nullptr);
      x += 28;
    }
    QFont font = option.font;
    font.setBold(selected);
    p->setFont(font);
    p->setPen(kind == FlyoutListModel::Kind::noMatches ? c.secondaryText : c.text);
    // The text stops 10 pixels short of the right edge and is elided to fit.
    const QRect textBox(x, r.top(), r.right() - 10 - x, r.height());
    p->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textBox.width()));
    p->restore();
  }

 private:
  bool multiple_;
};

}  // namespace

FlyoutListModel::FlyoutListModel(QString placeholder, bool multiple, QObject* parent)
    : QAbstractListModel(parent), placeholder_(std::move(placeholder)), multiple_(multiple) {}

// Replaces all items: it builds lower-case copies for filtering, clears every selection flag and
// lets every item pass, so setSelection must follow.
void FlyoutListModel::setLabels(QStringList labels) {
  beginResetModel();
  labels_ = std::move(labels);
  lowered_.clear();
  lowered_.reserve(labels_.size());
  for (const QString& label : labels_) lowered_ << label.toLower();
  selected_.assign(static_cast<std::size_t>(labels_.size()), 0);
  filtered_.clear();
  // filtered_ is built in item order and stays ascending, which the binary search in rowOfItem
  // relies on.
  for (int i = 0; i < labels_.size(); ++i) filtered_.push_back(i);
  endResetModel();
}

void FlyoutListModel::setFilter(const QString& filter) {
  // A filter of "  Ab " becomes "ab" and keeps "Table"; an empty filter keeps every item.
  const QString needle = filter.trimmed().toLower();
  beginResetModel();
  filtered_.clear();
  for (int i = 0; i < lowered_.size(); ++i)
    if (needle.isEmpty() || lowered_[i].contains(needle)) filtered_.push_back(i);
  endResetModel();
}

void FlyoutListModel::setSelection(const std::vector<int>& selectedIndices, bool nothingSelected) {
  // Indices outside the item range are ignored rather than written.
  std::fill(selected_.begin(), selected_.end(), 0);
  for (int i : selectedIndices)
    if (i >= 0 && i < static_cast<int>(selected_.size())) selected_[static_cast<std::size_t>(i)] = 1;
  nothingSelected_ = nothingSelected;
  if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

int FlyoutListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // Row 0 is the clear entry and row 1 is the separator, followed by the items; with no matches,
  // row 1 is "No matches" instead. Three matches give 5 rows.
  return filtered_.empty() ? 2 : 2 + static_cast<int>(filtered_.size());
}

FlyoutListModel::Kind FlyoutListModel::kindAt(int row) const {
  if (row == 0) return Kind::clear;
  if (filtered_.empty()) return Kind::noMatches;
  if (row == 1) return Kind::separator;
  return Kind::item;
}

int FlyoutListModel::itemIndexAt(int row) const {
  if (kindAt(row) != Kind::item) return -1;
  // With filtered {1,5,7}, row 4 is position 2, which is item 7.
  const int position = row - 2;
  return position >= 0 && position < static_cast<int>(filtered_.size()) ? filtered_[static_cast<std::size_t>(position)]
                                                                         : -1;
}

int FlyoutListModel::rowOfItem(int itemIndex) const {
  // Binary search over the ascending filtered_: item 5 in {1,5,7} is at offset 1, so row 3; a
  // filtered-out item gives -1.
  const auto it = std::lower_bound(filtered_.begin(), filtered_.end(), itemIndex);
  if (it == filtered_.end() || *it != itemIndex) return -1;
  return 2 + static_cast<int>(it - filtered_.begin());
}

QVariant FlyoutListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row();
  const Kind kind = kindAt(row);
  switch (role) {
    case Qt::DisplayRole:
      if (kind == Kind::clear) return placeholder_;
      if (kind == Kind::noMatches) return QStringLiteral("No matches");
      // value() yields an empty string if the index is -1.
      if (kind == Kind::item) return labels_.value(itemIndexAt(row));
      return {};
    case KindRole:
      return static_cast<int>(kind);
    case ItemIndexRole:
      return itemIndexAt(row);
    case SelectedRole:
      // The clear entry counts as selected exactly when the choice is empty.
      if (kind == Kind::clear) return nothingSelected_;
      if (kind == Kind::item) return selected_[static_cast<std::size_t>(itemIndexAt(row))] != 0;
      return false;
    case Qt::CheckStateRole:
      if (!multiple_ || (kind != Kind::clear && kind != Kind::item)) return {};
      // Check states exist only in multiple mode and only for the clear and item rows, following
      // SelectedRole.
      return data(index, SelectedRole).toBool() ? Qt::Checked : Qt::Unchecked;
    default:
      return {};
  }
}

Qt::ItemFlags FlyoutListModel::flags(const QModelIndex& index) const {
  const Kind kind = kindAt(index.row());
  // Separators and "No matches" are enabled but not selectable.
  if (kind == Kind::separator || kind == Kind::noMatches) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// given_ is declared before selected_, so it copies `selected` before selected_ moves from it;
// flyout_ is likewise made before the filter and list it parents.
MultiSelectFlyout::MultiSelectFlyout(QVariantList items, QVariantList selected, ItemLabel itemLabel, Changed onChanged,
                                     QString placeholder, QString filterHint, ButtonColor buttonColor, bool multiple,
                                     QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      given_(selected),
      selected_(std::move(selected)),
      itemLabel_(std::move(itemLabel)),
      onChanged_(std::move(onChanged)),
      placeholder_(std::move(placeholder)),
      buttonColor_(std::move(buttonColor)),
      multiple_(multiple),
      flyout_(new QFrame(this, Qt::Popup | Qt::FramelessWindowHint)),
      filter_(new QLineEdit(flyout_)),
      list_(new QListView(flyout_)),
      model_(new FlyoutListModel(placeholder_, multiple_, this)),
      scroll_(new QVariantAnimation(this)) {
  setObjectName("multiSelectFlyout");
  std::function<std::optional<QColor>(PointerStates)> color;
  if (buttonColor_)
    color = [this](PointerStates states) { return buttonColor_(this, selected_, states); };
  button_ = new FlyoutButton(this, std::move(color));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(button_);
  connect(button_, &QAbstractButton::clicked, this, &MultiSelectFlyout::open);

  flyout_->setObjectName("flyoutPanel");
  flyout_->setAttribute(Qt::WA_StyledBackground, true);
  // Watching the popup's Hide event makes flyoutClosed fire however the popup goes away, including
  // a click outside it.
  flyout_->installEventFilter(this);
  auto* column = new QVBoxLayout(flyout_);
  column->setContentsMargins(6, 8, 6, 6);
  column->setSpacing(6);
  filter_->setObjectName("flyoutFilter");
  filter_->setPlaceholderText(filterHint);
  const ThemeColors c = ThemeColors::current();
  filter_->addAction(themedIcon(Icon::search, c.secondaryText), QLineEdit::LeadingPosition);
  auto* clear = filter_->addAction(themedIcon(Icon::close, c.secondaryText), QLineEdit::TrailingPosition);
  clear->setObjectName("flyoutFilterClear");
  clear->setToolTip(QStringLiteral("Clear"));
  // The clear action is shown only while the filter has text.
  clear->setVisible(false);
  connect(clear, &QAction::triggered, filter_, &QLineEdit::clear);
  column->addWidget(filter_);
  auto* divider = new QFrame(flyout_);
  divider->setProperty("role", "divider");
  divider->setFixedHeight(1);
  column->addWidget(divider);
  list_->setObjectName("flyoutList");
  list_->setModel(model_);
  list_->setItemDelegate(new FlyoutDelegate(multiple_, list_));
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Highlighting comes from SelectedRole, not from the view's own selection.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  // Mouse tracking gives the delegate the MouseOver state it needs for hover pills.
  list_->setMouseTracking(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setMinimumWidth(kFlyoutWidth - 12);
  column->addWidget(list_, 1);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { activateRow(index.row()); });
  connect(filter_, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
    clear->setVisible(!text.isEmpty());
    model_->setFilter(text);
    // Rebuilding after filtering points the scroll at the choice within the new rows.
    rebuild();
  });

  scroll_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(scroll_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { list_->verticalScrollBar()->setValue(v.toInt()); });

  QStringList labels;
  labels.reserve(items_.size());
  // Labels are computed once, here, from the item-label function.
  for (const QVariant& item : items_) labels << itemLabel_(item);
  model_->setLabels(labels);
  rebuild();
}

MultiSelectFlyout::~MultiSelectFlyout() = default;

void MultiSelectFlyout::setSelected(const QVariantList& selected) {
  // Compares with the last list handed in, not with the current choice. With given [A] and a local
  // toggle to [A,B], passing [A] again is ignored; passing [A,B] differs from [A], so it is taken.
  if (selected == given_) return;
  given_ = selected;
  selected_ = selected;
  rebuild();
}

QString MultiSelectFlyout::buttonText() const {
  // An empty choice shows the placeholder; otherwise the labels are joined, such as "Red, Blue".
  if (selected_.isEmpty()) return placeholder_;
  QStringList labels;
  for (const QVariant& item : selected_) labels << itemLabel_(item);
  return labels.join(QStringLiteral(", "));
}

int MultiSelectFlyout::maximumFlyoutHeight() const {
  if (maxHeight_) return *maxHeight_;
  const QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
  // A height set explicitly wins; otherwise 60 % of the available screen height, so 1000 gives
  // 600, or 480 with no screen at all.
  return screen ? static_cast<int>(screen->availableGeometry().height() * 0.6) : 480;
}

int MultiSelectFlyout::scrollOffsetFor(int position, int flyoutHeight) {
  // Position 10 in a 600-pixel flyout: 10*40 = 400, minus ((600-60)/2 - 20) = 250, gives 150.
  return position * kEntryHeight - ((flyoutHeight - 60) / 2 - 20);
}

std::vector<int> MultiSelectFlyout::selectedIndices() const {
  std::vector<int> indices;
  for (const QVariant& item : selected_) {
    // Values that match no item are dropped; indexOf takes the first equal item.
    const qsizetype i = items_.indexOf(item);
    if (i >= 0) indices.push_back(static_cast<int>(i));
  }
  return indices;
}

void MultiSelectFlyout::open() {
  const int maxHeight = maximumFlyoutHeight();
  const int width = std::clamp(kFlyoutWidth, 240, 360);
  int contentHeight = 0;
  // Sums the row heights: three matches give 40 + 9 + 3*40 = 169, plus 4 is 173.
  for (int row = 0; row < model_->rowCount(); ++row)
    contentHeight += model_->kindAt(row) == FlyoutListModel::Kind::separator ? kSeparatorHeight : kEntryHeight;
  // Capped at the greatest height minus 60, leaving room for the filter and margins: a 600-pixel
  // maximum allows a 540-pixel list.
  const int listHeight = std::min(contentHeight + 4, maxHeight - 60);
  list_->setFixedHeight(listHeight);
  flyout_->setFixedWidth(width);
  flyout_->adjustSize();
  flyout_->resize(width, std::min(flyout_->sizeHint().height(), maxHeight));
  // The flyout first goes 2 pixels below the button's bottom-left corner.
  QPoint at = button_->mapToGlobal(QPoint(0, button_->height() + 2));
  if (const QScreen* screen = button_->screen()) {
    const QRect area = screen->availableGeometry();
    if (at.y() + flyout_->height() > area.bottom())
      at.setY(std::max(area.top(), button_->mapToGlobal(QPoint(0, 0)).y() - flyout_->height() - 2));
    // Keeps the right edge on screen; the inner max keeps the clamp range valid when the flyout is
    // wider than the area.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - flyout_->width())));
  }
  flyout_->move(at);
  flyout_->show();
  // Focus goes to the filter so typing filters straight away.
  filter_->setFocus();
  // Rebuilding after show lets the scroll be measured against the list at its new fixed height.
  rebuild();
  emit flyoutOpened();
}

// Hiding raises the Hide event that emits flyoutClosed.
void MultiSelectFlyout::close() { flyout_->hide(); }

bool MultiSelectFlyout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == flyout_ && event->type() == QEvent::Hide) emit flyoutClosed();
  return QWidget::eventFilter(watched, event);
}

bool MultiSelectFlyout::isOpen() const { return flyout_->isVisible(); }

void MultiSelectFlyout::activateRow(int row) {
  switch (model_->kindAt(row)) {
    case FlyoutListModel::Kind::clear:
      clearSelection();
      break;
    case FlyoutListModel::Kind::item:
      toggle(items_.value(model_->itemIndexAt(row)));
      break;
    // Separator and "No matches" rows do nothing.
    default:
      break;
  }
}

void MultiSelectFlyout::toggle(const QVariant& item) {
  if (multiple_) {
    // Multiple mode toggles membership of the first equal value: toggling A in [A,B] leaves [B].
    const qsizetype at = selected_.indexOf(item);
    if (at >= 0)
      selected_.removeAt(at);
    else
      selected_.append(item);
  } else {
    // Single mode replaces the choice and closes the popup.
    selected_.clear();
    selected_.append(item);
    close();
  }
  rebuild();
  // The callback gets the new list after rebuild; given_ is not updated, so setSelected still
  // compares against the caller's last list.
  if (onChanged_) onChanged_(selected_);
}

void MultiSelectFlyout::clearSelection() {
  selected_.clear();
  // In multiple mode the popup stays open after clearing.
  if (!multiple_) close();
  rebuild();
  if (onChanged_) onChanged_(selected_);
}

void MultiSelectFlyout::rebuild() {
  button_->setText(buttonText());
  // The tooltip is set only when there is a choice, since the button text may be elided.
  button_->setToolTip(selected_.isEmpty() ? QString() : buttonText());
  // The size hint depends on the text, so the layout must be told it changed.
  button_->updateGeometry();
  model_->setSelection(selectedIndices(), selected_.isEmpty());
  bringChoiceIntoView();
}

void MultiSelectFlyout::bringChoiceIntoView() {
  // Scrolls to the first chosen item; nothing happens if there is no choice, the value is not an
  // item, or the filter hides it.
  if (selected_.isEmpty()) return;
  const qsizetype first = items_.indexOf(selected_.first());
  if (first < 0) return;
  const int row = model_->rowOfItem(static_cast<int>(first));
  if (row < 0) return;
  const int position = row - 2;
  // Laying out the items first makes the scrollbar range match the current rows before clamping.
  list_->doItemsLayout();
  QScrollBar* bar = list_->verticalScrollBar();
  // Uses the greatest flyout height, not the list's actual height, then clamps to the scrollbar
  // range.
  const int target = std::clamp(scrollOffsetFor(position, maximumFlyoutHeight()), bar->minimum(), bar->maximum());
  lastScrollTarget_ = target;
  // A running scroll is stopped and the new one starts from the bar's current value.
  scroll_->stop();
  {
    // Setting the values of a stopped animation reports its end value at once.
    const QSignalBlocker quiet(scroll_);
    // 300 ms, scaled by the timing helper.
    scroll_->setDuration(timing::scaledMs(timing::Millis(300)));
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
  }
  scroll_->start();
}

}  // namespace oskro
