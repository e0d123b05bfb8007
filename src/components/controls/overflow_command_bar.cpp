/*
 * Lays out a row of widgets by hand, without a QLayout, and moves commands that do not fit into a
 * popup menu. The add methods append to items_ and rerun arrange(), which resizeEvent() also
 * calls. arrange() decides what is shown, rebuilds overflowed_, places each widget and shows the
 * "more" button only when something overflowed. showMenu() reads overflowed_ at click time, so the
 * menu matches the last arrangement. Pinned widgets and spacings are never dropped, so a bar
 * narrower than them still shows them.
 */
#include "components/controls/overflow_command_bar.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"

namespace oskro {

namespace {
// Horizontal padding at both ends, gap after each widget, and padding above and below, all in
// pixels.
constexpr int kMargin = 8;
constexpr int kSpacing = 4;
constexpr int kVertical = 6;
}  // namespace

OverflowCommandBar::OverflowCommandBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The more button is a child like the items but lives outside items_, so arrange() places it
  // separately at the right edge.
  more_ = new QToolButton(this);
  more_->setObjectName(QStringLiteral("commandBarOverflow"));
  more_->setAutoRaise(true);
  more_->setText(QStringLiteral("···"));
  more_->setToolTip(QStringLiteral("More"));
  more_->setCursor(Qt::PointingHandCursor);
  more_->hide();
  connect(more_, &QToolButton::clicked, this, &OverflowCommandBar::showMenu);
}

void OverflowCommandBar::addPinned(QWidget* widget) {
  widget->setParent(this);
  items_.push_back({widget, true, 0});
  arrange();
}

void OverflowCommandBar::addCommand(QToolButton* button) {
  button->setParent(this);
  items_.push_back({button, false, 0});
  arrange();
}

// A spacing is stored as a pinned item with no widget, so arrange() never drops it and always
// advances x by its width.
void OverflowCommandBar::addSpacing(int width) { items_.push_back({nullptr, true, width}); }

void OverflowCommandBar::addSeparator(QWidget* line) {
  line->setParent(this);
  items_.push_back({line, false, 0, true});
  arrange();
}

QStringList OverflowCommandBar::overflowedTexts() const {
  QStringList texts;
  for (QToolButton* button : overflowed_) texts << button->text();
  return texts;
}

QSize OverflowCommandBar::sizeHint() const {
  int width = 2 * kMargin;
  int height = more_->sizeHint().height();
  for (const Item& item : items_) {
    // Each widget counts its hint plus the trailing gap, as arrange() does; two 30-pixel buttons
    // and a 10-pixel spacing give 16 + 34 + 34 + 10 = 94.
    width += item.widget ? item.widget->sizeHint().width() + kSpacing : item.spacing;
    if (item.widget) height = std::max(height, item.widget->sizeHint().height());
  }
  return {width, height + 2 * kVertical};
}

// Zero width lets the bar shrink freely; arrange() handles the shortfall by overflowing commands.
QSize OverflowCommandBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void OverflowCommandBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void OverflowCommandBar::arrange() {
  const int available = width() - 2 * kMargin;
  const auto widthOf = [](const Item& item) { return item.widget ? item.widget->sizeHint().width() + kSpacing : item.spacing; };
  int total = 0;
  for (const Item& item : items_) total += widthOf(item);
  // Drop commands from the end until the rest and the "more" button fit.
  std::vector<bool> shown(items_.size(), true);
  overflowed_.clear();
  // Example: width 300 gives 284 available; items totalling 320 plus a 28-pixel more button make
  // 348, and non-pinned items are dropped from the end until the total is at most 284 or none are
  // left to drop.
  if (total > available) {
    total += more_->sizeHint().width();
    for (size_t i = items_.size(); i-- > 0 && total > available;) {
      if (items_[i].pinned) continue;
      shown[i] = false;
      total -= widthOf(items_[i]);
    }
    // Separators are dropped like commands but not listed, so overflowed_ holds only command
    // buttons, in bar order.
    for (size_t i = 0; i < items_.size(); ++i)
      if (!shown[i] && !items_[i].separator) overflowed_.push_back(static_cast<QToolButton*>(items_[i].widget));
  }
  // A divider with no command shown after it divides nothing.
  bool commandAfter = false;
  // Walking backwards, commandAfter tells whether any shown widget, pinned or not, lies between
  // this separator and the next one.
  for (size_t i = items_.size(); i-- > 0;) {
    if (items_[i].separator) {
      if (!commandAfter) shown[i] = false;
      commandAfter = false;
    } else if (items_[i].widget && shown[i]) {
      commandAfter = true;
    }
  }
  const int height = this->height() - 2 * kVertical;
  int x = kMargin;
  for (size_t i = 0; i < items_.size(); ++i) {
    const Item& item = items_[i];
    if (!item.widget) {
      x += item.spacing;
      continue;
    }
    item.widget->setVisible(shown[i]);
    if (!shown[i]) continue;
    const QSize hint = item.widget->sizeHint().expandedTo(item.widget->minimumSize());
    const int h = std::min(height, hint.height());
    // Widgets are capped at the inner height and centred vertically: a 44-pixel bar leaves 32, so
    // a 24-pixel widget sits at y = 6 + 4 = 10.
    item.widget->setGeometry(x, kVertical + (height - h) / 2, hint.width(), h);
    x += hint.width() + kSpacing;
  }
  more_->setVisible(!overflowed_.empty());
  if (!overflowed_.empty()) {
    const QSize hint = more_->sizeHint();
    more_->setGeometry(width() - kMargin - hint.width(), kVertical + (height - hint.height()) / 2, hint.width(), hint.height());
  }
}

void OverflowCommandBar::showMenu() {
  // The menu deletes itself once closed, so each click builds a fresh one from the current
  // overflow.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("commandBarOverflowMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QToolButton* button : overflowed_) {
    // The two-space chevron suffix some command texts carry is removed before the text goes into
    // the menu.
    QAction* action = menu->addAction(button->icon(), button->text().remove(QStringLiteral("  ⌄")));
    action->setEnabled(button->isEnabled());
    // The QPointer makes an entry do nothing if its button was destroyed while the menu was open.
    QPointer<QToolButton> target(button);
    connect(action, &QAction::triggered, this, [target] {
      if (target) target->click();
    });
  }
  menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
}

}  // namespace oskro
