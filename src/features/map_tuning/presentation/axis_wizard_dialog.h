#pragma once

#include <QList>
#include <functional>

#include "components/dialogs/content_dialog.h"
#include "features/map_tuning/domain/heatmap/heatmap_axis_tools.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace oskro {

// The axis wizard: new axis values from a minimum, a maximum and a step or a point count, with
// the calculated line, a preview and the first failing check of the current inputs.
class AxisWizardDialog : public ContentDialog {
  Q_OBJECT
 public:
  AxisWizardDialog(heatmap::AxisWizard::Inputs inputs, QWidget* parent = nullptr);
  // The values of the last accepted "OK".
  const QList<double>& result() const { return result_; }
  const heatmap::AxisWizard& wizard() const { return wizard_; }

 private:
  void redraw();
  heatmap::AxisWizard wizard_;
  QLineEdit* min_;
  QLineEdit* max_;
  QComboBox* type_;
  QLineEdit* step_;
  QLineEdit* points_;
  QLabel* calculated_;
  QLabel* preview_;
  QLabel* error_;
  QList<double> result_;
};

// Shows the wizard over `parent` and calls `done` with the values when the user confirms.
void runAxisWizardDialog(QWidget* parent, heatmap::AxisWizard::Inputs inputs, std::function<void(QList<double>)> done);

}  // namespace oskro
