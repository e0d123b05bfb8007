/*
 * Tests the pressure calculator screen. It takes estimation coefficients from the unit or from a
 * held backup, computes converted pressures over a torque range, and writes them into the
 * torque-clutch pressure map. The first test reads the coefficients from a connected unit, checks
 * the fields, table and chart at several window sizes, then applies the results. The second uses
 * an offline backup and walks through the range, row-limit, missing-map and missing-source
 * messages.
 */
#include "features/expert_mode/presentation/pressure_calculator_screen.h"

#include <QChartView>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "expert_support.h"

namespace oskro {
namespace {

using test::waitForDialog;
using test::waitUntil;

// Builds an adaptation segment in which, as the field checks below show, estimation 85 supplies
// clutch A's coefficients and 84 supplies clutch B's; the map with cells 0, 100 and 800 is one
// column by three rows.
config::ConfigData adaptation() {
  config::ConfigData c;
  auto* a = c.add_estimationdata();
  a->set_id(85);
  for (double v : {0.0005, 0.5, 2.0}) a->add_thetavalues(v);
  auto* b = c.add_estimationdata();
  b->set_id(84);
  for (double v : {0.001, 0.25, 3.0}) b->add_thetavalues(v);
  config::Map3D grid;
  grid.add_x(1);
  for (int y : {1, 2, 3}) grid.add_y(y);
  for (int v : {0, 100, 800}) grid.add_values(v);
  auto* m = c.add_maps();
  m->set_id(5);
  m->set_config(grid.SerializeAsString());
  return c;
}

class PressureWindow : public test::ExpertWindow {
 protected:
  PressureCalculatorScreen* openCalculator() { return open<PressureCalculatorScreen>(routes::pressureCalculator); }
  static QString text(QWidget* s, const char* name) { return s->findChild<QLineEdit*>(name)->text(); }
  // Returns the loaded map with protoTag 239, which the test sets as the target, or nullptr if
  // there is none.
  MapDataTableModel* pressureMap() {
    for (MapDataTableModel* t : loaded()->mapListModel().tables())
      if (t->meta().protoTag == 239) return t;
    return nullptr;
  }
};

TEST_P(PressureWindow, CalculateFromTheUnitAndApply) {
  const QByteArray blob = controllerBlob();
  // The unit holds the adaptation in segment 4, which is read when the calculator opens.
  unit->setSegment(4, serializeSegment(adaptation()));
  connectWithLoaded(blob);
  // The shipped descriptions hold no torque-clutch pressure map: the test marks the first map as one.
  MapDataTableModel* target = loaded()->mapListModel().tables().front();
  target->meta().protoTag = 239;
  auto* s = openCalculator();
  ASSERT_TRUE(s);
  app->window->resize(1280, 860);
  // Results appear without a click, since opening the screen reads the unit and calculates.
  ASSERT_TRUE(waitUntil([&] { return s->hasResults(); }));
  EXPECT_EQ(text(s, "clutchA_A"), "5.00000e-4");
  EXPECT_EQ(text(s, "clutchA_B"), "0.50000");
  EXPECT_EQ(text(s, "clutchB_C"), "3.00000");
  EXPECT_EQ(s->findChild<QDoubleSpinBox*>("minTorque")->text(), "200");
  EXPECT_EQ(s->findChild<QDoubleSpinBox*>("maxTorque")->text(), "1600");
  // A range of 200 to 1600 in 15 rows means a step of 100.
  EXPECT_EQ(s->results().torques.size(), 15);
  auto* table = s->findChild<QTableWidget*>("pressureTable");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->rowCount(), 15);
  // 0.0005 * 200^2 + 0.5 * 200 + 2 * 100 = 320; 320 * 100 / 1024 = 31.25.
  EXPECT_EQ(table->item(0, 0)->text(), "200");
  EXPECT_EQ(table->item(0, 1)->text(), "31.25");
  EXPECT_TRUE(s->findChild<QChartView*>("pressureChart"));
  QTest::qWait(700);  // the chart's 600 ms animation
  shot(app->window.get(), "pressure_calculator_wide");
  app->window->resize(760, 900);
  QTest::qWait(700);
  shot(app->window.get(), "pressure_calculator_narrow");
  // The style button switches the chart to its plain form.
  QTest::mouseClick(s->findChild<QToolButton*>("chartStyleButton"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !s->styledChart(); }));
  QTest::qWait(700);
  shot(app->window.get(), "pressure_calculator_plain");

  // Apply writes the last calculation, whatever was typed since.
  s->findChild<QLineEdit*>("clutchA_C")->setText("not a number");
  QTest::mouseClick(s->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
  auto* d = waitForDialog("Apply pressures?");
  ASSERT_TRUE(d);
  d->button("Apply")->click();
  const auto& results = s->results();
  int rows = 0;
  // Apply writes rows up to and including the first where both converted values reach 100, so the
  // expected count is found the same way.
  for (int i = 0; i < results.torques.size(); ++i) {
    ++rows;
    if (results.convertedA[i] >= 100 && results.convertedB[i] >= 100) break;
  }
  ASSERT_TRUE(waitForBar("Pressures applied\nUpdated " + target->meta().name + " with " + QString::number(rows) + " torque rows."));
  EXPECT_EQ(target->data().rows.size(), rows);
  EXPECT_EQ(target->data().rows[0][0], 31.25);
  // The map's y axis now starts at the first torque.
  EXPECT_EQ(target->meta().yMin, 200);
  // The text typed earlier is still in clutchA_C, so a new calculation fails.
  QTest::mouseClick(s->findChild<QPushButton*>("calculateButton"), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Invalid coefficient input"));
}

TEST_P(PressureWindow, HeldBackupIsAppliedAtOnceAndRangeErrorsAreShown) {
  if (GetParam() == ThemeMode::light) GTEST_SKIP() << "behaviour only";
  start();
  SegmentMap backup;
  backup.insertOrAssign(SegmentType::staticAdaptation, serializeSegment(adaptation()));
  OfflineSegmentCache::replace(backup);
  auto* s = openCalculator();
  // The first result of a held backup arrives within the page's first load: it is applied.
  ASSERT_TRUE(s->hasResults());
  EXPECT_EQ(text(s, "clutchB_A"), "0.00100");
  auto* max = s->findChild<QDoubleSpinBox*>("maxTorque");
  auto* min = s->findChild<QDoubleSpinBox*>("minTorque");
  const auto before = s->results().torques;
  // A minimum above the maximum of 1600 is checked only when Calculate is pressed.
  min->setValue(1700);
  emit min->editingFinished();
  EXPECT_EQ(s->results().torques, before) << "a box commit shows no bar and keeps the results";
  EXPECT_FALSE(bars->has("Please enter valid torque range and step"));
  QTest::mouseClick(s->findChild<QPushButton*>("calculateButton"), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Please enter valid torque range and step"));
  min->setValue(0);
  emit min->editingFinished();
  // A range this wide needs more than 10000 rows, which is over the limit.
  max->setValue(1000000);
  emit max->editingFinished();
  QTest::mouseClick(s->findChild<QPushButton*>("calculateButton"), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Please enter valid torque range and step\nAt most 10000 torque rows."));
  // No loaded map has tag 239 in this run, so applying fails.
  QTest::mouseClick(s->findChild<QPushButton*>("applyButton"), Qt::LeftButton);
  EXPECT_TRUE(waitForBar("Torque-Clutch Pressure map not found\nLoad a configuration that contains this map."));
  OfflineSegmentCache::clear();
  // With the cache empty and no unit connected, refreshing finds no source.
  s->refreshEstimations();
  EXPECT_TRUE(waitForBar("No estimation source\nConnect to a device or restore a backup with dynamic adaptation."));
}

// Each test runs once per theme.
INSTANTIATE_TEST_SUITE_P(Looks, PressureWindow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
