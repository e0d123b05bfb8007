/*
 * Tests the legend overlay that sits over the datalogger chart, once for each theme through the
 * parameterised fixture. Each test builds a fresh host widget with the legend at (50, 10). Params
 * get three names, values for two of them plus one unlisted name, and a colour callback that
 * records every change in calls. The tests cover row selection, height and opacity on hover, the
 * row context menu, the properties and colour dialogs, and screenshots named after the theme.
 * TearDown destroys the host, which deletes its child legend, and restores the dark theme so the
 * next test starts the same way.
 */
#include "features/datalogger/presentation/legend_value_overlay.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "components/controls/color_ring_picker.h"
#include "components/dialogs/content_dialog.h"
#include "core/preferences/app_theme.h"
#include "features/datalogger/presentation/chart_texts.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

using namespace oskro;
using test::waitUntil;

namespace {

// One recorded onColorChanged call; an empty colour means the series was reset to its default.
struct ColourCall {
  QString name;
  std::optional<QColor> color;
};

class Legend : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    appTheme().setMode(GetParam());
    host = std::make_unique<QWidget>();
    host->resize(460, 300);
    host->setAutoFillBackground(true);
    // The host is the legend's Qt parent, so the raw pointer stays valid until host.reset() in
    // TearDown.
    legend = new LegendValueOverlay(host.get());
    legend->move(50, 10);
  }
  void TearDown() override {
    host.reset();
    appTheme().setMode(ThemeMode::dark);
  }
  // The default maxHeight of 1000 leaves the legend unclipped; a value such as 60 makes the
  // resting height smaller than the content.
  LegendValueOverlay::Params params(double maxHeight = 1000) {
    LegendValueOverlay::Params p;
    p.names = {"Engine Speed", "Missing", "Gear"};
    p.values.insertOrAssign("Gear", 3);
    p.values.insertOrAssign("Engine Speed", 1.23456);
    // "Missing" has no value and "Not listed" is not among the names, so only two rows are
    // expected.
    p.values.insertOrAssign("Not listed", 9);
    p.colorForName = [](const QString& n) { return chart_texts::seriesColor(n); };
    p.onColorChanged = [this](const QString& n, std::optional<QColor> c) { calls.push_back({n, c}); };
    p.relMs = 65432;
    p.maxHeight = maxHeight;
    const bool dark = GetParam() == ThemeMode::dark;
    p.backgroundColor = dark ? QColor(0, 0, 0, 140) : QColor(255, 255, 255, 209);
    p.borderColor = dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 26);
    p.textColor = dark ? Qt::white : Qt::black;
    p.headerColor = Qt::gray;
    return p;
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }

  std::unique_ptr<QWidget> host;
  LegendValueOverlay* legend = nullptr;
  std::vector<ColourCall> calls;
};

}  // namespace

TEST_P(Legend, RowsFollowNamesThatHaveValues) {
  legend->setParams(params());
  EXPECT_EQ(legend->rowNames(), (QStringList{"Engine Speed", "Gear"}));
}

TEST_P(Legend, HeightLimitUntilHoveredAndOpacityFades) {
  auto p = params(60);
  p.names << "Third";
  p.values.insertOrAssign("Third", 0.5);
  legend->setParams(p);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  // Three rows at scale 1: 12.5 + 6 + 3 x 16.5 = 68; shown 60 - 16 = 44 until hovered.
  EXPECT_DOUBLE_EQ(legend->contentHeight(), 68);
  EXPECT_DOUBLE_EQ(legend->restingHeight(), 44);
  EXPECT_EQ(legend->height(), 60);
  EXPECT_DOUBLE_EQ(legend->boxOpacity(), LegendValueOverlay::kOpacityResting);
  // Entering expands the legend to the full content plus 16 px (68 + 16 = 84). Opacity changes
  // over time, so the test polls it.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), legend->mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(legend, &enter);
  EXPECT_EQ(legend->height(), 84);
  ASSERT_TRUE(waitUntil([&] { return legend->boxOpacity() == LegendValueOverlay::kOpacityHovered; }, 1000));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(legend, &leave);
  EXPECT_EQ(legend->height(), 60);
  ASSERT_TRUE(waitUntil([&] { return legend->boxOpacity() == LegendValueOverlay::kOpacityResting; }, 1000));

  // Smaller charts scale it down.
  p.scale = 0.68;
  legend->setParams(p);
  // At scale 0.68, the 12.5 header (1.25 x 10) becomes 1.25 x 6.8, the gap of 6 becomes 6 x 0.68,
  // and each 16.5 row becomes 1.25 x 6.8 + 4 x 0.68.
  EXPECT_NEAR(legend->contentHeight(), 1.25 * 6.8 + 6 * 0.68 + 3 * (1.25 * 6.8 + 4 * 0.68), 1e-9);
}

TEST_P(Legend, RowMenuOpensPropertiesAndGraphColour) {
  legend->setParams(params());
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  const QRect row = legend->rowRect("Engine Speed");
  ASSERT_FALSE(row.isEmpty());
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, row.center(), legend->mapToGlobal(row.center()));
  QCoreApplication::sendEvent(legend, &menuEvent);
  // openMenu() returns the menu the context event opened, so its actions can be read and triggered
  // here.
  QMenu* menu = legend->openMenu();
  ASSERT_TRUE(menu);
  QStringList entries;
  for (auto* a : menu->actions()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"Properties", "Graph Color"}));
  menu->actions().at(0)->trigger();
  menu->close();

  ContentDialog* props = test::openContentDialog("Channel Properties");
  ASSERT_TRUE(props);
  EXPECT_EQ(props->findChild<QLabel*>("propertyName")->text(), "Engine Speed");
  EXPECT_EQ(props->findChild<QLabel*>("propertyValue")->text(), "1.235");  // the legend shows 1.23
  EXPECT_TRUE(props->findChild<QWidget*>("propertyColor"));
  QTest::qWait(30);
  EXPECT_FALSE(test::saveScreenshot(props, "datalogger_channel_properties_" + look()).isEmpty());
  props->button("Close")->click();

  // With no value given, the properties dialog shows a dash in place of a number.
  auto* none = legend->showPropertiesDialog("Gear", std::nullopt, Qt::red);
  EXPECT_EQ(none->findChild<QLabel*>("propertyValue")->text(), "—");
  none->close();
}

TEST_P(Legend, GraphColourDialogPicksResetsOrCancels) {
  legend->setParams(params());
  host->show();
  const QColor current = chart_texts::seriesColor("Engine Speed");
  auto* dialog = legend->showGraphColorDialog("Engine Speed", current);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  EXPECT_EQ(dialog->title(), "Graph Color — Engine Speed");
  EXPECT_LE(dialog->width(), 368);
  // Each palette circle is found by its object name, built from the colour's ARGB value in
  // upper-case hex.
  auto circle = [&](quint32 argbValue) {
    return dialog->findChild<QWidget*>("quickColor_" + QString::number(argbValue, 16).toUpper());
  };
  // Exactly one circle, the one matching the current colour, starts with the ring.
  int ringed = 0;
  for (quint32 c : chart_texts::seriesPalette()) {
    ASSERT_TRUE(circle(c));
    if (circle(c)->property("ringed").toBool()) {
      ++ringed;
      EXPECT_EQ(c, current.rgba());
    }
  }
  EXPECT_EQ(ringed, 1);
  // Tapping a circle picks its colour and moves the ring picker there.
  QTest::mouseClick(circle(0xFF29ABE2), Qt::LeftButton);
  EXPECT_TRUE(circle(0xFF29ABE2)->property("ringed").toBool());
  auto* picker = dialog->findChild<ColorRingPicker*>("customColorPicker");
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->color().rgba(), 0xFF29ABE2u);
  // A drag in the picker's square picks a custom colour.
  QWidget* wheel = picker->findChild<QWidget*>("colorWheel");
  // The square's centre is in picker coordinates; subtracting the wheel's position gives the click
  // point inside the wheel.
  QTest::mouseClick(wheel, Qt::LeftButton, {}, (picker->squareRect().center() - QPointF(wheel->pos())).toPoint());
  const QColor custom = picker->color();
  EXPECT_NE(custom.rgba(), 0xFF29ABE2u);
  QTest::qWait(30);
  EXPECT_FALSE(test::saveScreenshot(dialog, "datalogger_graph_color_" + look()).isEmpty());
  // Apply reports the custom colour through onColorChanged exactly once.
  dialog->button("Apply")->click();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "Engine Speed");
  EXPECT_EQ(calls[0].color->rgba(), custom.rgba());

  dialog = legend->showGraphColorDialog("Gear", current);
  // Reset reports an empty colour. Cancel below reports nothing, even after a circle was tapped.
  dialog->button("Reset to Default")->click();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[1].color);
  dialog = legend->showGraphColorDialog("Gear", current);
  QTest::mouseClick(circle(0xFF29ABE2), Qt::LeftButton);
  dialog->button("Cancel")->click();
  EXPECT_EQ(calls.size(), 2u);
}

TEST_P(Legend, ScreenshotOverAChart) {
  auto p = params(60);
  p.names << "Transmission Oil Temperature";
  p.values.insertOrAssign("Transmission Oil Temperature", 87.5);
  legend->setParams(p);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  QTest::qWait(250);
  EXPECT_FALSE(test::saveScreenshot(host.get(), "datalogger_legend_resting_" + look()).isEmpty());
}

// Each TEST_P runs twice, once under the dark theme and once under the light theme.
INSTANTIATE_TEST_SUITE_P(Looks, Legend, ::testing::Values(ThemeMode::dark, ThemeMode::light));
