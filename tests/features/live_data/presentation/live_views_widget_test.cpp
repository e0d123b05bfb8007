// The alerts dialog and rule editor against the real alert holder, and the value views, each
// on its own: texts, badges and their update in place. Screenshots of both dialogs and the
// gauges in both looks.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "components/controls/toggle_switch.h"
#include "components/theme/app_style.h"
#include "core/platform/standard_folders.h"
#include "core/preferences/app_theme.h"
#include "features/live_data/data/live_data_alert_file_store.h"
#include "features/live_data/domain/live_data_alert_cubit.h"
#include "features/live_data/presentation/custom_slots_view.h"
#include "features/live_data/presentation/live_data_alert_badge.h"
#include "features/live_data/presentation/live_data_alerts_dialog.h"
#include "features/live_data/presentation/live_value_views.h"
#include "features/live_data/presentation/performance_gauges.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/task_result.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTest>

namespace oskro {
namespace {

using test::waitUntil;

// Runs every test once per theme mode: each test gets a fresh temporary folder as the standard
// folders' root and one alert cubit backed by the file store, and TearDown undoes both so the next
// run starts from the dark look with no folders set.
class LiveViews : public ::testing::TestWithParam<ThemeMode> {
 protected:
  // The application look is installed once for the whole suite, not per test.
  static void SetUpTestSuite() { test::installAppLook(); }
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    appTheme().setMode(GetParam());
  }
  void TearDown() override {
    platform::setStandardFolders(nullptr);
    appTheme().setMode(ThemeMode::dark);
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }
  // The 300 ms wait lets animations settle before the capture; the look suffix keeps the dark and
  // light screenshots from overwriting each other.
  void shot(QWidget* w, const QString& name) {
    QTest::qWait(300);
    EXPECT_FALSE(test::saveScreenshot(w, name + "_" + look()).isEmpty());
  }
  // Ids -1, 2 and 5 with names "b", "A" and "a": the dialog must drop the negative id and order
  // "A" (code 65) before "a" (code 97).
  static QList<LogChannel> channels() {
    return {LogChannel{-1, "b", {}}, LogChannel{2, "A", {}}, LogChannel{5, "a", {}}};
  }
  // Wraps the values in a shared data model so a test can hand `cubit.evaluate` a packet by
  // dereference.
  static DataLoggerPacket packet(std::vector<LogValue> values) {
    auto p = std::make_shared<DataLoggerDataModel>();
    p->data = std::move(values);
    return p;
  }

  QTemporaryDir dir;
  LiveDataAlertCubit cubit{std::make_shared<LiveDataAlertFileStore>()};
};

TEST_P(LiveViews, AlertsDialogOffersChannelsEditsRulesAndFollowsTheAlerts) {
  // With no channels nothing is offered, so a dialog built empty has its add button disabled.
  EXPECT_EQ(LiveDataAlertsDialog::offeredChannels({}).size(), 0);
  LiveDataAlertsDialog empty(&cubit, {});
  EXPECT_FALSE(empty.addAlertButton()->isEnabled()) << "no channels offered";

  test::runTask(cubit.loadForDevice("ZOZ1" + look()));  // a unit of its own per look
  auto* dialog = showLiveDataAlertsDialog(nullptr, &cubit, channels());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
  QStringList offered;
  for (const LogChannel& c : dialog->offered()) offered << c.name;
  EXPECT_EQ(offered, QStringList({"A", "a"})) << "id -1 left out; sorted by character codes";
  EXPECT_TRUE(dialog->emptyLabel()->isVisible());
  EXPECT_EQ(dialog->emptyLabel()->text(), "No alerts configured");

  // A new rule: the first channel, ">= greater or equal", an empty threshold.
  dialog->addAlertButton()->click();
  AlertRuleEditor* editor = dialog->editor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title(), "Add Alert");
  EXPECT_EQ(editor->channelBox()->currentText(), "A");
  EXPECT_EQ(editor->operatorBox()->currentText(), ">= greater or equal");
  EXPECT_TRUE(editor->thresholdEdit()->text().isEmpty());
  EXPECT_EQ(editor->thresholdEdit()->placeholderText(), "Threshold");
  shot(editor, "live_data_alert_editor_widget");
  // Texts that are no finite number keep the editor open.
  for (const char* text : {"", "abc", "nan", "inf", "-inf", "1e400", "12,5", "0x10"}) {
    editor->thresholdEdit()->setText(text);
    editor->button("Save")->click();
    EXPECT_TRUE(editor->isVisible()) << text;
    EXPECT_TRUE(cubit.state().rules.empty()) << text;
  }
  // Index 1 picks "a" (id 5), and index 0 of the operators is the strict "greater than" the rule
  // shows below; the spaces around 12 are trimmed.
  editor->channelBox()->setCurrentIndex(1);
  editor->operatorBox()->setCurrentIndex(0);
  editor->thresholdEdit()->setText(" 12 ");
  // Microseconds (milliseconds times 1000), matching the timestamp the new rule's id carries after
  // its channel id.
  const qint64 before = QDateTime::currentMSecsSinceEpoch() * 1000;
  editor->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return cubit.state().rules.size() == 1; }));
  const LiveDataAlertRule rule = cubit.state().rules.front();
  EXPECT_EQ(rule.channelId, 5);
  EXPECT_EQ(rule.channelName, "a");
  EXPECT_EQ(rule.op, LiveDataAlertOperator::greaterThan);
  EXPECT_DOUBLE_EQ(rule.threshold, 12.0);
  EXPECT_TRUE(rule.enabled);
  ASSERT_TRUE(rule.id.startsWith("5-"));
  // `mid(2)` skips the "5-" prefix; the stamp taken just before the save is a lower bound.
  EXPECT_GE(rule.id.mid(2).toLongLong(), before);
  ASSERT_TRUE(waitUntil([&] { return dialog->tiles().size() == 1; }));
  AlertRuleTile* tile = dialog->tiles().front();
  EXPECT_EQ(tile->mainLabel()->text(), "a > 12");

  // The tile follows the alert in place: no new tile per packet.
  cubit.evaluate(*packet({{5, 20}}));
  // With 20 above 12 the active alert moves the value into the main text and the rule text into
  // the caption.
  ASSERT_TRUE(waitUntil([&] { return tile->mainLabel()->text() == "a: 20 > 12"; }));
  EXPECT_EQ(tile->captionLabel()->text(), "a > 12");
  // The same pointer proves the tile was updated, not replaced.
  EXPECT_EQ(dialog->tiles().front(), tile);
  shot(dialog, "live_data_alerts_dialog_widget");

  // Editing keeps the id and the flag; the threshold opens with one decimal.
  tile->editButton()->click();
  editor = dialog->editor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->title(), "Edit Alert");
  // The stored 12 opens as "12.0"; the active text below shows the edited 2.5 as "2.50".
  EXPECT_EQ(editor->thresholdEdit()->text(), "12.0");
  EXPECT_EQ(editor->channelBox()->currentText(), "a");
  editor->thresholdEdit()->setText("2.5");
  editor->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return cubit.state().rules.front().threshold == 2.5; }));
  EXPECT_EQ(cubit.state().rules.front().id, rule.id);
  // The active alert keeps its old text until the next packet.
  cubit.evaluate(*packet({{5, 20}}));
  ASSERT_TRUE(waitUntil([&] {
    // The tile text changes only after this second evaluation, so the wait covers the new packet.
    return dialog->tiles().size() == 1 && dialog->tiles().front()->mainLabel()->text() == "a: 20 > 2.50";
  }));

  // Switching off, then deleting without a question.
  dialog->tiles().front()->toggle()->click();
  // The toggle only clears `enabled`; the rule stays until the delete button removes it, with no
  // confirmation step.
  ASSERT_TRUE(waitUntil([&] { return !cubit.state().rules.front().enabled; }));
  dialog->tiles().front()->deleteButton()->click();
  ASSERT_TRUE(waitUntil([&] { return cubit.state().rules.empty() && dialog->emptyLabel()->isVisible(); }));

  dialog->close();
}

TEST_P(LiveViews, ChannelPickerOffersFreeChannelsAndTheSlotsOwn) {
  const DeviceLiveDataChannels channels = {{1, "A"}, {2, "B"}, {3, "C"}};
  // Slots already use A and B, and the slot being changed holds B: B stays offered as its own, C
  // is free, A belongs to another slot; B is preselected.
  LiveChannelPickerDialog change({"A", "B"}, channels, {"B"});
  EXPECT_EQ(change.title(), "Select channel");
  EXPECT_EQ(change.candidates(), QStringList({"B", "C"}));
  EXPECT_EQ(change.choice(), QString("B"));
  // With every channel taken and no current one there are no candidates and no choice, so Apply
  // gives no result.
  LiveChannelPickerDialog full({"A", "B", "C"}, channels, {});
  EXPECT_TRUE(full.candidates().isEmpty());
  EXPECT_FALSE(full.choice());
  full.button("Apply")->click();
  EXPECT_FALSE(full.result()) << "nothing chosen: no result";
}

TEST_P(LiveViews, ValueViewsUpdateInPlaceWithBadges) {
  QWidget host;
  host.resize(1240, 420);
  auto* column = new QVBoxLayout(&host);
  auto* labels = new LabelView(&host);
  auto* gauges = new GaugeView({}, &host);
  column->addWidget(labels);
  column->addWidget(gauges);
  labels->setLook(QColor(0x4F, 0xC3, 0xF7), 1.0, false);
  gauges->setLook(QColor(0x4F, 0xC3, 0xF7), 1.0);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

  DeviceLiveDataResponseModel d;
  // Gearbox mode 3 with gear 2 is expected as "D2", take-up 7 as "Drive"; pedal 1023 reads 99 %
  // and clutch by wire 512 reads 50 %.
  d.mode = 3;
  d.gear = 2;
  d.clutchA = 7;
  d.torque = 350;
  d.temp = 85;
  d.speed = 120;
  d.rpm = 6900;
  d.pedal = 1023;
  d.clutchByWire = 512;
  d.brake = true;
  d.takeup = 7;
  LiveDataAlertState state;
  LiveDataAlertRule rule;
  rule.id = "t";
  rule.channelName = "engine torque";
  rule.op = LiveDataAlertOperator::greaterThan;
  rule.threshold = 10.5;
  // An active alert on "engine torque" at 350; grouped by channel it badges the labels' item 3 and
  // the gauges' "Engine torque" despite the different case.
  state.activeAlerts = {{rule, 350}};
  const ActiveAlertsByChannel alerts = activeAlertsByChannel(state);

  // Kept to show after the second update that item 0 is the same widget.
  const auto firstItem = labels->host(0);
  labels->setData(d, alerts);
  // The third argument is true here and false in the second call, where the take-up badge is gone.
  gauges->setData(d, alerts, true);
  EXPECT_EQ(labels->valueText(1), "7.0 bar");
  EXPECT_EQ(labels->valueText(3), "350 Nm");
  EXPECT_TRUE(labels->host(3)->badgeShown());
  EXPECT_EQ(*labels->host(3)->badge()->label(), "350 > 10.5");
  EXPECT_FALSE(labels->host(0)->badgeShown());
  EXPECT_TRUE(gauges->hostFor("Engine torque")->badgeShown());
  EXPECT_EQ(gauges->bar("Acceleration Pedal")->captionText(), "99 / 100.0 %");
  EXPECT_EQ(gauges->bar("Clutch")->captionText(), "50 / 100.0 %");
  EXPECT_EQ(gauges->bar("Clutch A")->captionText(), "7 / 2000.0 Kpi");
  EXPECT_EQ(gauges->gearDisplay()->gearText(), "D2");
  ASSERT_TRUE(gauges->gearDisplay()->takeup());
  EXPECT_EQ(gauges->gearDisplay()->takeup()->text, "Drive");
  EXPECT_TRUE(gauges->brake()->pressed());
  EXPECT_DOUBLE_EQ(gauges->brake()->opacity(), 1.0);
  EXPECT_EQ(gauges->speedGauge()->valueText(), "120");
  // The first value shows at once; later ones move the needle over 250 ms.
  EXPECT_DOUBLE_EQ(gauges->speedGauge()->shownFraction(), 120.0 / 300);
  shot(&host, "live_value_views");

  // 600 is past the range: the text is held at "300" and the target at 1.0, while the shown
  // fraction still animates towards it.
  d.speed = 600;
  d.brake = false;
  // Empty alerts here remove both badges set by the first update.
  gauges->setData(d, {}, false);
  labels->setData(d, {});
  EXPECT_EQ(gauges->speedGauge()->valueText(), "300");
  EXPECT_DOUBLE_EQ(gauges->speedGauge()->targetFraction(), 1.0);
  EXPECT_LT(gauges->speedGauge()->shownFraction(), 1.0);
  ASSERT_TRUE(waitUntil([&] { return gauges->speedGauge()->shownFraction() == 1.0; }));
  EXPECT_FALSE(gauges->gearDisplay()->takeup()) << "no take-up badge without a connected ZOZ";
  EXPECT_FALSE(labels->host(3)->badgeShown());
  EXPECT_FALSE(gauges->hostFor("Engine torque")->badgeShown());
  // With the brake released its label drops to weight 500.
  EXPECT_EQ(gauges->brake()->labelWeight(), 500);
  EXPECT_EQ(labels->host(0), firstItem) << "updated in place";

  // Compact: the six items wrap, centred.
  labels->setLook(QColor(0x4F, 0xC3, 0xF7), 0.65, true);
  labels->resize(400, labels->heightForWidth(400));
  EXPECT_GT(labels->heightForWidth(400), labels->host(0)->height());
  // The item width follows the scale: 92 pixels at 0.65 and 130 at 2.
  EXPECT_EQ(LabelView::itemWidth(0.65), 92);
  EXPECT_EQ(LabelView::itemWidth(2), 130);

  // A count of 150 is shown as "99", and -3 below as "0".
  CollapsedLiveDataButton button(Qt::cyan, 150, false, nullptr);
  EXPECT_EQ(button.objectName(), "collapsed-custom-floating");
  EXPECT_EQ(button.countText(), "99");
  button.setCount(-3);
  EXPECT_EQ(button.countText(), "0");
  // The live dot is invisible while not live; `setLive(true)` fades it in rather than showing it
  // at once, hence the wait.
  EXPECT_DOUBLE_EQ(button.dotOpacity(), 0.0);
  button.setLive(true);
  ASSERT_TRUE(waitUntil([&] { return button.dotOpacity() == 1.0; }));

  // Without text the badge is a circle of the given diameter; with text it widens into a pill that
  // pulses once shown.
  LiveDataAlertBadge circle(16);
  EXPECT_EQ(circle.size(), QSize(16, 16));
  LiveDataAlertBadge pill(16, QString("350 > 10.5"));
  EXPECT_GT(pill.width(), 16);
  pill.show();
  EXPECT_TRUE(pill.pulsing());
  // The pulse must dim below 0.8 within two seconds.
  ASSERT_TRUE(waitUntil([&] { return pill.pulseOpacity() < 0.8; }, 2000));
}

// Names the two runs "dark" and "light" after the parameter.
INSTANTIATE_TEST_SUITE_P(Looks, LiveViews, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
