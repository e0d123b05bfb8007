/*
 * Checks the decoded list panel's empty text, its item count, and that only items with a delete
 * action get a delete button, plus the bounds chosen for the segment details dialog.
 */
#include "features/expert_mode/presentation/decoded_list_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

namespace oskro {
namespace {

TEST(DecodedListPanel, EmptyTextCountAndDeleteButtons) {
  DecodedListPanel empty(QStringLiteral("Maps"), {}, [](const DecodedListItem&) {});
  EXPECT_EQ(empty.findChild<QLabel*>("panelEmpty")->text(), "No Maps found.");
  EXPECT_EQ(empty.findChild<QLabel*>("panelCount")->text(), "0");
  DecodedListItem plain{Icon::io, "Input #1: a", "AdcInput / pin=1", "details", nullptr, nullptr};
  DecodedListItem removable = plain;
  // Only this copy has an onDelete task, so exactly one deleteItem button is expected.
  removable.onDelete = []() -> QCoro::Task<> { co_return; };
  DecodedListPanel panel(QStringLiteral("Segments"), {plain, removable}, [](const DecodedListItem&) {});
  EXPECT_EQ(panel.findChild<QLabel*>("panelCount")->text(), "2");
  EXPECT_EQ(panel.findChildren<DecodedListRow*>().size(), 2);
  EXPECT_EQ(panel.findChildren<QToolButton*>("deleteItem").size(), 1);
}

TEST(DecodedListPanel, DetailsDialogBounds) {
  // A small window is raised to 620 and a large one capped at 900; in between, both sides shrink
  // by the same factor (1000 to 800, 800 to 640).
  EXPECT_EQ(segmentDetailsDialogBounds(QSize(600, 600)), QSize(620, 620));
  EXPECT_EQ(segmentDetailsDialogBounds(QSize(2000, 2000)), QSize(900, 900));
  EXPECT_EQ(segmentDetailsDialogBounds(QSize(1000, 800)), QSize(800, 640));
}

}  // namespace
}  // namespace oskro
