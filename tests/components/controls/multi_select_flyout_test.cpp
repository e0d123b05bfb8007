/*
 * Drives MultiSelectFlyout through its button, list view and filter edit, checking its list model
 * rows, reported sets, button text and scrolling. The fixture's make builds a shown flyout whose
 * report callback records each set and the address it was handed. Tests open the flyout first,
 * find rows by display text, and click their centres in the viewport. Row 0 is the empty choice;
 * row 1 is the separator, or a "No matches" row when the filter matches nothing.
 */
#include "components/controls/multi_select_flyout.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include "core/base/timing.h"

namespace oskro {
namespace {

using Kind = FlyoutListModel::Kind;

class FlyoutTest : public ::testing::Test {
 protected:
  // Items and selection are moved into the control. The label function shows each item's string
  // value, and no colour callback is given.
  void make(QVariantList items, bool multiple, QVariantList selected = {}) {
    flyout = std::make_unique<MultiSelectFlyout>(
        std::move(items), std::move(selected), [](const QVariant& v) { return v.toString(); },
        [this](const QVariantList& set) {
          reports.push_back(set);
          // Stores the address of the set handed over, not a copy, so a test can compare it with
          // &flyout->selected().
          reportedObject = &set;
        },
        "Not selected", "Filter...", nullptr, multiple);
    flyout->resize(300, 32);
    flyout->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout.get()));
  }
  void openFlyout() {
    // Opens by clicking the button, as a user would. A failed ASSERT in a helper returns only from
    // the helper, not from the calling test.
    QTest::mouseClick(flyout->button(), Qt::LeftButton);
    ASSERT_TRUE(flyout->isOpen());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(flyout->flyout()));
  }
  QStringList entries() const {
    QStringList list;
    auto* model = flyout->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      // The separator row is listed as "---", so expected lists can show where it falls.
      if (model->kindAt(row) == Kind::separator)
        list << "---";
      else
        list << model->data(model->index(row), Qt::DisplayRole).toString();
    }
    return list;
  }
  // Returns the first row whose display text matches exactly, or -1 when none does.
  int rowOf(const QString& label) const {
    auto* model = flyout->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->data(model->index(row), Qt::DisplayRole).toString() == label) return row;
    return -1;
  }
  void clickEntry(const QString& label) {
    const int row = rowOf(label);
    ASSERT_GE(row, 0) << label.toStdString();
    QListView* list = flyout->listView();
    const QModelIndex index = flyout->model()->index(row);
    // Scrolls the row into view first. An off-screen row's visualRect lies outside the viewport,
    // so the click would miss it.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void typeFilter(const QString& text) {
    // Clearing first makes the edit signal a change even when the same text is set twice in a row.
    flyout->filterEdit()->clear();
    flyout->filterEdit()->setText(text);
  }
  bool bold(const QString& label) const {
    // Reads SelectedRole for the row with the given label; the tests use it to tell whether the
    // row is marked as chosen.
    return flyout->model()->data(flyout->model()->index(rowOf(label)), FlyoutListModel::SelectedRole).toBool();
  }

  std::unique_ptr<MultiSelectFlyout> flyout;
  std::vector<QVariantList> reports;
  const QVariantList* reportedObject = nullptr;
  const QVariantList abc = {"Alpha", "beta", "Gamma"};
};

// " A " is trimmed to "a" and matched without case, so all three items stay. "et" keeps only beta.
// "x" leaves the "No matches" row, and clicking it reports nothing and keeps the flyout open.
TEST_F(FlyoutTest, FilterIsTrimmedCaseBlindAndShowsNoMatches) {
  make(abc, false);
  openFlyout();
  EXPECT_EQ(flyout->filterEdit()->placeholderText(), "Filter...");
  EXPECT_EQ(entries(), QStringList({"Not selected", "---", "Alpha", "beta", "Gamma"}));
  typeFilter(" A ");
  EXPECT_EQ(entries(), QStringList({"Not selected", "---", "Alpha", "beta", "Gamma"}));
  typeFilter("et");
  EXPECT_EQ(entries(), QStringList({"Not selected", "---", "beta"}));
  typeFilter("x");
  EXPECT_EQ(entries(), QStringList({"Not selected", "No matches"}));
  clickEntry("No matches");
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(flyout->isOpen());
}

TEST_F(FlyoutTest, ClearButtonFollowsTheFilterAndTheFilterStaysForTheNextOpening) {
  make(abc, true);
  openFlyout();
  // The clear action is found by object name among the filter edit's children.
  QAction* clear = flyout->filterEdit()->findChild<QAction*>("flyoutFilterClear");
  ASSERT_NE(clear, nullptr);
  EXPECT_FALSE(clear->isVisible());
  QTest::keyClicks(flyout->filterEdit(), "gam");
  EXPECT_TRUE(clear->isVisible());
  // The filter text survives closing, so reopening shows the same narrowed list.
  flyout->close();
  openFlyout();
  EXPECT_EQ(flyout->filterEdit()->text(), "gam");
  EXPECT_EQ(entries(), QStringList({"Not selected", "---", "Gamma"}));
  clear->trigger();
  EXPECT_EQ(flyout->filterEdit()->text(), "");
  EXPECT_FALSE(clear->isVisible());
  // Five rows: the empty choice, the separator and the three items.
  EXPECT_EQ(entries().size(), 5);
}

TEST_F(FlyoutTest, SingleChoiceClosesAndReportsTheChoice) {
  make(abc, false);
  // With nothing selected, the button shows the empty-choice text and that row counts as selected.
  EXPECT_EQ(flyout->buttonText(), "Not selected");
  EXPECT_TRUE(bold("Not selected"));
  openFlyout();
  clickEntry("beta");
  EXPECT_FALSE(flyout->isOpen());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.back(), QVariantList({"beta"}));
  EXPECT_EQ(flyout->buttonText(), "beta");
  EXPECT_TRUE(bold("beta"));
  EXPECT_FALSE(bold("Not selected"));
  EXPECT_EQ(reportedObject, &flyout->selected()) << "the control's own set is handed over";

  openFlyout();
  clickEntry("Not selected");
  EXPECT_FALSE(flyout->isOpen());
  EXPECT_EQ(reports.back(), QVariantList());
  EXPECT_EQ(flyout->buttonText(), "Not selected");
  EXPECT_FALSE(flyout->model()->data(flyout->model()->index(0), Qt::CheckStateRole).isValid())
      << "no check boxes in single mode";
}

// In multiple mode the empty-choice row is checked while nothing is selected. Clicks add items in
// click order (Gamma, then Alpha), not list order, and the button joins them with ", ". Clicking a
// checked item removes it, and clicking the empty choice clears the set.
TEST_F(FlyoutTest, MultipleChoiceKeepsOrderStaysOpenAndTicksBoxes) {
  make(abc, true);
  openFlyout();
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(0), Qt::CheckStateRole).toInt(), Qt::Checked);
  clickEntry("Gamma");
  clickEntry("Alpha");
  EXPECT_TRUE(flyout->isOpen());
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports.back(), QVariantList({"Gamma", "Alpha"}));
  EXPECT_EQ(flyout->buttonText(), "Gamma, Alpha");
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(rowOf("Gamma")), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(rowOf("beta")), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
  clickEntry("Gamma");
  EXPECT_EQ(reports.back(), QVariantList({"Alpha"}));
  clickEntry("Not selected");
  EXPECT_EQ(reports.back(), QVariantList());
  EXPECT_TRUE(flyout->isOpen()) << "multiple mode stays open";
}

// The control starts with {beta}, and the user adds Gamma. Calling setSelected with the starting
// set keeps the user's beta, Gamma. A different set replaces the choice and updates the button.
TEST_F(FlyoutTest, RebuildWithEqualSelectionKeepsTheUsersChoice) {
  make(abc, true, {"beta"});
  openFlyout();
  clickEntry("Gamma");
  flyout->setSelected({"beta"});
  EXPECT_EQ(flyout->selected(), QVariantList({"beta", "Gamma"}));
  flyout->setSelected({"Alpha"});
  EXPECT_EQ(flyout->selected(), QVariantList({"Alpha"}));
  EXPECT_EQ(flyout->buttonText(), "Alpha");
}

// With 100 items, item 30 selected and a 600-pixel maximum height, scrollOffsetFor gives 950. The
// scroll bar must reach that value once the scroll animation finishes.
TEST_F(FlyoutTest, ChoiceIsScrolledNearTheMiddle) {
  timing::ScaleGuard fast(0.05);
  QVariantList items;
  for (int i = 0; i < 100; ++i) items << QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'));
  make(items, true, {items[30]});
  flyout->setMaximumFlyoutHeight(600);
  EXPECT_EQ(MultiSelectFlyout::scrollOffsetFor(30, 600), 950);
  openFlyout();
  EXPECT_EQ(flyout->lastScrollTarget(), 950);
  // The spy is made once; each wait below returns on the next finished emission, so the second
  // wait catches the scroll started by the later click.
  QSignalSpy done(flyout->scrollAnimation(), &QVariantAnimation::finished);
  ASSERT_TRUE(done.wait(2000));
  EXPECT_EQ(flyout->listView()->verticalScrollBar()->value(), 950);

  // Ticking an entry further down brings the first choice back into view.
  clickEntry("Item 080");
  EXPECT_EQ(flyout->selected(), QVariantList({items[30], items[80]}));
  EXPECT_EQ(flyout->lastScrollTarget(), 950);
  ASSERT_TRUE(done.wait(2000));
  EXPECT_EQ(flyout->listView()->verticalScrollBar()->value(), 950);

  // Near the top the offset is clamped into the scroll range.
  flyout->setSelected({items[1]});
  EXPECT_EQ(flyout->lastScrollTarget(), 0);
}

// Rows number 1002: the empty choice, the separator and 1000 items. The list view shows the
// flyout's own model directly, and filtering is checked through that model's filtered() list.
TEST_F(FlyoutTest, AThousandEntriesFilterThroughTheModel) {
  QVariantList items;
  for (int i = 0; i < 1000; ++i) items << QStringLiteral("Channel %1").arg(i);
  make(items, false);
  openFlyout();
  EXPECT_EQ(flyout->listView()->model(), flyout->model());
  EXPECT_EQ(flyout->model()->rowCount(), 1002);
  typeFilter("channel 99");
  // 99, 990..999
  ASSERT_EQ(flyout->model()->filtered().size(), 11u);
  // The 11 matches fill rows 2 to 12, below the empty choice and the separator.
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(2), Qt::DisplayRole).toString(), "Channel 99");
  EXPECT_EQ(flyout->model()->data(flyout->model()->index(12), Qt::DisplayRole).toString(), "Channel 999");
  typeFilter("7");
  EXPECT_EQ(flyout->model()->filtered().size(), 271u);  // numbers 0..999 holding a 7
  // Row lookup uses the filtered model, so this finds Channel 777 among the 271 matches.
  clickEntry("Channel 777");
  EXPECT_EQ(reports.back(), QVariantList({"Channel 777"}));
}

TEST_F(FlyoutTest, ButtonColourFollowsTheCallback) {
  std::vector<MultiSelectFlyout::PointerStates> asked;
  // The constructor takes a colour callback that is given the widget, the current set and the
  // pointer states. It returns red only for a non-empty set.
  MultiSelectFlyout colored(
      abc, {"beta"}, [](const QVariant& v) { return v.toString(); }, nullptr, "Not selected", "Filter...",
      [&](QWidget*, const QVariantList& set, MultiSelectFlyout::PointerStates states) -> std::optional<QColor> {
        asked.push_back(states);
        return set.isEmpty() ? std::nullopt : std::optional<QColor>(QColor(200, 30, 30));
      },
      false);
  colored.resize(200, 32);
  // grab() renders the control without a pointer over it, so the last query has hovered false. The
  // sample point (100, 4) lies near the top middle of the 200-by-32 control.
  const QImage image = colored.grab().toImage();
  ASSERT_FALSE(asked.empty());
  EXPECT_FALSE(asked.back().hovered);
  EXPECT_EQ(image.pixelColor(100, 4), QColor(200, 30, 30));
}

}  // namespace
}  // namespace oskro
