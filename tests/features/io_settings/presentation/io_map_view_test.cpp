// The I/O map editor of map inputs and outputs: the button, the table dialog over the real
// heat map table and chart, edits written into the device's table at once, the live marker
// from the live packets while a unit is connected. Screenshots in both looks.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>

#include "components/dialogs/content_dialog.h"
#include "core/preferences/app_theme.h"
#include "features/io_settings/presentation/io_map_view.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"
#include "features/parameter_tree/domain/live_packet_feed.h"
#include "features/parameter_tree/presentation/parameter_editor.h"
#include "model/controllers/io_map_widget.h"
#include "model/device_parameter.h"
#include "model/io_device_model.h"
#include "model/kinds/map_input.h"
#include "model/kinds/map_output.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// Each (channel id, value) pair becomes a log value of one packet, which feed.setPacket passes on
// to the views.
DataLoggerPacket packet(std::vector<std::pair<int, int>> values) {
  auto p = std::make_shared<DataLoggerDataModel>();
  for (const auto& [id, value] : values) p->data.push_back(LogValue{id, value});
  return p;
}

class IoMapViewTest : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // The small shown host window is the parent of every view, so views are deleted with it.
  void SetUp() override {
    appTheme().setMode(GetParam());
    host.resize(420, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  }
  void TearDown() override {
    // Dialogs opened by views are top-level ContentDialogs; any still open is deleted so none
    // carries into the next test.
    for (auto* d : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<ContentDialog*>(d)) delete dialog;
    appTheme().setMode(ThemeMode::dark);
  }
  // `connected` decides whether the view follows the feed for its live marker. The view is shown
  // inside the host so its own show handling runs.
  IoMapView* show(IoMapWidget* map, bool connected = false) {
    auto* view = new IoMapView(map, &feed, connected, &host);
    view->setGeometry(8, 8, 300, 40);
    view->show();
    return view;
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // The grid's canvas is passed to QTest as the widget that receives the mouse events.
  QWidget* canvas(IoMapView* view) const { return reinterpret_cast<QWidget*>(view->grid()->canvas()); }

  IODeviceModel model;
  // Members are initialised in declaration order, so the model exists before the two devices are
  // added to it; each device owns its own map table.
  MapInput* input = model.addDevice(std::make_unique<MapInput>(model));
  MapOutput* output = model.addDevice(std::make_unique<MapOutput>(model));
  LivePacketFeed feed;
  QWidget host;
};

TEST_P(IoMapViewTest, NormalisedTableAndEditsWrittenBackAtOnce) {
  IoMapWidget* map = input->map;
  // Raw values run 0..1024 and the grid shows percent. 100 → 9.8, 200 → 19.5, 300 → 29.3, and 256
  // → 25, 512 → 50. With three inputs against five outputs, the grid repeats the last input for
  // the missing columns.
  map->setData({100, 200, 300}, {0, 256, 512, 768, 1024});
  map->setTitle("Lever map");
  IoMapView* view = show(map);
  // Five entries here, with three inputs and five outputs.
  EXPECT_EQ(view->button()->text(), "Edit Map (5)");
  EXPECT_EQ(map->inputValues().size(), 3) << "unequal until the first edit";
  QTest::mouseClick(view->button(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  ContentDialog* dialog = view->dialog();
  EXPECT_EQ(dialog->title(), "LEVER MAP");
  ASSERT_NE(dialog->button("Close"), nullptr);
  const TunerHeatmapTableParams& p = view->grid()->params();
  EXPECT_EQ(p.xLabels, (QStringList{"9.8", "19.5", "29.3", "29.3", "29.3"})) << "the last input repeated";
  EXPECT_EQ(p.yLabels, QStringList{"Output"});
  EXPECT_EQ(p.xTitle, "Input");
  EXPECT_EQ(p.gridValues, (QList<QList<double>>{{0, 25, 50, 75, 100}}));
  EXPECT_FALSE(p.showLive);
  EXPECT_EQ(view->chart()->chart()->series().size(), 1);
  EXPECT_TRUE(view->chart()->isVisibleTo(dialog));
  QTest::qWait(200);  // the curve's animation
  EXPECT_FALSE(test::saveScreenshot(dialog, "io_map_dialog_" + look()).isEmpty());

  // A cell typed beyond 100 stores raw 1024; the device holds the whole normalised table.
  view->grid()->canvas()->setFocus();
  // Double-clicking the centre of column 1's cell opens the cell editor, which takes the typed
  // text and commits on Return.
  QTest::mouseDClick(canvas(view), Qt::LeftButton, {}, view->grid()->cellRect(0, 1).center());
  ASSERT_TRUE(view->grid()->cellEditor());
  view->grid()->cellEditor()->selectAll();
  QTest::keyClicks(view->grid()->cellEditor(), "120");
  QTest::keyClick(view->grid()->cellEditor(), Qt::Key_Return);
  // The edit also writes the padded inputs, so both lists now have five entries. 120 is held at
  // raw 1024, the same as 100.
  ASSERT_TRUE(waitUntil([&] { return map->outputValues().value(1) == 1024; }));
  EXPECT_EQ(map->inputValues(), (QList<qint64>{100, 200, 300, 300, 300}));
  EXPECT_EQ(map->outputValues(), (QList<qint64>{0, 1024, 512, 768, 1024}));

  // The grid's column handlers: insert after the last, delete the first, the axis wizard.
  view->grid()->params().onInsertColumn(5);
  // Inserting after the last column repeats 300, as the last step from 300 to 300 is 0.
  EXPECT_EQ(map->inputValues().last(), 300) << "last step 0";
  EXPECT_EQ(view->button()->text(), "Edit Map (6)");
  view->grid()->params().onDeleteColumn(0);
  EXPECT_EQ(map->inputValues().size(), 5);
  view->grid()->params().onXLabelChanged(0, "nan");
  view->grid()->params().onXLabelChanged(0, "1e400");
  // Neither text gives a number, so the first input stays at 200, left there by the delete.
  EXPECT_EQ(map->inputValues().first(), 200) << "no number: nothing changes";
  view->grid()->params().onXLabelChanged(0, "12.5");
  // 12.5 % of 1024 = 128.
  EXPECT_EQ(map->inputValues().first(), 128);
  view->grid()->params().onXAxisValuesChanged({0, 50, 100});
  // 0, 50 and 100 % become raw 0, 512 and 1024. The table shrinks to three columns and the curve
  // to three points.
  EXPECT_EQ(map->inputValues(), (QList<qint64>{0, 512, 1024}));
  ASSERT_TRUE(waitUntil([&] { return view->grid()->params().xLabels == QStringList({"0", "50", "100"}); }));
  // The curve is looked up as a child of the chart view first, then as the chart's first series.
  auto* curve = view->chart()->findChild<QLineSeries*>();
  if (!curve) curve = qobject_cast<QLineSeries*>(view->chart()->chart()->series().value(0));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->count(), 3);

  // The table changed from outside (a configuration read) reaches the open dialog.
  map->setData({10}, {20});
  // The open view takes the new table at once. Raw 10 is about 0.98 %, shown as "1".
  EXPECT_EQ(view->table(), (io_map::Table{{10}, {20}}));
  EXPECT_EQ(view->grid()->params().xLabels, QStringList{"1"});
  EXPECT_EQ(IoMapView::pointTip(12.5, 100), "In: 12.5\nOut: 100");

  dialog->button("Close")->click();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() == nullptr; }));
  // Edits were written as they were made, so closing has nothing left to apply.
  EXPECT_EQ(map->inputValues(), QList<qint64>{10}) << "closing keeps every edit";
}

// An empty table shows a button without a count, one column at 0 and a text label instead of the
// curve. Inserting a column writes the point (0, 0) and brings the chart back.
TEST_P(IoMapViewTest, EmptyTableShowsOneColumnAndNoCurve) {
  IoMapView* view = show(output->map);
  EXPECT_EQ(view->button()->text(), "Edit Map");
  view->openDialog();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  EXPECT_EQ(view->grid()->params().xLabels, QStringList{"0"});
  EXPECT_EQ(view->grid()->params().gridValues, (QList<QList<double>>{{0}}));
  ASSERT_NE(view->emptyChart(), nullptr);
  EXPECT_TRUE(view->emptyChart()->isVisibleTo(view->dialog()));
  EXPECT_EQ(view->emptyChart()->text(), "0");
  EXPECT_FALSE(view->chart()->isVisibleTo(view->dialog()));
  QTest::qWait(30);
  EXPECT_FALSE(test::saveScreenshot(view->dialog(), "io_map_dialog_empty_" + look()).isEmpty());
  view->grid()->params().onInsertColumn(0);
  EXPECT_EQ(output->map->inputValues(), QList<qint64>{0}) << "the point (0, 0)";
  EXPECT_EQ(output->map->outputValues(), QList<qint64>{0});
  EXPECT_TRUE(view->chart()->isVisibleTo(view->dialog()));
}

// Many points: the curve's axes keep as many labels as fit, each whole, the ends labelled.
TEST_P(IoMapViewTest, CrowdedAxesKeepTheLabelsThatFit) {
  QList<qint64> xs, ys;
  // 24 points: x runs from 0 to 1012, which is 98.8 %, and y from 1024 down to 35, which is 3.4 %.
  // Those are the end labels expected below.
  for (int i = 0; i < 24; ++i) {
    xs.append(i * 44);
    ys.append(1024 - i * 43);
  }
  output->map->setData(xs, ys);
  IoMapView* view = show(output->map);
  view->openDialog();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  QTest::qWait(200);  // the curve's animation
  QChart* chart = view->chart()->chart();
  for (QAbstractAxis* axis : chart->axes()) {
    auto* category = qobject_cast<QCategoryAxis*>(axis);
    ASSERT_NE(category, nullptr);
    const bool vertical = axis->orientation() == Qt::Vertical;
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    const QStringList labels = category->categoriesLabels();
    ASSERT_GE(labels.size(), 2);
    EXPECT_LT(labels.size(), 24) << "thinned";
    EXPECT_EQ(labels.first(), vertical ? "3.4" : "0") << "the smallest value";
    EXPECT_EQ(labels.last(), vertical ? "100" : "98.8") << "the largest value";
    const QFontMetricsF metrics(category->labelsFont());
    double extent = metrics.height();
    if (!vertical)
      for (const QString& l : labels) extent = std::max(extent, metrics.horizontalAdvance(l));
    const double span = vertical ? chart->plotArea().height() : chart->plotArea().width();
    // Vertical labels take one font height each, and horizontal ones take the widest label. The
    // bound lets the labels together reach one extent past the plot span.
    EXPECT_LE(labels.size() * extent, span + extent) << "no two labels overlap";
    EXPECT_FALSE(category->truncateLabels());
  }
  EXPECT_FALSE(test::saveScreenshot(view->dialog(), "io_map_dialog_many_" + look()).isEmpty());
}

TEST_P(IoMapViewTest, LiveMarkerWhileConnectedWithALiveChannel) {
  // Channel 7, labelled OIL, is the live channel; its value of 512 in the packet is 50 % of 1024.
  // The packet's channel 3 is ignored.
  IoMapWidget* map = input->map;
  map->setData({0, 1024}, {0, 1024});
  map->setChannelLabel("OIL");
  map->setChannelId(7);
  feed.setPacket(packet({{3, 100}, {7, 512}}));
  IoMapView* view = show(map, true);
  view->openDialog();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  ASSERT_TRUE(view->liveValue().has_value()) << "taken over from the last packet when the dialog opens";
  EXPECT_DOUBLE_EQ(*view->liveValue(), 50.0);
  EXPECT_TRUE(view->grid()->params().showLive);
  EXPECT_EQ(view->grid()->params().liveX, 50.0);
  EXPECT_EQ(view->grid()->params().liveY, 0.0);
  EXPECT_EQ(view->grid()->params().xTitle, "OIL");
  EXPECT_EQ(view->grid()->params().liveColor, QColor(0xFF, 0xA5, 0x00));

  // Each new packet moves the marker at once: 256 gives 25.
  feed.setPacket(packet({{7, 256}}));
  EXPECT_DOUBLE_EQ(view->liveValue().value_or(-1), 25.0);
  EXPECT_EQ(view->grid()->params().liveX, 25.0) << "the grid follows";
  QTest::qWait(300);
  EXPECT_FALSE(test::saveScreenshot(view->dialog(), "io_map_dialog_live_" + look()).isEmpty());
  // A null packet keeps the last marker, a packet without channel 7 clears it, and 1024 brings it
  // back at 100.
  feed.setPacket(nullptr);
  EXPECT_TRUE(view->liveValue().has_value()) << "a state without a packet leaves the marker";
  feed.setPacket(packet({{3, 1}}));
  EXPECT_FALSE(view->liveValue().has_value()) << "a packet without the channel clears it";
  feed.setPacket(packet({{7, 1024}}));
  EXPECT_DOUBLE_EQ(view->liveValue().value_or(-1), 100.0);

  // Once disconnected, the marker is removed and later packets are ignored.
  view->setConnected(false);
  EXPECT_FALSE(view->liveValue().has_value()) << "disconnecting removes the marker";
  EXPECT_FALSE(view->grid()->params().showLive);
  feed.setPacket(packet({{7, 512}}));
  EXPECT_FALSE(view->liveValue().has_value()) << "no packets count while disconnected";
}

TEST_P(IoMapViewTest, MapOutputHasNoMarkerAndTheEditorShowsTheView) {
  // Although the view is connected and channel 7 is in the feed, a map output gets no marker and
  // keeps the "Input" title.
  output->map->setData({0, 512}, {0, 512});
  feed.setPacket(packet({{7, 512}}));
  IoMapView* view = show(output->map, true);
  view->openDialog();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  EXPECT_FALSE(view->liveValue().has_value());
  EXPECT_FALSE(view->grid()->params().showLive);
  EXPECT_EQ(view->grid()->params().xTitle, "Input");
  view->dialog()->reject();

  // The parameter editor shows a map node through the view it is given.
  ParameterEditor::setMapEditorView([this](IoMapWidget* map, IODeviceModel*, QWidget* parent) -> QWidget* {
    // The editor builds a map node's widget through this factory.
    return new IoMapView(map, &feed, false, parent);
  });
  DeviceParameter* mapNode = output->deviceParameter()->child(output->deviceParameter()->childCount() - 1);
  ASSERT_EQ(mapNode->name(), "Map");
  ParameterEditor editor(mapNode, &model, {}, &host);
  // The factory is cleared right after the editor is built, so no later test inherits it.
  ParameterEditor::setMapEditorView({});
  EXPECT_EQ(editor.form(), ParameterEditor::Form::view);
  auto* shown = editor.findChild<IoMapView*>();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->button()->text(), "Edit Map (2)");
}

// A view that was hidden while the device's table changed takes the new table when shown,
// so that its next edit does not write an old table back.
TEST_P(IoMapViewTest, HiddenViewTakesTheTableAgainWhenShown) {
  // The table changes while the view is hidden. After show, the button count and an edit both use
  // the new two-point table rather than {0},{0}.
  input->map->setData({0}, {0});
  IoMapView* view = show(input->map);
  view->hide();
  input->map->setData({10, 20}, {30, 40});
  view->show();
  EXPECT_EQ(view->button()->text(), "Edit Map (2)");
  view->openDialog();
  ASSERT_TRUE(waitUntil([&] { return view->dialog() && view->dialog()->isVisible(); }));
  // 50 % of 1024 = 512 goes to the first output; the inputs and the second output come from the
  // table set while hidden.
  view->grid()->params().onCellChanged(0, 0, 50, std::nullopt);
  EXPECT_EQ(input->map->inputValues(), (QList<qint64>{10, 20}));
  EXPECT_EQ(input->map->outputValues(), (QList<qint64>{512, 40}));
}

INSTANTIATE_TEST_SUITE_P(Looks, IoMapViewTest, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
