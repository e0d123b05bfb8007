/*
 * Checks that info bars shown on any widget are placed on its top-level window, stack in the order
 * shown, are centred across the window, emit dismissed once when closed by their button, and leave
 * by themselves after their shown time. QPointers confirm that both bars are deleted once deferred
 * deletes are delivered.
 */
#include "components/controls/info_bar.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "core/base/timing.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

TEST(InfoBar, StacksOverTheWindowAndClosesByItselfOrByItsButton) {
  timing::ScaleGuard fast{0.05};  // shown for 150 ms
  QWidget window;
  window.resize(800, 600);
  auto* inner = new QWidget(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QPointer<InfoBar> first = InfoBar::showOn(inner, "Connected to ZOZ1 Device", InfoBarSeverity::success);
  QPointer<InfoBar> second = InfoBar::showOn(&window, "Disconnected ", InfoBarSeverity::warning);
  ASSERT_TRUE(first && second);
  // The first bar was shown on the inner widget, yet its parent is the window.
  EXPECT_EQ(first->parentWidget(), &window) << "shown over the window, not the inner widget";
  EXPECT_EQ(InfoBar::shownOn(&window), (std::vector<InfoBar*>{first, second}));
  EXPECT_EQ(first->message(), "Connected to ZOZ1 Device");
  EXPECT_EQ(second->severity(), InfoBarSeverity::warning);
  EXPECT_LT(first->geometry().bottom(), second->geometry().top()) << "the later one below";
  EXPECT_LE(std::abs(first->geometry().center().x() - window.width() / 2), 1) << "centred";

  QSignalSpy dismissed(second.data(), &InfoBar::dismissed);
  second->closeButton()->click();
  EXPECT_EQ(dismissed.count(), 1);
  second->dismiss();  // a second close does nothing
  EXPECT_EQ(dismissed.count(), 1);
  EXPECT_EQ(InfoBar::shownOn(&window), (std::vector<InfoBar*>{first.data()}));

  // Polls for up to 2000 ms; the remaining bar's scaled 150 ms lifetime ends well inside that.
  ASSERT_TRUE(test::waitUntil([&] { return InfoBar::shownOn(&window).empty(); }, 2000)) << "gone after its time";
  // Deletion is deferred, so posted delete events are delivered before the guarded pointers are
  // checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace oskro
