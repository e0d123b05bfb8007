#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <optional>

namespace oskro {

class MapDataTableModel;

// The clutch pressure arithmetic of the pressure calculator page, without widgets.

// Five decimals for 0.001 <= |x| <= 10000, else exponent form with five decimals and a signed
// exponent without leading zeros ("0.00000e+0", "-5.00000e-4"); "NaN" for NaN.
QString formatCoeff(double x);
// A whole number as its integer text (1700), any other as its shortest decimal (150.5).
QString formatTorque(double x);

struct PressureInputs {
  QString coefficientsA[3];  // A, B, C of Clutch A
  QString coefficientsB[3];  // A, B, C of Clutch B
  QString minTorque;
  QString maxTorque;
  QString step;
};

struct PressureResults {
  QList<double> torques;
  QList<QPointF> pointsA;  // (torque, raw pressure)
  QList<QPointF> pointsB;
  QList<double> convertedA;  // raw pressure x 100 / 1024
  QList<double> convertedB;
  // The maximum torque text after the range was extended to a whole number of steps.
  std::optional<QString> adjustedMaxText;
};

// Why a calculation did not run.
enum class PressureInputError { invalidCoefficient, invalidRange, tooManyRows };

// More rows than this are refused.
inline constexpr int kMaxTorqueRows = 10000;

struct PressureCalculation {
  std::optional<PressureResults> results;
  std::optional<PressureInputError> error;
};

// Reads the texts (blanks around a number ignored) and tabulates both clutches' pressures
// p = A*T*T + B*T + C*100 over the torque range.
PressureCalculation calculatePressures(const PressureInputs& inputs);

// The table written by "Apply Pressures": the torques as rows with both converted pressures
// capped at 100, ending after the first torque where both reach 100.
struct PressureMapValues {
  QList<double> xValues;
  QList<double> yValues;
  QList<QList<double>> rows;
};
PressureMapValues buildPressureMap(const QList<double>& torques, const QList<double>& convertedA,
                                   const QList<double>& convertedB, const QList<double>& currentX);
// Installs the values in the table, widening its row and column limits; gives the rows written.
int applyPressureMap(MapDataTableModel& table, const PressureMapValues& values);

}  // namespace oskro
