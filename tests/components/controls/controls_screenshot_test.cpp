/*
 * Renders the application's controls in the dark and the light theme and writes each result as a
 * screenshot image. Before each test the fixture installs the app style and sets the theme mode
 * from the test parameter, and afterwards it restores the theme defaults. The fixture holds a
 * theme platform guard and a timing scale guard of 0.01 for its whole lifetime. The gallery test
 * builds one page of tiles, icon buttons, switches, rings, a tree and a flyout, waits for any
 * running ring animation to finish, then shoots the page and the opened flyout. A second test
 * shoots a confirmation dialog.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "components/controls/action_tile_button.h"
#include "components/controls/circular_gradient_progress.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/controls/controlled_tree_view.h"
#include "components/controls/hover_icon_button.h"
#include "components/controls/multi_select_flyout.h"
#include "components/controls/progress_ring.h"
#include "components/controls/toggle_switch.h"
#include "components/theme/app_style.h"
#include "core/base/timing.h"
#include "support/screenshot.h"
#include "support/theme_platform.h"

namespace oskro {
namespace {

// The coroutine finishes only when the given timer times out. The gallery passes a timer it never
// starts, so the returned task stays pending while the test runs.
QCoro::Task<> waitOn(QTimer* gate) { co_await qCoro(gate, &QTimer::timeout); }

class ControlScreenshots : public ::testing::TestWithParam<ThemeMode> {
 protected:
  void SetUp() override {
    style.install();
    appTheme().setMode(GetParam());
  }
  void TearDown() override { appTheme().applyDefaults(); }
  // Builds the image name from the control and the theme. For example, "gallery" in dark mode
  // gives control_gallery_dark.
  QString name(const char* control) const {
    return QStringLiteral("control_%1_%2").arg(control, GetParam() == ThemeMode::dark ? "dark" : "light");
  }
  // Processes pending events first, so queued layout and paint work reaches the widget before
  // capture. An empty path from saveScreenshot counts as a failed expectation.
  void shoot(QWidget* w, const char* control) {
    QCoreApplication::processEvents();
    EXPECT_FALSE(test::saveScreenshot(w, name(control)).isEmpty());
  }

  // Members are built in declaration order, so the platform guard exists before the style is built
  // from appTheme(). All three live until the fixture is destroyed, which is after TearDown.
  test::ThemePlatformGuard platform;
  AppStyle style{appTheme()};
  // Scales timings to 0.01, so ring animations end well within the two-second waits below.
  timing::ScaleGuard fast{0.01};
};

TEST_P(ControlScreenshots, Gallery) {
  QWidget page;
  // The surface role together with WA_StyledBackground lets the installed style paint the page
  // background, so the screenshot shows the theme's surface colour.
  page.setProperty("role", "surface");
  page.setAttribute(Qt::WA_StyledBackground, true);
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(20, 20, 20, 20);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  // This timer is not started, so each task waiting on its timeout stays pending.
  QTimer never;
  grid->addWidget(new ActionTileButton(Icon::upload, "Write configuration", "Send to the unit",
                                       [&] { return waitOn(&never); }, accentColors()[5], true),
                  0, 0);
  // Kept as a pointer so it can be clicked once the page is exposed. Its action then waits on the
  // unstarted timer.
  auto* busy = new ActionTileButton(Icon::download, "Read configuration", "From the unit",
                                    [&] { return waitOn(&never); }, accentColors()[6], false);
  grid->addWidget(busy, 1, 0);
  // Passes no action, unlike the two tiles above.
  grid->addWidget(new ActionTileButton(Icon::refresh, "Reset unit", "Not connected", nullptr, accentColors()[5], true),
                  2, 0);
  auto* buttons = new QWidget;
  auto* row = new QHBoxLayout(buttons);
  row->addWidget(new HoverIconButton(Icon::add, 10, 25, std::nullopt, nullptr));
  row->addWidget(new HoverIconButton(Icon::edit, 10, 25, std::nullopt, nullptr));
  row->addWidget(new HoverIconButton(Icon::trash, 10, 25, QColor(Qt::yellow), nullptr));
  auto* on = new ToggleSwitch;
  on->setChecked(true);
  row->addWidget(on);
  row->addWidget(new ToggleSwitch);
  auto* off = new ToggleSwitch;
  off->setEnabled(false);
  row->addWidget(off);
  row->addWidget(new ProgressRing(24));
  row->addStretch(1);
  grid->addWidget(buttons, 3, 0);
  // The rings sit on the dark overlay of the firmware loader, as in the application.
  auto* overlay = new QWidget;
  overlay->setAttribute(Qt::WA_StyledBackground, true);
  // The background is black at alpha 190 of 255 with rounded corners. It is painted only because
  // of WA_StyledBackground.
  overlay->setStyleSheet("background: rgba(0, 0, 0, 190); border-radius: 8px;");
  auto* rings = new QVBoxLayout(overlay);
  // The rings are set to 0.42 and to 1.0 with a label. If either is still animating toward its
  // value when shown, the loop after the click waits for it.
  rings->addWidget(new CircularGradientProgress(0.42), 0, Qt::AlignCenter);
  rings->addWidget(new CircularGradientProgress(1.0, QString("Done")), 0, Qt::AlignCenter);
  // Spans rows 0 to 3 of column 1 (row span 4, column span 1).
  grid->addWidget(overlay, 0, 1, 4, 1);

  // Each item uses its own address as its key, which stays unique while the shared pointer lives.
  // setExpanded below looks the item up by that key.
  const auto treeRow = [](QString text, ControlledTreeItems children = {}) {
    auto item = std::make_shared<ControlledTreeItem>();
    item->key = item.get();
    item->makeRow = [text](QWidget* parent) -> QWidget* { return new QLabel(text, parent); };
    item->children = std::move(children);
    return item;
  };
  auto inputs = treeRow("Inputs", {treeRow("Analog input 1"), treeRow("Speed sensor")});
  auto tree = new ControlledTreeView;
  tree->setItems({inputs, treeRow("CAN bus 1", {treeRow("Bit rate")})});
  tree->setExpanded(inputs->key, true);
  tree->setFixedSize(260, 200);
  grid->addWidget(tree, 0, 2, 3, 1);
  // The arguments are the items, the initial selection (Engine speed, then Gear), the label
  // function, no report callback, the empty-choice text, the filter placeholder, no colour
  // callback, and true for multiple choice.
  auto* flyout = new MultiSelectFlyout({"Gear", "Engine speed", "Output shaft speed", "Oil temperature"},
                                       {"Engine speed", "Gear"}, [](const QVariant& v) { return v.toString(); },
                                       nullptr, "Not selected", "Filter...", nullptr, true);
  flyout->setFixedWidth(260);
  grid->addWidget(flyout, 3, 2);
  page.resize(860, 360);
  page.show();
  // Waiting for exposure makes sure the page is laid out and painted before the click and the
  // capture.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // Clicking the read tile starts its action, which never completes, so the gallery shows that
  // tile while its action is pending.
  QTest::mouseClick(busy, Qt::LeftButton);
  // Waits only on rings whose animation is still running; a ring already at rest would never emit
  // finished. With timings at 0.01 each wait ends well under the 2000 ms allowed.
  for (auto* ring : page.findChildren<CircularGradientProgress*>()) {
    if (ring->animation()->state() == QAbstractAnimation::Running) {
      QSignalSpy done(ring->animation(), &QVariantAnimation::finished);
      ASSERT_TRUE(done.wait(2000));
    }
  }
  shoot(&page, "gallery");

  // The flyout is its own window, so it is shot separately after it is exposed. Typing "e" narrows
  // the list before the capture.
  flyout->open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout->flyout()));
  QTest::keyClicks(flyout->filterEdit(), "e");
  shoot(flyout->flyout(), "flyout");
  flyout->close();
}

TEST_P(ControlScreenshots, ConfirmationDialog) {
  // The dialog is shown on its own, with no parent.
  ConfirmationDialog dialog("Clear Logs?", "This will remove all recorded data and reset the plots.", "Yes", "No");
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  shoot(&dialog, "confirmation_dialog");
}

// The name generator gives the two instances dark and light suffixes instead of numeric indices.
INSTANTIATE_TEST_SUITE_P(Looks, ControlScreenshots, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
