/*
 * Tests for the axis wizard and the row, column and header label checks. steppedCount is a slow
 * reference: it adds the step one value at a time, and the closed-form valuesCountForStep must
 * give the same count. The wizard() helper builds an AxisWizard over fixed limits 0..8000 with at
 * least 2 points. Table-driven cases then set the wizard's text fields and compare the values
 * built or the error text. Other tests cover the dialog texts and the insert, delete and label
 * validation functions.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "features/map_tuning/domain/heatmap/heatmap_axis_tools.h"

using namespace oskro::heatmap;

namespace {

// The count by stepping one value at a time.
std::int64_t steppedCount(double min, double max, double step) {
  // A reversed range counts as one value, which matches the expectation valuesCountForStep(5, 1,
  // 1) == 1.
  if (min > max) return 1;
  std::int64_t n = 0;
  double last = min;
  // The 1e-9 slack keeps a value that drifts just past max through rounding; adding 0.1 ten times
  // from 0 lands slightly off 1 and must still count.
  for (double v = min; v <= max + 1e-9; v += step) {
    last = v;
    ++n;
  }
  // When the last stepped value falls short of max, max is added as one more point: 0..100 with
  // step 30 gives 0, 30, 60 and 90, plus 100, so 5.
  return n + (std::fabs(last - max) > 1e-9 ? 1 : 0);
}

// maxPoints comes from `most`, so the default of 10 gives the error "Point count must be between 2
// and 10."; lowest and highest give the "between 0.0 and 8000.0" limit.
AxisWizard wizard(QList<double> current, bool adjustable = true, int digits = 0, int most = 10) {
  AxisWizard::Inputs in;
  in.adjustableSize = adjustable;
  in.axisTitle = "Engine speed";
  in.dialogTitle = "X Axis Wizard";
  in.currentValues = std::move(current);
  in.minPoints = 2;
  in.maxPoints = most;
  in.lowest = 0;
  in.highest = 8000;
  in.digits = digits;
  return AxisWizard(in);
}

}  // namespace

TEST(AxisWizardTest, CountForStepEqualsSteppingWithoutTheLoop) {
  // A step of 25 lands exactly on 100, so no extra point is added and the count is 5.
  EXPECT_EQ(valuesCountForStep(0, 100, 25), 5);
  EXPECT_EQ(valuesCountForStep(0, 100, 30), 5);
  EXPECT_EQ(valuesCountForStep(0, 1000, 1), 1001);
  EXPECT_EQ(valuesCountForStep(5, 1, 1), 1);
  EXPECT_EQ(valuesCountForStep(0, 1, 0.1), steppedCount(0, 1, 0.1));
  for (double step : {0.001, 0.003, 0.007, 0.3, 1.7, 33.0})
    for (double max : {1.0, 10.0, 99.9, 250.0}) EXPECT_EQ(valuesCountForStep(-2.5, max, step), steppedCount(-2.5, max, step)) << step << " " << max;
  // Millions of values come at once.
  EXPECT_NEAR(double(valuesCountForStep(0, 1e6, 1e-3)), 1e9 + 1, 2);
}

// With current values 500, 1000 and 1500, the fields open as min 500, max 1500, step 500 and 3
// points.
TEST(AxisWizardTest, OpensFromTheCurrentAxis) {
  AxisWizard w = wizard({500, 1000, 1500});
  EXPECT_EQ(w.minText, "500");
  EXPECT_EQ(w.maxText, "1500");
  EXPECT_EQ(w.stepText, "500");
  EXPECT_EQ(w.pointsText, "3");
  EXPECT_EQ(w.calculatedLine(), "Calculated points: 3");
  EXPECT_EQ(w.buildPreview(), "500, 1000, 1500");
  EXPECT_EQ(w.axisChannelText(), "Engine speed");
}

TEST(AxisWizardTest, BuildsValuesOrSaysWhyNot) {
  struct Case {
    const char* what;
    AxisWizard::CreationType type;
    QString min, max, step, points;
    bool adjustable;
    std::optional<QList<double>> values;
    QString error;
  };
  using T = AxisWizard::CreationType;
  // Bounds of "nan" or "1e400" count as invalid numbers, while an "inf" step fails the step check.
  // A points text of "2.5" fails as "at least 2". When adjustable is false, any count other than
  // the 3 current values is refused.
  const std::vector<Case> cases{
      {"step", T::step, "0", "100", "30", "", true, QList<double>{0, 30, 60, 90, 100}, {}},
      {"points", T::points, "0", "1", "", "5", true, QList<double>{0, 0.25, 0.5, 0.75, 1}, {}},
      {"bad bounds", T::step, "x", "100", "1", "", true, std::nullopt, "Min and max values must be valid numbers."},
      {"nan bound", T::step, "nan", "100", "1", "", true, std::nullopt, "Min and max values must be valid numbers."},
      {"huge bound", T::step, "0", "1e400", "1", "", true, std::nullopt, "Min and max values must be valid numbers."},
      {"limits", T::step, "0", "9000", "1000", "", true, std::nullopt, "Values must stay between 0.0 and 8000.0."},
      {"reversed", T::step, "100", "0", "1", "", true, std::nullopt,
       "Max value must be greater than or equal to min value."},
      {"zero step", T::step, "0", "100", "0", "", true, std::nullopt, "Step must be greater than zero."},
      {"inf step", T::step, "0", "100", "inf", "", true, std::nullopt, "Step must be greater than zero."},
      {"too many", T::step, "0", "1000", "1", "", true, std::nullopt, "Point count must be between 2 and 10."},
      {"too few points", T::points, "0", "1", "", "1", true, std::nullopt, "Points must be at least 2."},
      {"points text", T::points, "0", "1", "", "2.5", true, std::nullopt, "Points must be at least 2."},
      {"too many points", T::points, "0", "1", "", "11", true, std::nullopt, "Point count must be between 2 and 10."},
      {"fixed", T::step, "0", "100", "25", "", false, std::nullopt, "This map keeps a fixed point count of 3."},
  };
  // Each case builds a fresh wizard, so no error or text is carried over from an earlier case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AxisWizard w = wizard({500, 1000, 1500}, c.adjustable);
    w.type = c.type;
    w.minText = c.min;
    w.maxText = c.max;
    w.stepText = c.step;
    w.pointsText = c.points;
    EXPECT_EQ(w.buildValues(), c.values);
    // value_or maps a missing error to an empty string, which is what the successful cases list.
    EXPECT_EQ(w.error.value_or(QString()), c.error);
  }
}

TEST(AxisWizardTest, TextsOfTheDialog) {
  // Uses 2 digits and up to 16 points, so a preview of 11 values is allowed.
  AxisWizard w = wizard({0, 0.25, 0.5, 0.75, 1}, true, 2, 16);
  w.type = AxisWizard::CreationType::points;
  // In points mode the line shows the step: 5 points over 0..1 give 0.25.
  EXPECT_EQ(w.calculatedLine(), "Calculated step: 0.25");
  EXPECT_EQ(w.formatValue(2.5), "2.5");
  EXPECT_EQ(w.formatValue(3), "3");
  EXPECT_EQ(wizard({}, true, 0).formatValue(1000), "1000");
  w.type = AxisWizard::CreationType::step;
  w.minText = "0";
  w.maxText = "100";
  w.stepText = "10";
  // Eleven values show the first three, "...", and the last two.
  EXPECT_EQ(w.buildPreview(), "0, 10, 20 ... 90, 100");
  w.stepText = "-";
  // An unreadable step shows "-" in the calculated line and leaves the preview empty.
  EXPECT_EQ(w.calculatedLine(), "Calculated points: -");
  EXPECT_EQ(w.buildPreview(), "");
}

TEST(AxisChecks, RowsColumnsAndLabels) {
  // With no minimum given, deleting the only row is refused; for columns, the minimum passed in
  // (2) is the limit.
  EXPECT_EQ(validateDeleteRow(1, std::nullopt), (AxisWarning{"Limit reached", "Minimum row count is 1."}));
  EXPECT_EQ(validateDeleteRow(3, 2), std::nullopt);
  EXPECT_EQ(validateDeleteColumn(2, 2), (AxisWarning{"Limit reached", "Minimum column count is 2."}));

  // Inserting at index 0 before 500 is allowed with a minimum value of 0, but inserting before a
  // column already at 0 is refused with the min-value warning.
  EXPECT_TRUE(validateInsertColumn(0, QList<double>{500, 1000}, std::nullopt, 0.0, std::nullopt).allowed);
  const InsertCheck below = validateInsertColumn(0, QList<double>{0, 500}, std::nullopt, 0.0, std::nullopt);
  EXPECT_FALSE(below.allowed);
  EXPECT_EQ(below.warning, (AxisWarning{"Min value reached", "Minimum column value is 0.0."}));
  EXPECT_EQ(validateInsertColumn(2, QList<double>{0, 500}, 2, std::nullopt, std::nullopt).warning,
            (AxisWarning{"Limit reached", "Maximum column limit is 2."}));
  // With no axis values at all, the insert is refused without any warning.
  const InsertCheck empty = validateInsertColumn(0, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(empty.allowed);
  EXPECT_FALSE(empty.warning);
  EXPECT_EQ(validateInsertColumn(9, QList<double>{0, 500}, std::nullopt, std::nullopt, 900.0).warning,
            (AxisWarning{"Max value reached", "Maximum column value is 900.0."}));

  const QStringList labels{"500", "1000", "1500"};
  struct Case {
    QString text;
    int index;
    bool accepted;
    QString message;
  };
  // Texts that are not numbers ("gear", "nan") are accepted without a warning, while empty text is
  // refused silently. Numbers must lie strictly between their neighbours and within 0..8000.
  for (const Case& c : {Case{"1500", 1, false, "Value must be less than next column value."},
                        Case{"400", 1, false, "Value must be greater than previous column value."},
                        Case{"gear", 1, true, {}}, Case{"nan", 1, true, {}}, Case{"", 1, false, {}},
                        Case{"1200", 1, true, {}}, Case{"-5", 0, false, "Minimum column value is 0.0."},
                        Case{"9000", 2, false, "Maximum column value is 8000.0."}}) {
    SCOPED_TRACE(c.text.toStdString());
    const LabelCheck check = validateAxisLabelValue(c.text, c.index, true, labels, 0.0, 8000.0);
    EXPECT_EQ(check.accepted, c.accepted);
    EXPECT_EQ(check.warning ? check.warning->message : QString(), c.message);
  }
  // Passing false switches the wording to rows, and empty limits skip the range checks.
  EXPECT_EQ(validateAxisLabelValue("400", 1, false, labels, {}, {}).warning->message,
            "Value must be greater than previous row value.");
}
