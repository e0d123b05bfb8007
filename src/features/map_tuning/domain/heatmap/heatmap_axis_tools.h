#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace oskro::heatmap {

// A check that failed: the warning's title and message.
struct AxisWarning {
  QString title;
  QString message;
  bool operator==(const AxisWarning&) const = default;
};

// How many values stepping from min by step gives while at most max (+1e-9), plus a final
// point at max when the last stepped value misses it; 1 when min is above max. Computed
// without stepping a million times, equal to the stepped count. Only for step > 0.
std::int64_t valuesCountForStep(double min, double max, double step);

// The axis wizard's dialog, without widgets: its inputs, its four texts and its results.
class AxisWizard {
 public:
  enum class CreationType { step, points };

  struct Inputs {
    bool adjustableSize = true;
    QString axisTitle;
    QString dialogTitle;
    QList<double> currentValues;
    int maxPoints = 10;
    int minPoints = 2;
    double highest = 1e9;
    double lowest = -1e9;
    int digits = 0;
  };

  explicit AxisWizard(Inputs inputs);

  QString minText;
  QString maxText;
  QString stepText;
  QString pointsText;
  CreationType type = CreationType::step;
  std::optional<QString> error;

  int fewestPoints() const { return p0_; }
  int mostPoints() const { return p1_; }
  const Inputs& inputs() const { return inputs_; }
  QString axisChannelText() const { return inputs_.axisTitle.isEmpty() ? QStringLiteral("-") : inputs_.axisTitle; }
  bool creationTypeEnabled() const { return inputs_.adjustableSize; }

  // The values, or none with `error` set to the first failing check.
  std::optional<QList<double>> buildValues();
  // "Calculated points: 5", "Calculated step: 0.25", or the same with "-".
  QString calculatedLine() const;
  QString formatValue(double value) const;
  QString buildPreview();

 private:
  Inputs inputs_;
  int p0_ = 2;
  int p1_ = 2;
};

// Row and column checks; none when the change may go ahead.
std::optional<AxisWarning> validateDeleteRow(int rowCount, std::optional<int> minRows);
std::optional<AxisWarning> validateDeleteColumn(int columnCount, std::optional<int> minColumns);
// False without a warning when there are no axis values.
struct InsertCheck {
  bool allowed = false;
  std::optional<AxisWarning> warning;
};
InsertCheck validateInsertColumn(int index, const std::optional<QList<double>>& axisValues,
                                 std::optional<int> maxColumns, std::optional<double> xMin,
                                 std::optional<double> xMax);
// An edited axis label: empty text is refused silently, text that is no number is accepted,
// a number must lie between its numeric neighbours and within the limits.
struct LabelCheck {
  bool accepted = false;
  std::optional<AxisWarning> warning;
};
LabelCheck validateAxisLabelValue(const QString& text, int index, bool xAxis, const QStringList& labels,
                                  std::optional<double> lowest, std::optional<double> highest);

}  // namespace oskro::heatmap
