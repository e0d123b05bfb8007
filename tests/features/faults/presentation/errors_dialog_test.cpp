/*
 * Tests the problems dialog opened by showErrorsDialog against a simulated unit: the loading ring
 * on page 0, the empty page 1, the fault list on page 2 and the failure page 3 of its stacked
 * content. The fixture registers a real repository in the locator, seeds four faults, installs the
 * app look and shows a host window. TearDown deletes leftover dialogs, unregisters the repository,
 * drops the link and resets the theme, in that order. Clearing is checked for its overlay,
 * disabled button, minimum wait of kAfterClear and one call of the refresh callback; a refused
 * clear must undo all of that. Screenshots of each page are saved in the dark and light themes.
 */
#include "features/faults/presentation/errors_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include "components/controls/info_bar.h"
#include "components/controls/progress_ring.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "core/preferences/app_theme.h"
#include "support/app_test_support.h"
#include "support/screenshot.h"
#include "support/simulated_unit.h"
#include "support/unit_link.h"
#include "support/task_result.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::SimulatedUnit;
using test::waitUntil;
using Misbehaviour = SimulatedUnit::Misbehaviour;

// Defaults to type 1, mode 0 and category 2 and adds no parameters, which gives the "Type: 1,
// Mode: 0, Category: 2" lines.
cmd::FaultItem fault(std::uint32_t id, std::uint32_t component, std::uint32_t type = 1, std::uint32_t mode = 0,
                     std::uint32_t category = 2) {
  cmd::FaultItem item;
  item.set_faultid(id);
  item.set_componentid(component);
  item.set_type(type);
  item.set_mode(mode);
  item.set_category(category);
  return item;
}

class ErrorsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(database.ok());
    link = std::make_unique<test::UnitLink>(unit);
    // The dialog is given whatever the locator holds, so this registration must happen before
    // open().
    locator().registerSingleton<DeviceErrorRepository>(std::make_shared<DeviceErrorRepositoryImpl>());
    // Out of order; one without texts; one without a component.
    unit.setFaults({fault(5, 3, 2, 1, 4), fault(1, 1), fault(4242, 99), fault(2, 0)});
    test::installAppLook();
    window.resize(900, 700);
    window.show();
  }
  void TearDown() override {
    // Dialogs still parented to the window are deleted first, before the repository is
    // unregistered and the link is dropped.
    for (auto* d : window.findChildren<QDialog*>()) delete d;
    locator().unregister<DeviceErrorRepository>();
    link.reset();
    // Screenshot runs change the theme mode, so each test ends back on the defaults.
    appTheme().applyDefaults();
  }
  ProblemsDialog* open() {
    // The refresh callback only counts its calls, so tests can check that a clear calls it exactly
    // once or not at all.
    return showErrorsDialog(&window, locator().get<DeviceErrorRepository>(), [this] { ++refreshed; });
  }
  // Index into the stacked widget: 0 ring, 1 no problems, 2 list, 3 failure, as the tests below
  // expect.
  static int page(ProblemsDialog* d) { return d->findChild<QStackedWidget*>("problemsContent")->currentIndex(); }
  static QStringList lines(ProblemsDialog* d) {
    QStringList out;
    // Every line label in child order: a header per fault, then optional component and type lines.
    for (auto* l : d->findChildren<QLabel*>("faultLine")) out << l->text();
    return out;
  }

  timing::ScaleGuard fast{0.05};
  test::ShippedDatabaseRoot database;
  SimulatedUnit unit;
  std::unique_ptr<test::UnitLink> link;
  QWidget window;
  int refreshed = 0;
};

TEST_F(ErrorsDialogTest, ListsFaultsByNumberWithTheirLines) {
  auto* d = open();
  EXPECT_EQ(d->title(), "Problems");
  EXPECT_EQ(page(d), 0) << "a ring while the list is read";
  ASSERT_TRUE(waitUntil([&] { return page(d) == 2; }));
  // Sorted by number: 1, 2, 5, 4242. Fault 2 on component 0 has no Component line, and fault 4242
  // has no text, so it reads "Unknown error" and shows its raw component id 99.
  EXPECT_EQ(lines(d), (QStringList{"#1: Open circuit", "Component: Pressure regulator A", "Type: 1, Mode: 0, Category: 2",
                                   "#2: Short circuit to ground", "Type: 1, Mode: 0, Category: 2",
                                   "#5: Signal above range", "Component: Pressure regulator C",
                                   "Type: 2, Mode: 1, Category: 4", "#4242: Unknown error", "Component: 99",
                                   "Type: 1, Mode: 0, Category: 2"}));
  // The dialog must stay within 520 by 420 even with four faults listed.
  EXPECT_LE(d->width(), 520);
  EXPECT_LE(d->height(), 420);
  d->button("Close")->click();
  // Close ends with the dialog gone from the window's children, not only hidden.
  ASSERT_TRUE(waitUntil([&] { return window.findChildren<ProblemsDialog*>().isEmpty(); }));
}

TEST_F(ErrorsDialogTest, ClearShowsTheOverlayReloadsAndCallsBack) {
  auto* d = open();
  ASSERT_TRUE(waitUntil([&] { return page(d) == 2; }));
  const qint64 started = timing::monotonicMs();
  d->button("Clear")->click();
  // Right after the click the dialog is clearing, Clear is disabled and the overlay covers the
  // list.
  EXPECT_TRUE(d->isClearing());
  EXPECT_FALSE(d->button("Clear")->isEnabled());
  EXPECT_TRUE(d->findChild<QWidget*>("clearOverlay")->isVisible());
  ASSERT_TRUE(waitUntil([&] { return !d->isClearing(); }));
  // A coarse timer may fire up to 5 % early.
  EXPECT_GE(timing::monotonicMs() - started, timing::scaledMs(ProblemsDialog::kAfterClear) * 95 / 100);
  EXPECT_EQ(refreshed, 1);
  EXPECT_FALSE(d->findChild<QWidget*>("clearOverlay")->isVisible());
  // After clearing, the list is read again and, with the unit now empty, the no-problems page
  // shows.
  ASSERT_TRUE(waitUntil([&] { return page(d) == 1; }));
  EXPECT_EQ(d->findChild<QLabel*>("noProblems")->text(), "No problems detected.");
  EXPECT_TRUE(unit.faults().empty());
}

TEST_F(ErrorsDialogTest, FailuresEndTheRingAndTheOverlay) {
  // A silent unit makes the first read time out, which leads to the failure page.
  unit.setMisbehaviour([](const cmd::Command&) { return Misbehaviour::silent; });
  auto* d = open();
  ASSERT_TRUE(waitUntil([&] { return page(d) == 3; }));
  EXPECT_EQ(d->findChild<QLabel*>("problemsFailure")->text(), "The problems could not be read: Timeout for Command");
  // A clear that is refused: the overlay ends, the reason shows, "Clear" stays usable.
  unit.setMisbehaviour([](const cmd::Command& c) {
    // Only the clean-faults command is refused; reads are still answered.
    return c.has_faultcleanfaults() ? Misbehaviour::refuse : Misbehaviour::answer;
  });
  QStringList bars;
  // Info bars are collected at the moment clearFinished is emitted, while the failure bar is
  // shown.
  QObject::connect(d, &ProblemsDialog::clearFinished, [&](bool) {
    for (auto* bar : InfoBar::shownOn(d)) bars << bar->message();
  });
  d->button("Clear")->click();
  ASSERT_TRUE(waitUntil([&] { return !d->isClearing(); }));
  EXPECT_EQ(bars, QStringList{"The problems could not be cleared: Timeout for Command"});
  EXPECT_TRUE(d->button("Clear")->isEnabled());
  EXPECT_FALSE(d->findChild<QWidget*>("clearOverlay")->isVisible());
  // A refused clear calls no refresh and leaves all four faults on the unit.
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(unit.faults().size(), 4u);
}

TEST(ErrorsDialogMockTest, TheStandAloneRepositoryShowsNoProblemsAndStillWaitsAfterAClear) {
  // Without the fixture, this test sets its own timing scale and window.
  timing::ScaleGuard fast(0.05);
  QWidget window;
  window.show();
  int refreshed = 0;
  // A mock repository in place of the locator's, so no unit or link is needed.
  auto* d = showErrorsDialog(&window, std::make_shared<DeviceErrorRepositoryMock>(), [&] { ++refreshed; });
  ASSERT_TRUE(waitUntil([&] { return d->findChild<QStackedWidget*>("problemsContent")->currentIndex() == 1; }));
  const qint64 started = timing::monotonicMs();
  // runTask waits for the whole clear, so the elapsed time covers the dialog's minimum wait even
  // though the mock answers at once.
  test::runTask(d->clear());
  // A coarse timer may fire up to 5 % early.
  EXPECT_GE(timing::monotonicMs() - started, timing::scaledMs(ProblemsDialog::kAfterClear) * 95 / 100);
  EXPECT_EQ(refreshed, 1);
  // No TearDown here, so the dialog is deleted by hand.
  delete d;
}

// Reuses the fixture, with the theme mode as the parameter.
class ErrorsDialogScreenshots : public ErrorsDialogTest, public ::testing::WithParamInterface<ThemeMode> {};

TEST_P(ErrorsDialogScreenshots, EntriesEmptyAndFailed) {
  appTheme().setMode(GetParam());
  const QString look = GetParam() == ThemeMode::dark ? "dark" : "light";
  auto* d = open();
  ASSERT_TRUE(waitUntil([&] { return page(d) == 2; }));
  // Pending events are processed so the page change is laid out and painted before the capture.
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(d, "problems_entries_" + look).isEmpty());
  d->close();
  // With no faults, the next dialog shows the empty page; the previous one is only closed and is
  // left for TearDown.
  unit.setFaults({});
  d = open();
  ASSERT_TRUE(waitUntil([&] { return page(d) == 1; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(d, "problems_empty_" + look).isEmpty());
  d->close();
  unit.setMisbehaviour([](const cmd::Command&) { return Misbehaviour::silent; });
  d = open();
  ASSERT_TRUE(waitUntil([&] { return page(d) == 3; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(test::saveScreenshot(d, "problems_failed_" + look).isEmpty());
}

// Runs the screenshot test once per theme, dark and light.
INSTANTIATE_TEST_SUITE_P(Looks, ErrorsDialogScreenshots, ::testing::Values(ThemeMode::dark, ThemeMode::light));

}  // namespace
}  // namespace oskro
