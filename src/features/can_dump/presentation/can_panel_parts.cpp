/*
 * Builds the pieces of the collapsible CAN side panels: a frame with a chevron title, an add
 * button and a scrolling body, plus a toggle for that body, a list-clearing helper, muted empty
 * notes, striped group rows, bold labels and a hidden themed error bar. Callers fill the list
 * layout buildPanelFrame returns and pass its scroll area to showPanelOpen.
 */
#include "features/can_dump/presentation/can_panel_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace oskro::can_panel {

// Installs a vertical layout on panel and a zero-margin list layout on body, then makes body the
// scroll area's widget. It returns the scroll area, which showPanelOpen hides or shows, and the
// list, which callers fill.
std::pair<QWidget*, QVBoxLayout*> buildPanelFrame(QWidget* panel, QToolButton* chevron, QPushButton* add, QWidget* body, const QString& title,
                           std::function<void()> onToggle, std::function<void()> onAdd) {
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  auto* header = new QHBoxLayout;
  chevron->setAutoRaise(true);
  chevron->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  chevron->setText(title);
  chevron->setStyleSheet(QStringLiteral("QToolButton { font-weight: 600; border: none; }"));
  QObject::connect(chevron, &QToolButton::clicked, panel, std::move(onToggle));
  // An empty onAdd is checked before the call, so the add button can be wired without an action.
  QObject::connect(add, &QPushButton::clicked, panel, [onAdd = std::move(onAdd)] {
    if (onAdd) onAdd();
  });
  header->addWidget(chevron);
  header->addStretch(1);
  header->addWidget(add);
  layout->addLayout(header);
  auto* scroll = new QScrollArea;
  // A resizable widget keeps the body as wide as the scroll area; horizontal scrolling is off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(0);
  scroll->setWidget(body);
  layout->addWidget(scroll, 1);
  return {scroll, list};
}

void showPanelOpen(QWidget* panel, QToolButton* chevron, QWidget* scroll, bool open) {
  // Down chevron while open, right chevron while closed; only the scroll area is hidden, not the
  // header.
  chevron->setIcon(themedIcon(open ? Icon::chevronDown : Icon::chevronRight, panel->palette().color(QPalette::Text)));
  scroll->setVisible(open);
}

void clearList(QVBoxLayout* list) {
  // Removes items from the front until the layout is empty, deleting each item's widget (none for
  // a nested layout) and the item itself.
  while (QLayoutItem* item = list->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

QLabel* emptyNote(const QString& text, const QString& name) {
  auto* note = new QLabel(text);
  note->setObjectName(name);
  note->setAlignment(Qt::AlignCenter);
  note->setStyleSheet(QStringLiteral("color: %1;").arg(muted()));
  return note;
}

GroupRow groupRow(QWidget* panel, const QString& name, int index, bool open, const QString& title,
                  const QString& titleName, const QString& count) {
  auto* row = new TapRow;
  row->setObjectName(name);
  // The style uses the row's object name as its selector, so the stripe and rounded corners reach
  // only the row, not its labels.
  row->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 4px; }")
                         .arg(name, can_dump_theme::zebra(index % 2 == 0).name()));
  auto* r = new QHBoxLayout(row);
  r->setContentsMargins(6, 4, 6, 4);
  auto* chevron = new QLabel;
  chevron->setPixmap(iconPixmap(open ? Icon::chevronDown : Icon::chevronRight, panel->palette().color(QPalette::Text), 16,
                                panel->devicePixelRatioF()));
  auto* titleLabel = new QLabel(title);
  titleLabel->setObjectName(titleName);
  auto* countLabel = new QLabel(count);
  countLabel->setStyleSheet(QStringLiteral("color: %1;").arg(muted()));
  // Title over the count, so a narrow pane keeps the buttons in view.
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  texts->addWidget(titleLabel);
  texts->addWidget(countLabel);
  r->addWidget(chevron);
  r->addLayout(texts, 1);
  // The row's own layout is returned so the caller can append buttons after the texts.
  return {row, r};
}

QLabel* boldLabel(const QString& text) {
  auto* label = new QLabel(text);
  QFont bold = label->font();
  bold.setWeight(QFont::DemiBold);
  label->setFont(bold);
  return label;
}

ErrorBar errorBar(const QString& name, const QString& title, const QString& textName) {
  auto* bar = new QFrame;
  bar->setObjectName(name);
  // The dark and light palettes each set the frame and label colours, keyed by the bar's object
  // name.
  can_dump_theme::follow(bar, [bar, name] {
    bar->setStyleSheet(can_dump_theme::isDark()
                           ? QStringLiteral("#%1 { background: #442726; border: 1px solid #6B3A38; border-radius: 4px; }"
                                            "#%1 QLabel { color: #F4D6D5; }").arg(name)
                           : QStringLiteral("#%1 { background: #FDE7E9; border: 1px solid #F1B5B9; border-radius: 4px; }"
                                            "#%1 QLabel { color: #5C1418; }").arg(name));
  });
  auto* layout = new QHBoxLayout(bar);
  layout->setContentsMargins(10, 6, 10, 6);
  auto* text = new QLabel;
  text->setObjectName(textName);
  text->setWordWrap(true);
  layout->addWidget(boldLabel(title));
  layout->addWidget(text, 1);
  // The bar starts hidden; callers set the returned text label and show it.
  bar->hide();
  return {bar, layout, text};
}

}  // namespace oskro::can_panel
