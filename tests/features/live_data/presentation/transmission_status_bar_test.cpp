// The transmission bar end to end in the real window against a simulated unit streaming
// changing values: modes from the settings page, alerts badging a value, custom slots docked
// and floating, a new bar keeping the slots, and unplugging.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "core/storage/perspective_store.h"
#include "features/live_data/presentation/custom_slots_view.h"
#include "features/live_data/presentation/live_data_alert_badge.h"
#include "features/live_data/presentation/live_data_alerts_dialog.h"
#include "features/live_data/presentation/live_value_views.h"
#include "features/live_data/presentation/live_view_motion.h"
#include "features/live_data/presentation/performance_gauges.h"
#include "live_window.h"
#include "shell/presentation/live_data_entry.h"

namespace oskro {
namespace {

using test::waitUntil;

// A picture of an outgoing view still fading inside `w`.
bool fading(const QWidget* w) {
  for (auto* picture : w->findChildren<QWidget*>("fadingPicture"))
    if (picture->isVisible()) return true;
  return false;
}

template <class W>
W* openTop() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) return d;
  return nullptr;
}

class BarFlow : public test::LiveWindow {
 protected:
  void setMode(const QString& label) {
    app->router->go(routes::settings);
    QComboBox* combo = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (combo = app->window->findChild<QComboBox*>("liveDataCombo")) != nullptr; }));
    const int index = combo->findText(label, Qt::MatchFixedString);
    ASSERT_GE(index, 0) << label.toStdString();
    combo->setCurrentIndex(index);
  }
  bool waitMode(LiveDataDisplayMode mode) {
    return waitUntil([&] { return bar() && bar()->settingsApplied() && bar()->mode() == mode; }, 5000);
  }
  // A page without the bar, and back: the bar is made anew.
  bool makeBarAgain() {
    QPointer<TransmissionStatusBar> old = bar();
    app->router->go(routes::dataLogger);
    if (!waitUntil([&] {
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
          return !old;
        }))
      return false;
    app->router->go(routes::home);
    return waitUntil([&] { return bar() != nullptr; });
  }
  QString pickChannel(const QString& name) {
    LiveChannelPickerDialog* picker = nullptr;
    if (!waitUntil([&] { return (picker = openTop<LiveChannelPickerDialog>()) != nullptr; })) return "no picker";
    picker->choose(name);
    picker->button("Apply")->click();
    return {};
  }
};

TEST_P(BarFlow, FillsFollowsSwitchesModesBadgesAlertsAndEmptiesOnUnplug) {
  startConnected();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return bar() && bar()->latest().has_value(); }, 8000)) << "the first packet fills the bar";
  ASSERT_GE(channelOf("Engine RPM"), 0);
  streamChangingValues();
  // Gauge mode: the dials follow the unit (RPM sweeps), the rev limiter sets the range.
  ASSERT_TRUE(waitUntil([&] { return bar()->gaugeView() && bar()->gaugeView()->isVisible(); }));
  CircularGauge* rpm = bar()->gaugeView()->rpmGauge();
  EXPECT_DOUBLE_EQ(rpm->options().max, 7000);
  EXPECT_EQ(rpm->options().redZoneFrom, 6800.0);
  QSet<QString> seen;
  ASSERT_TRUE(waitUntil([&] {
    seen << rpm->valueText();
    return seen.size() >= 4;
  }, 8000)) << "RPM follows the unit";
  shot("transmission_bar_gauges");

  // A rule added in the dialog badges the RPM value, then clears when it falls again.
  LiveDataAlertsDialog* dialog = openLiveDataAlertsDialog(app->context, app->window.get());
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(dialog->addAlertButton()->isEnabled());
  dialog->addAlertButton()->click();
  AlertRuleEditor* editor = dialog->editor();
  ASSERT_TRUE(editor);
  const int rpmIndex = editor->channelBox()->findText(
      [&] {
        for (const auto& c : bar()->availableChannels())
          if (c.channelId == channelOf("Engine RPM")) return c.name;
        return QString();
      }());
  ASSERT_GE(rpmIndex, 0);
  editor->channelBox()->setCurrentIndex(rpmIndex);
  editor->thresholdEdit()->setText(" 5000 ");
  shot("live_data_alert_editor");
  editor->button("Save")->click();
  ASSERT_TRUE(waitUntil([&] { return alerts().state().rules.size() == 1; }));
  AlertBadgeHost* rpmHost = bar()->gaugeView()->hostFor("Engine RPM");
  ASSERT_TRUE(waitUntil([&] { return rpmHost->badgeShown(); }, 8000)) << "the RPM crosses 5000";
  EXPECT_TRUE(rpmHost->badge()->label()->contains(">= 5000"));
  shot("live_data_alerts_dialog");
  dialog->close();
  shot("transmission_bar_gauges_alert");
  ASSERT_TRUE(waitUntil([&] { return !rpmHost->badgeShown(); }, 8000)) << "and falls back below it";

  // The modes follow the settings page. The body keeps the gauges' height when the labels come
  // in and reaches the labels' own height once its size animation ends; meanwhile a picture of
  // the gauges fades out over the labels fading in.
  const int gaugeHeight = bar()->body()->height();
  int heightAtSwitch = -1;
  bool gaugesFading = false;
  QMetaObject::Connection atSwitch = QObject::connect(bar(), &TransmissionStatusBar::settingsAppliedChanged, [&] {
    if (heightAtSwitch >= 0 || bar()->mode() != LiveDataDisplayMode::showAsLabel) return;
    heightAtSwitch = bar()->body()->maximumHeight();
    gaugesFading = fading(bar()->body());
  });
  setMode("Label");
  ASSERT_TRUE(waitMode(LiveDataDisplayMode::showAsLabel));
  QObject::disconnect(atSwitch);
  ASSERT_TRUE(waitUntil([&] { return bar()->labelView() && bar()->labelView()->isVisible(); }));
  EXPECT_FALSE(bar()->gaugeView()->isVisible());
  EXPECT_EQ(heightAtSwitch, gaugeHeight);
  EXPECT_TRUE(gaugesFading);
  ASSERT_TRUE(waitUntil([&] {
    QWidget* body = bar()->body();
    return body->maximumHeight() == QWIDGETSIZE_MAX && body->height() == body->sizeHint().height() &&
           !fading(body) && !bar()->labelView()->graphicsEffect();
  })) << "the size animation and the cross-fade end";
  EXPECT_LT(bar()->body()->height(), gaugeHeight);
  ASSERT_TRUE(waitUntil([&] { return bar()->labelView()->valueText(3).endsWith(" Nm"); }));
  shot("transmission_bar_labels");
  setMode("Hidden");
  ASSERT_TRUE(waitMode(LiveDataDisplayMode::hide));
  EXPECT_FALSE(bar()->bodyShown());
  EXPECT_EQ(bar()->height(), 0);
  EXPECT_FALSE(bar()->floatingPanel());
  setMode("Gauge");
  ASSERT_TRUE(waitMode(LiveDataDisplayMode::showAsGauge));
  // The compact form below 820 pixels shows the labels.
  app->window->resize(780, 860);
  ASSERT_TRUE(waitUntil([&] { return bar()->compact() && bar()->labelView()->isVisible(); }));
  shot("transmission_bar_compact");
  app->window->resize(1400, 860);

  // Unplugging empties the bar.
  enumerator->unplug(unit->portName());
  unit.reset();
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !bar();
  }, 8000)) << "the bar goes with the unit";
}

TEST_P(BarFlow, CustomSlotsFloatDragCollapseDockAndSurviveANewBar) {
  AppConfig settings;
  settings.showLiveData = LiveDataDisplayMode::custom;
  startConnected(settings);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitMode(LiveDataDisplayMode::custom));
  ASSERT_TRUE(waitUntil([&] { return bar()->customLoaded() && bar()->floatingPanel(); }));
  streamChangingValues();
  FloatingLiveValuePanel* panel = bar()->floatingPanel();
  EXPECT_FALSE(bar()->bodyShown()) << "floating: nothing docked in the bar";
  // At the first packet the empty state is stored once.
  ASSERT_TRUE(waitUntil([&] { return bar()->lastStoredCustomState().has_value(); }, 8000));

  // Add a slot from the panel: the picker offers the enabled channels.
  QString rpmName;
  for (const auto& c : bar()->availableChannels())
    if (c.channelId == channelOf("Engine RPM")) rpmName = c.name;
  ASSERT_FALSE(rpmName.isEmpty());
  panel->customView()->addButton()->click();
  ASSERT_EQ(pickChannel(rpmName), "");
  ASSERT_TRUE(waitUntil([&] { return bar()->customState().slotNames == QStringList{rpmName}; }));
  ASSERT_TRUE(waitUntil([&] { return panel->customView()->cards().size() == 1 &&
                                     panel->customView()->cards()[0]->valueText() != "N/A"; }, 8000));
  // A tap on the card offers its own channel, preselected; "Cancel" changes nothing.
  QTest::mouseClick(panel->customView()->cards()[0], Qt::LeftButton);
  LiveChannelPickerDialog* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (picker = openTop<LiveChannelPickerDialog>()) != nullptr; }));
  EXPECT_EQ(picker->choice(), rpmName);
  EXPECT_TRUE(picker->candidates().contains(rpmName));
  picker->button("Cancel")->click();
  ASSERT_TRUE(waitUntil([&] { return !openTop<LiveChannelPickerDialog>(); }));
  EXPECT_EQ(bar()->customState().slotNames, QStringList{rpmName});
  const QSize window = app->window->size();
  EXPECT_EQ(panel->targetGeometry().size(), customPanelSize(std::nullopt, QSizeF(window)).toSize());
  // The shadow lies just below the panel, in the light accent shade, 8 pixels down.
  auto shadowFollows = [&] {
    ShapeShadow* shadow = panel->shadow();
    if (!shadow || !shadow->isVisible() || shadow->shape() != panel->geometry()) return false;
    const QWidget* parent = panel->parentWidget();
    const int below = parent->children().indexOf(shadow), above = parent->children().indexOf(panel);
    return below >= 0 && below < above;
  };
  ASSERT_TRUE(waitUntil(shadowFollows));
  EXPECT_EQ(panel->shadow()->look().offset, QPoint(0, 8));
  EXPECT_EQ(panel->shadow()->look().blur, 26);
  EXPECT_EQ(panel->shadow()->look().spread, 3);
  EXPECT_NEAR(panel->shadow()->look().color.alphaF(), 0.35, 0.01);
  shot("floating_panel_expanded");

  // Dragged with the mouse, stopped 16 pixels inside the window.
  QWidget* header = panel->header();
  const QPoint start = header->rect().center();
  QTest::mousePress(header, Qt::LeftButton, {}, start);
  for (int i = 1; i <= 5; ++i) {
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(-400 * i, -400 * i)),
                     header->mapToGlobal(QPointF(start + QPoint(-400 * i, -400 * i))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(header, &move);
  }
  QTest::mouseRelease(header, Qt::LeftButton, {}, start + QPoint(-2000, -2000));
  EXPECT_EQ(panel->pos(), QPoint(16, 16));
  EXPECT_TRUE(shadowFollows()) << "the shadow moves with the drag";
  ASSERT_TRUE(waitUntil([&] { return bar()->storesIdle(); }));
  EXPECT_TRUE(bar()->lastStoredCustomState()->contains(R"("x":16.0,"y":16.0)"));

  // Collapse keeps the right edge. The expanded face fades and shrinks away as a picture while
  // the circle fades and grows in; then only the circle is left, with the smaller shadow.
  const int right = panel->targetGeometry().right();
  static_cast<QToolButton*>(panel->collapseButton())->click();
  EXPECT_TRUE(fading(panel));
  EXPECT_FALSE(panel->customView()->isVisible());
  auto* growing = dynamic_cast<FadeScaleEffect*>(panel->collapsedButton()->graphicsEffect());
  ASSERT_TRUE(growing);
  EXPECT_LT(growing->scale(), 1.0);
  ASSERT_TRUE(waitUntil([&] { return panel->collapsedFace() && panel->targetGeometry().width() == 74; }));
  EXPECT_EQ(panel->targetGeometry().right(), right);
  ASSERT_TRUE(waitUntil([&] {
    return panel->geometry() == panel->targetGeometry() && !fading(panel) &&
           !panel->collapsedButton()->graphicsEffect() && shadowFollows();
  })) << "the switch of faces ends";
  EXPECT_EQ(panel->shadow()->look().blur, 20);
  EXPECT_EQ(panel->shadow()->look().spread, 1);
  EXPECT_EQ(panel->collapsedButton()->countText(), "1");
  EXPECT_TRUE(panel->collapsedButton()->live());
  shot("floating_panel_collapsed");
  // Expand and dock: the slots move into the bar.
  panel->collapsedButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !panel->collapsedFace(); }));
  QPointer<ShapeShadow> shadow = panel->shadow();
  static_cast<QToolButton*>(panel->dockButton())->click();
  ASSERT_TRUE(waitUntil([&] { return !bar()->floatingPanel() && bar()->bodyShown(); }));
  ASSERT_TRUE(waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !shadow;
  })) << "the shadow goes with the panel";
  ASSERT_TRUE(waitUntil([&] { return bar()->dockedCustomView() && bar()->dockedCustomView()->cards().size() == 1; }));
  shot("transmission_bar_custom_docked");
  ASSERT_TRUE(waitUntil([&] { return bar()->storesIdle(); }));
  const QString stored = *bar()->lastStoredCustomState();
  EXPECT_TRUE(stored.contains(R"("floating":false,"collapsed":false)")) << stored.toStdString();

  // A page without the bar, and back: a new bar loads the same slots.
  ASSERT_TRUE(makeBarAgain());
  ASSERT_TRUE(waitUntil([&] { return bar()->customLoaded(); }));
  EXPECT_EQ(bar()->customState().slotNames, QStringList{rpmName});
  EXPECT_FALSE(bar()->customState().floating);
  // Floating again shows the expanded face where it was left.
  static_cast<QToolButton*>(bar()->floatButton())->click();
  ASSERT_TRUE(waitUntil([&] { return bar()->floatingPanel() != nullptr; }));
  EXPECT_FALSE(bar()->floatingPanel()->collapsedFace());
  EXPECT_EQ(bar()->floatingPanel()->targetGeometry().topLeft(), QPoint(16, 16));
}

// File logging has one owner, the main window's flag: a bar made again applies an unchanged
// "saveLogsToFile" setting without undoing the user's "Stop Logging". Settings saved quickly one
// after another end on the last.
TEST_P(BarFlow, ANewBarKeepsTheUsersLoggingCommandAndQuickSettingsEndOnTheLast) {
  AppConfig settings;
  settings.saveLogsToFile = true;
  startConnected(settings);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitUntil([&] { return home()->liveLogSaving() && liveData().fileLoggingEnabled(); }, 8000))
      << "the setting turns logging on";
  ASSERT_TRUE(waitUntil([&] { return home()->command("Stop Logging") != nullptr; }));
  home()->command("Stop Logging")->click();
  ASSERT_TRUE(waitUntil([&] { return !home()->liveLogSaving() && !liveData().fileLoggingEnabled(); }));

  ASSERT_TRUE(makeBarAgain());
  ASSERT_TRUE(waitUntil([&] { return bar()->settingsApplied(); }));
  QTest::qWait(100);
  EXPECT_FALSE(home()->liveLogSaving());
  EXPECT_FALSE(liveData().fileLoggingEnabled());
  EXPECT_TRUE(home()->command("Start Logging"));

  const std::vector<LiveDataDisplayMode> modes = {LiveDataDisplayMode::showAsLabel, LiveDataDisplayMode::hide,
                                                   LiveDataDisplayMode::custom, LiveDataDisplayMode::showAsGauge,
                                                   LiveDataDisplayMode::showAsLabel, LiveDataDisplayMode::custom};
  std::vector<QCoro::Task<>> saves;
  for (LiveDataDisplayMode mode : modes) {
    settings.showLiveData = mode;
    settings.themeModeIndex = int(GetParam());
    saves.push_back(AppConfigStore::save(settings));
  }
  for (auto& save : saves) test::runTask(std::move(save));
  ASSERT_TRUE(waitMode(modes.back()));
  QTest::qWait(200);
  EXPECT_EQ(bar()->mode(), modes.back()) << "no earlier load lands after the last";
  EXPECT_TRUE(bar()->floatingPanel()) << "the last mode's floating panel stands";
  EXPECT_FALSE(liveData().fileLoggingEnabled()) << "the unchanged setting is not applied again";
}

INSTANTIATE_TEST_SUITE_P(Looks, BarFlow, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
