#include "shell/presentation/progress_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"

namespace oskro {

ProgressDialog::ProgressDialog(const QString& message, QWidget* parent, const QString& heading)
    : ContentDialog(QString(), parent), heading_(new QLabel(heading)), text_(new QLabel(message)) {
  setObjectName("progressDialog");
  // Only the ring and the text: no title line, no button row.
  for (QLabel* label : findChildren<QLabel*>())
    if (label->property("role").toString() == "dialogTitle") label->hide();
  if (QWidget* footer = findChild<QWidget*>("contentDialogFooter")) footer->hide();
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(new ProgressRing(28), 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  heading_->setObjectName("progressDialogHeading");
  heading_->setProperty("role", "dialogTitle");
  // A heading is short: on one line, the dialog grows to hold it.
  heading_->setWordWrap(false);
  heading_->setVisible(!heading.isEmpty());
  column->addWidget(heading_);
  text_->setObjectName("progressDialogText");
  text_->setWordWrap(true);
  column->addWidget(text_);
  row->addLayout(column, 1);
  body()->addLayout(row);
  setMaximumContentSize(kMaxWidth, QWIDGETSIZE_MAX);
  // Wide enough for the usual progress texts on one line.
  setMinimumWidth(320);
}

QString ProgressDialog::message() const { return text_->text(); }

void ProgressDialog::setMessage(const QString& message) { text_->setText(message); }

QString ProgressDialog::heading() const { return heading_->text(); }

void ProgressDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  ContentDialog::keyPressEvent(event);
}

}  // namespace oskro
