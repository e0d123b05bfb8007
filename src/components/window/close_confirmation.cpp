#include "components/window/close_confirmation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace oskro {

CloseConfirmationDialog::CloseConfirmationDialog(QWidget* parent)
    : QDialog(parent), yes_(new QPushButton(QStringLiteral("Yes"), this)), no_(new QPushButton(QStringLiteral("No"), this)) {
  setObjectName("closeConfirmation");
  setWindowTitle(QStringLiteral("Confirm close"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Confirm close"), this);
  title->setObjectName("dialogTitle");
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 1.4);
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  auto* text = new QLabel(QStringLiteral("Are you sure you want to close this window?"), this);
  text->setWordWrap(true);
  layout->addWidget(text);
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  yes_->setObjectName("accentButton");
  yes_->setDefault(true);
  buttons->addWidget(yes_, 1);
  buttons->addWidget(no_, 1);
  layout->addLayout(buttons);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(360);
}

QPointer<CloseConfirmationDialog> CloseConfirmationDialog::ask(QWidget* parent, std::function<void(bool)> answered) {
  auto* dialog = new CloseConfirmationDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  connect(dialog, &QDialog::finished, dialog,
          [answered = std::move(answered)](int result) { if (answered) answered(result == QDialog::Accepted); });
  dialog->open();
  return dialog;
}

}  // namespace oskro
