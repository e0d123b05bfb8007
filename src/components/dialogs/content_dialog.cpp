/*
 * Builds the shared dialog frame: a padded content area with the title and body, above a styled
 * footer row. Callers fill body() and add footer buttons through addButton(); sizeHint() keeps the
 * result within the maximum set by setMaximumContentSize().
 */
#include "components/dialogs/content_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace oskro {

ContentDialog::ContentDialog(const QString& title, QWidget* parent)
    : QDialog(parent), title_(new QLabel(title)), body_(new QVBoxLayout), footer_(new QHBoxLayout) {
  setObjectName("contentDialog");
  setWindowTitle(title);
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* content = new QWidget;
  content->setObjectName("contentDialogBody");
  auto* contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(24, 22, 24, 22);
  contentColumn->setSpacing(12);
  title_->setProperty("role", "dialogTitle");
  title_->setWordWrap(true);
  contentColumn->addWidget(title_);
  body_->setSpacing(8);
  contentColumn->addLayout(body_, 1);
  column->addWidget(content, 1);
  auto* footer = new QWidget;
  footer->setObjectName("contentDialogFooter");
  footer->setAttribute(Qt::WA_StyledBackground, true);
  footer_->setContentsMargins(24, 20, 24, 20);
  footer_->setSpacing(8);
  footer->setLayout(footer_);
  column->addWidget(footer);
}

QString ContentDialog::title() const { return title_->text(); }

namespace {
// Button texts are shown as given: an "&" is no keyboard mnemonic.
QString shownText(const QString& text) {
  QString shown = text;
  // Doubling each ampersand makes QPushButton show it literally; "Save & close" is stored as "Save
  // && close".
  return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
}  // namespace

QPushButton* ContentDialog::addButton(const QString& text, bool accent, std::function<void()> onPressed) {
  auto* button = new QPushButton(shownText(text));
  button->setProperty("accent", accent);
  // Without auto-default, the Enter key does not press the first footer button.
  button->setAutoDefault(false);
  footer_->addWidget(button, 1);
  // A null function adds no connection; the handler is moved into the lambda, which lives as long
  // as the connection.
  if (onPressed) connect(button, &QPushButton::clicked, this, [f = std::move(onPressed)] { f(); });
  return button;
}

QPushButton* ContentDialog::button(const QString& text) const {
  for (auto* b : findChildren<QPushButton*>())
    if (b->text() == shownText(text)) return b;
  return nullptr;
}

void ContentDialog::setMaximumContentSize(int width, int height) { setMaximumSize(width, height); }

QSize ContentDialog::sizeHint() const {
  QSize size = QDialog::sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize());
  if (layout() && layout()->hasHeightForWidth())
    size.setHeight(std::min(layout()->totalHeightForWidth(size.width()), maximumHeight()));
  return size;
}

}  // namespace oskro
