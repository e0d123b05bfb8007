/*
 * Supplies the pieces the settings tabs are built from: a scrolling column that takes items, a row
 * pairing a capitalised title and optional description with a control at the right, two labels
 * tagged only with a role property, and an accent button that paints itself. Rows and labels carry
 * a "role" dynamic property and set no colours themselves. SettingsColorBlock keeps its hover
 * state from enter and leave events, and paintEvent draws whatever shownColor and checkColor give
 * for the current pressed, hovered and selected state.
 */
#include "features/settings/presentation/settings_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"

namespace oskro {

SettingsTabContent::SettingsTabContent(const QList<QWidget*>& children, QWidget* parent)
    : QScrollArea(parent), body_(new QWidget), column_(new QVBoxLayout(body_)) {
  setObjectName("settingsTabContent");
  // The body follows the viewport's width, so items fill it and no horizontal scrolling is needed.
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_->setContentsMargins(20, 8, 20, 0);
  column_->setSpacing(6);
  // The column always ends with these two entries, which addItem relies on.
  column_->addSpacing(40);
  column_->addStretch(1);
  for (QWidget* child : children) addItem(child);
  setWidget(body_);
}

void SettingsTabContent::addItem(QWidget* child) {
  // Before the trailing 40 pixels and the stretch.
  column_->insertWidget(column_->count() - 2, child);
}

SettingsRowItem::SettingsRowItem(const QString& title, const std::optional<QString>& description,
                                 QWidget* control, QWidget* parent)
    : QFrame(parent), title_(new QLabel(title.toUpper(), this)), control_(control) {
  setProperty("role", "settingsRow");
  // Lets a styled background be drawn on this QFrame subclass.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(16);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_->setProperty("role", "rowTitle");
  texts->addWidget(title_);
  if (description) {
    description_ = new ElidedLabel(*description, 2, this);
    description_->setProperty("role", "caption");
    texts->addWidget(description_);
  }
  row->addLayout(texts, 1);
  // Without a control the row holds only its texts; the texts' stretch of 1 keeps the control at
  // its own width.
  if (control_) row->addWidget(control_, 0, Qt::AlignRight | Qt::AlignVCenter);
  setMinimumHeight(64);
}

QString SettingsRowItem::title() const { return title_->text(); }

SettingsSectionTitle::SettingsSectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setProperty("role", "sectionTitle");
}

SettingsDescription::SettingsDescription(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setProperty("role", "secondary");
  setWordWrap(true);
}

SettingsColorBlock::SettingsColorBlock(const AccentColor& swatch, bool selected, std::function<void()> onPressed,
                                       QWidget* parent)
    : QAbstractButton(parent), swatch_(swatch), selected_(selected) {
  setFixedSize(40, 40);
  setCursor(Qt::PointingHandCursor);
  // The lambda owns the moved callback, and with the block as context the connection ends when the
  // block does.
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [f = std::move(onPressed)] { f(); });
}

void SettingsColorBlock::setSelected(bool selected) {
  selected_ = selected;
  update();
}

QColor SettingsColorBlock::shownColor() const {
  // Pressed wins over hovered, so a click shows "light" even under the pointer.
  if (isDown()) return argb(swatch_.light);
  if (hovered_) return argb(swatch_.lighter);
  return argb(swatch_.normal);
}

QColor SettingsColorBlock::checkColor() const {
  return relativeLuminance(argb(swatch_.normal)) >= 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

void SettingsColorBlock::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void SettingsColorBlock::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void SettingsColorBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(shownColor());
  p.drawRoundedRect(QRectF(rect()), 4, 4);
  if (selected_) {
    // For 40 x 40, rect().center() rounds down to (19, 19), so the 22-pixel mark starts at 9 and
    // ends at 31, leaving 9 pixels on each side.
    const QRectF mark(rect().center().x() - 11 + 1, rect().center().y() - 11 + 1, 22, 22);
    paintIcon(p, Icon::check, mark, checkColor());
  }
}

}  // namespace oskro
