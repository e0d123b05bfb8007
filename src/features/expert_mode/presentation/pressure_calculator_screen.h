#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include "features/expert_mode/domain/pressure_calculation.h"
#include "features/expert_mode/domain/pressure_calculator_cubit.h"

class QChartView;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;
class QFrame;

namespace oskro {

class ConfigurationCubit;
class SerialDeviceCubit;

// "Clutch Pressure Calculator": fills the two clutches' coefficients from the unit's (or the
// held backup's) estimations 85 and 84, tabulates and plots both pressure curves over a torque
// range and writes the converted pressures into the configuration's torque-clutch pressure map.
// Owns its PressureCalculatorCubit: one per visit of the page.
class PressureCalculatorScreen : public QWidget {
  Q_OBJECT
 public:
  PressureCalculatorScreen(SerialDeviceCubit& serialDevice, ConfigurationCubit* configuration, QWidget* parent = nullptr);

  PressureCalculatorCubit& cubit() { return cubit_; }
  const PressureResults& results() const { return results_; }
  bool styledChart() const { return styled_; }
  bool hasResults() const { return !results_.pointsA.isEmpty() && !results_.pointsB.isEmpty(); }

  void refreshEstimations();
  void calculate(bool showErrors = true);
  QCoro::Task<> applyPressuresToMapTuning();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool sourceExists() const;
  bool loading() const;
  void onState(const PressureCalculatorState& state);
  void showBar(const QString& title, const QString& text, int severity);
  void updateControls();
  void rebuildResults();
  void layoutResults();
  void commitTorque(QDoubleSpinBox* box, QString& field);
  void syncTorqueBoxes();
  QWidget* buildChart();

  SerialDeviceCubit& serial_;
  ConfigurationCubit* configuration_;
  PressureCalculatorCubit cubit_;
  QString minText_ = QStringLiteral("100");
  QString maxText_ = QStringLiteral("1700");
  QString stepText_ = QStringLiteral("100");
  PressureResults results_;
  bool styled_ = true;

  QToolButton* refresh_;
  QDoubleSpinBox* minBox_;
  QDoubleSpinBox* maxBox_;
  QDoubleSpinBox* stepBox_;
  QLineEdit* coeffA_[3];
  QLineEdit* coeffB_[3];
  QPushButton* calculate_;
  QPushButton* apply_;
  QWidget* results_host_;
  QFrame* chartCard_ = nullptr;
  QFrame* tableCard_ = nullptr;
  QChartView* chartView_ = nullptr;
  QWidget* scrollViewport_ = nullptr;
  bool wide_ = true;
};

}  // namespace oskro
