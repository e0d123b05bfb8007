/*
 * Shows a dialog that edits an AxisWizard's minimum, maximum, step and point-count texts and its
 * creation type, and hands back the values it builds. Each edit copies every input back into
 * wizard_, clears its error and calls redraw. redraw reads the calculated line, the preview and
 * any error from wizard_. OK clears the error and asks buildValues for the list. A list is kept in
 * result_ and the dialog accepts; without one it stays open and redraw shows why.
 * runAxisWizardDialog opens the dialog without blocking, deletes it on close and calls the
 * callback only on accept.
 */
#include "features/map_tuning/presentation/axis_wizard_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace oskro {

namespace {
// Builds one labelled row. The caption is fixed at 120 px so every control starts in the same
// column, and the control takes all the remaining width.
QWidget* wizardRow(const QString& label, QWidget* control) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  auto* text = new QLabel(label);
  text->setFixedWidth(120);
  line->addWidget(text);
  line->addWidget(control, 1);
  return row;
}
}  // namespace

AxisWizardDialog::AxisWizardDialog(heatmap::AxisWizard::Inputs inputs, QWidget* parent)
    : ContentDialog(inputs.dialogTitle, parent), wizard_(std::move(inputs)) {
  setObjectName(QStringLiteral("axisWizard"));
  setMaximumContentSize(520, 640);
  setMinimumWidth(460);
  auto* channel = new QLabel(wizard_.axisChannelText());
  channel->setObjectName(QStringLiteral("axisChannel"));
  min_ = new QLineEdit(wizard_.minText);
  min_->setObjectName(QStringLiteral("wizardMin"));
  max_ = new QLineEdit(wizard_.maxText);
  max_->setObjectName(QStringLiteral("wizardMax"));
  type_ = new QComboBox;
  type_->setObjectName(QStringLiteral("wizardType"));
  // The item order matters: index 1 is read back as the points type when the inputs are copied,
  // and any other index as step.
  type_->addItems({QStringLiteral("Step"), QStringLiteral("Points")});
  type_->setEnabled(wizard_.creationTypeEnabled());
  step_ = new QLineEdit(wizard_.stepText);
  step_->setObjectName(QStringLiteral("wizardStep"));
  points_ = new QLineEdit(wizard_.pointsText);
  points_->setObjectName(QStringLiteral("wizardPoints"));
  calculated_ = new QLabel;
  calculated_->setObjectName(QStringLiteral("wizardCalculated"));
  calculated_->setProperty("role", "secondary");
  preview_ = new QLabel;
  preview_->setObjectName(QStringLiteral("wizardPreview"));
  preview_->setProperty("role", "secondary");
  preview_->setWordWrap(true);
  error_ = new QLabel;
  error_->setObjectName(QStringLiteral("wizardError"));
  error_->setWordWrap(true);
  error_->setStyleSheet(QStringLiteral("QLabel{background:rgba(196,43,28,40);border:1px solid rgba(196,43,28,160);"
                                       "border-radius:4px;padding:6px 8px;}"));
  body()->setSpacing(10);
  body()->addWidget(wizardRow(QStringLiteral("Axis channel"), channel));
  body()->addWidget(wizardRow(QStringLiteral("Min value"), min_));
  body()->addWidget(wizardRow(QStringLiteral("Max value"), max_));
  body()->addWidget(wizardRow(QStringLiteral("Creation type"), type_));
  body()->addWidget(wizardRow(QStringLiteral("Step"), step_));
  body()->addWidget(wizardRow(QStringLiteral("Points"), points_));
  body()->addWidget(calculated_);
  body()->addWidget(preview_);
  body()->addWidget(error_);
  // Copies all five inputs, not just the one that changed, so wizard_ always matches every box. It
  // also clears the error so a failure from an earlier OK does not outlive the edit.
  const auto edited = [this] {
    wizard_.minText = min_->text();
    wizard_.maxText = max_->text();
    wizard_.stepText = step_->text();
    wizard_.pointsText = points_->text();
    wizard_.type = type_->currentIndex() == 1 ? heatmap::AxisWizard::CreationType::points
                                              : heatmap::AxisWizard::CreationType::step;
    wizard_.error.reset();
    redraw();
  };
  for (auto* box : {min_, max_, step_, points_}) connect(box, &QLineEdit::textChanged, this, edited);
  // The index the signal carries is ignored; the lambda reads currentIndex itself.
  connect(type_, &QComboBox::currentIndexChanged, this, edited);
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("OK"), true, [this] {
    wizard_.error.reset();
    // buildValues returns no list when the inputs fail a check. The dialog then stays open and
    // redraw shows the error the wizard holds.
    if (const auto values = wizard_.buildValues()) {
      result_ = *values;
      accept();
      return;
    }
    redraw();
  });
  // Fills the calculated line, the preview and the step/points enabled state before the dialog is
  // first shown.
  redraw();
}

// The step box is enabled only in step mode and the points box only in points mode, so just the
// input that applies can be edited.
void AxisWizardDialog::redraw() {
  const bool stepMode = wizard_.type == heatmap::AxisWizard::CreationType::step;
  step_->setEnabled(stepMode);
  points_->setEnabled(!stepMode);
  calculated_->setText(wizard_.calculatedLine());
  // The preview runs the checks, so the error bar always names the problem of these inputs.
  preview_->setText(QStringLiteral("Preview: ") + wizard_.buildPreview());
  error_->setVisible(wizard_.error.has_value());
  error_->setText(wizard_.error.value_or(QString()));
  // Shrinks or grows the dialog as the error bar appears or disappears.
  adjustSize();
}

// open() returns at once. The dialog deletes itself when closed, so the accepted handler copies
// the result out while the dialog still exists, and skips an empty callback.
void runAxisWizardDialog(QWidget* parent, heatmap::AxisWizard::Inputs inputs, std::function<void(QList<double>)> done) {
  auto* dialog = new AxisWizardDialog(std::move(inputs), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, done] {
    if (done) done(dialog->result());
  });
  dialog->open();
}

}  // namespace oskro
