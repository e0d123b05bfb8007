// The heat map table as a widget: pointer gestures, keys, the in-place editors, the menus, the
// live marker, fitting and the partial repaints, with screenshots of both grid looks in both
// application looks.

#include "features/map_tuning/presentation/tuner_heatmap_table.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "components/controls/info_bar.h"
#include "core/preferences/app_config.h"
#include "core/preferences/app_theme.h"
#include "features/map_tuning/presentation/axis_wizard_dialog.h"
#include "support/app_test_support.h"
#include "support/heatmap_input.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using heatmap::GridTheme;
using heatmap::IncrementType;
using test::waitUntil;

// Exercises TunerHeatmapTable as a standalone widget, using mouse and key events sent to its
// canvas. The fixture builds parameters around a ramp grid, and every onCellChanged call is
// recorded as a Report so that whole edit sequences can be compared. Checks read the grid model,
// the selection, menus and pickers found among the top-level widgets, and the rectangles returned
// by takeRepaints. TearDown closes any popups left open and puts the application look back to
// dark. A second suite takes screenshots of each grid theme in each application look.
struct Report {
  int row, column;
  double value;
  // Left empty for typed, pasted and picked values; the step keys set it.
  std::optional<IncrementType> type;
  // Defaulted equality lets whole vectors of reports be compared in one EXPECT_EQ.
  bool operator==(const Report&) const = default;
};

QList<QList<double>> ramp(int rows, int columns, double step = 1) {
  QList<QList<double>> out;
  for (int r = 0; r < rows; ++r) {
    QList<double> row;
    // Each cell holds (r * columns + c) * step: with 5 columns and step 10, cell (1,1) is 60 and
    // cell (3,4) is 190.
    for (int c = 0; c < columns; ++c) row << (r * columns + c) * step;
    out << row;
  }
  return out;
}

QStringList numbers(const QList<double>& values) {
  QStringList out;
  // QString::number drops trailing zeros, so 10.0 becomes "10".
  for (double v : values) out << QString::number(v);
  return out;
}

class HeatmapTableTest : public ::testing::Test {
 protected:
  // The application look is installed once for the whole suite.
  static void SetUpTestSuite() { test::installAppLook(); }
  void TearDown() override {
    // Menus and the flags picker are top-level windows, so they are closed here to keep them from
    // reaching the next test.
    for (auto* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMenu*>(w) || w->objectName() == "flagsPicker") w->close();
    table.reset();
    // Tests that switch the look leave it changed; TearDown puts the dark look back.
    appTheme().setMode(ThemeMode::dark);
  }

  TunerHeatmapTableParams params(int rows = 4, int columns = 5) {
    TunerHeatmapTableParams p;
    p.gridValues = ramp(rows, columns, 10);
    QList<double> xs, ys;
    // X breakpoints run 500, 1000, and so on; y breakpoints run 0, 10, 20, and so on.
    for (int c = 0; c < columns; ++c) xs << 500.0 * (c + 1);
    for (int r = 0; r < rows; ++r) ys << 10.0 * r;
    p.xAxisValues = xs;
    p.yAxisValues = ys;
    p.xLabels = QStringList(columns, QString());
    p.yLabels = QStringList(rows, QString());
    p.xTitle = "Engine speed [rpm]";
    p.yTitle = "Load [%]";
    p.colorMin = 0;
    // The colour range spans the ramp, up to its largest value: (4 * 5 - 1) * 10 = 190.
    p.colorMax = (rows * columns - 1) * 10;
    // A 1 ms animation lets the live marker reach its target almost at once.
    p.liveAnimationDuration = std::chrono::milliseconds(1);
    // Each reported change is appended to reports, which tests clear before the step they check.
    p.onCellChanged = [this](int r, int c, double v, std::optional<IncrementType> t) { reports.push_back({r, c, v, t}); };
    return p;
  }

  void show(TunerHeatmapTableParams p, QSize size = {520, 320}) {
    table = std::make_unique<TunerHeatmapTable>(std::move(p));
    table->resize(size);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table.get()));
    // Keys go to the canvas, so it takes the focus once the window is shown.
    table->canvas()->setFocus();
    QApplication::processEvents();
  }

  QWidget* canvas() const { return table->canvas(); }
  void typeIntoCell(int row, int column, const QString& text) { test::typeIntoCell(table.get(), row, column, text); }
  void click(QRect r, Qt::MouseButton b = Qt::LeftButton) { QTest::mouseClick(canvas(), b, {}, r.center()); }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(canvas(), k, m); }
  QStringList selected() const {
    QStringList out;
    // Each selected cell becomes "row,column", in the order the grid gives its selection.
    for (const auto& c : table->grid().selection()) out << QString("%1,%2").arg(c.row).arg(c.column);
    return out;
  }
  QMenu* waitMenu() {
    QMenu* menu = nullptr;
    // Returns null if no visible menu appears before the wait gives up.
    waitUntil([&] { return (menu = table->openMenu()) && menu->isVisible(); });
    return menu;
  }
  static QStringList itemsOf(QMenu* menu) {
    QStringList out;
    // Separators appear as "-" so menu layouts can be compared as string lists.
    for (auto* a : menu->actions()) out << (a->isSeparator() ? QString("-") : a->text());
    return out;
  }
  void shot(QWidget* w, const QString& name) {
    // The current look is part of the file name, so shots in both looks do not overwrite each
    // other.
    const QString look = appTheme().mode() == ThemeMode::light ? "light" : "dark";
    EXPECT_FALSE(test::saveScreenshot(w, "heatmap_" + name + "_" + look).isEmpty());
  }
  // The same picture in both application looks; the look in use comes back after.
  void shotInBothLooks(QWidget* w, const QString& name) {
    const ThemeMode was = appTheme().mode();
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      appTheme().setMode(mode);
      QApplication::processEvents();
      shot(w, name);
    }
    appTheme().setMode(was);
    QApplication::processEvents();
  }

  std::unique_ptr<TunerHeatmapTable> table;
  std::vector<Report> reports;
};

TEST_F(HeatmapTableTest, TypingWithSeveralCellsSelectedWritesEachOnceAndOneUndoRestoresThem) {
  show(params());
  // A drag from (1,1) to (0,0) selects the rectangle with the anchor at its top left.
  QTest::mousePress(canvas(), Qt::LeftButton, {}, table->cellRect(1, 1).center());
  QTest::mouseMove(canvas(), table->cellRect(0, 0).center());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
  EXPECT_EQ(selected(), (QStringList{"0,0", "0,1", "1,0", "1,1"}));
  // The rectangle also marks column 0 and row 1 as selected.
  EXPECT_TRUE(table->grid().selectedColumns()[0] && table->grid().selectedRows()[1]);

  // Repaints recorded so far are drained, so only the edit's repaints are checked below.
  table->takeRepaints();
  QTest::keyClicks(canvas(), "7.5");
  ASSERT_TRUE(table->cellEditor());
  EXPECT_EQ(table->cellEditor()->text(), "7.5") << "keys typed before the editor takes the focus reach it";
  key(Qt::Key_Return);
  EXPECT_FALSE(table->cellEditor());
  // Every selected cell is reported once, in row-major order, with no increment type.
  EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 7.5, {}}, {0, 1, 7.5, {}}, {1, 0, 7.5, {}}, {1, 1, 7.5, {}}}));
  // Only the edited cells were repainted, not the grid.
  for (const QRect& r : table->takeRepaints()) {
    // Each repainted rectangle must lie inside the union of the four edited cells.
    const bool inSelection = table->cellRect(0, 0).united(table->cellRect(1, 1)).contains(r);
    EXPECT_TRUE(inSelection) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  }

  reports.clear();
  key(Qt::Key_Z, Qt::ControlModifier);
  // One undo reports all four cells and restores the ramp values, 60 and 0.
  EXPECT_EQ(reports.size(), 4u);
  EXPECT_EQ(table->grid().cell(1, 1).value, 60);
  EXPECT_EQ(table->grid().cell(0, 0).value, 0);
}

TEST_F(HeatmapTableTest, KeysStepAndMoveTheSelectionAndTheEditorTakesOnlyNumbers) {
  auto p = params();
  p.stepSmall = 0.5;
  p.step = 2;
  p.stepBig = 20;
  p.zMax = 200;
  show(p);
  key(Qt::Key_Down);  // nothing selected: (0,0) first, then down
  EXPECT_EQ(selected(), QStringList{"1,0"});
  key(Qt::Key_Right);
  // Cell (1,1) starts at 60: = adds step 2 to give 62, Shift+= adds stepBig 20 to give 82, and
  // Ctrl+- takes stepSmall 0.5 away to give 81.5.
  key(Qt::Key_Equal);
  key(Qt::Key_Equal, Qt::ShiftModifier);
  key(Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(reports, (std::vector<Report>{{1, 1, 62, IncrementType::increaseNormal},
                                          {1, 1, 82, IncrementType::increaseBig},
                                          {1, 1, 81.5, IncrementType::decreaseSmall}}));
  // The clamp of increments: 200 at most; a step that changes nothing reports nothing.
  click(table->cellRect(3, 4));
  reports.clear();
  // The value 190 plus 20 is clamped to zMax, 200; the second step leaves it at 200 and reports
  // nothing.
  key(Qt::Key_Equal, Qt::ShiftModifier);
  key(Qt::Key_Equal, Qt::ShiftModifier);
  EXPECT_EQ(reports, (std::vector<Report>{{3, 4, 200, IncrementType::increaseBig}}));
  // Tab on the last cell wraps to the first; Shift+Tab back.
  click(table->cellRect(3, 4));
  key(Qt::Key_Tab);
  EXPECT_EQ(selected(), QStringList{"0,0"});
  key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(selected(), QStringList{"3,4"});
  key(Qt::Key_Right);  // at the edge: not used
  EXPECT_EQ(selected(), QStringList{"3,4"});

  // The editor takes only digits, the point and the minus; Escape gives the old value back.
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->cellRect(2, 2).center());
  ASSERT_TRUE(table->cellEditor());
  EXPECT_EQ(table->cellEditor()->text(), "120");
  table->cellEditor()->selectAll();
  QTest::keyClicks(table->cellEditor(), "-1a2.b5");
  EXPECT_EQ(table->cellEditor()->text(), "-12.5");
  reports.clear();
  QTest::keyClick(table->cellEditor(), Qt::Key_Escape);
  EXPECT_FALSE(table->cellEditor());
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(table->grid().cell(2, 2).value, 120);
  // An arrow in the editor commits, then moves.
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->cellRect(2, 2).center());
  table->cellEditor()->selectAll();
  QTest::keyClicks(table->cellEditor(), "3");
  // Down commits 3 into (2,2) and then moves the selection to (3,2).
  QTest::keyClick(table->cellEditor(), Qt::Key_Down);
  EXPECT_EQ(reports, (std::vector<Report>{{2, 2, 3, {}}}));
  EXPECT_EQ(selected(), QStringList{"3,2"});
}

TEST_F(HeatmapTableTest, CopyPasteAndStoredHotkeys) {
  show(params());
  click(table->cellRect(0, 0));
  // The drag starts on a cell that was just clicked twice.
  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, table->cellRect(0, 0).center());
  QTest::mousePress(canvas(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
  QTest::mouseMove(canvas(), table->cellRect(1, 1).center());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, table->cellRect(1, 1).center());
  key(Qt::Key_C, Qt::ControlModifier);
  // Columns are separated by tabs and rows by newlines: cells (0,0), (0,1), (1,0), (1,1) hold 0,
  // 10, 50, 60.
  EXPECT_EQ(QApplication::clipboard()->text(), "0\t10\n50\t60");
  click(table->cellRect(2, 4));
  reports.clear();
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(reports.empty()) << "the clipboard answers later";
  ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
  // Pasting the 2×2 block at (2,4) leaves only its first column, which lands in (2,4) and (3,4).
  EXPECT_EQ(reports, (std::vector<Report>{{2, 4, 0, {}}, {3, 4, 50, {}}})) << "cut at the grid's right edge";

  // The text lands where the paste began, and only while the grid keeps the keyboard focus.
  QApplication::clipboard()->setText("7\t8");
  reports.clear();
  click(table->cellRect(0, 2));
  key(Qt::Key_V, Qt::ControlModifier);
  // The selection moves before the text arrives, yet the text still lands at (0,2).
  click(table->cellRect(3, 0));
  ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports, (std::vector<Report>{{0, 2, 7, {}}, {0, 3, 8, {}}}));
  reports.clear();
  // A second focusable child of the table, used to take the keyboard focus away from the canvas.
  auto* elsewhere = new QLineEdit(table.get());
  elsewhere->show();
  key(Qt::Key_V, Qt::ControlModifier);
  elsewhere->setFocus();
  ASSERT_FALSE(table->canvas()->hasFocus());
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_TRUE(reports.empty()) << "the focus left before the text arrived";
  // A table gone before the text arrives is left alone.
  table->canvas()->setFocus();
  key(Qt::Key_V, Qt::ControlModifier);
  // The table is destroyed while the paste is still waiting for the clipboard; a fresh table is
  // shown afterwards.
  table.reset();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_TRUE(reports.empty());
  show(params());

  // A stored combination replaces the default.
  typeIntoCell(3, 4, "50");
  AppConfig config;
  // Redo is bound to Ctrl+Y. Ctrl+Z undoes back to 190, Ctrl+Shift+Z then does nothing, and Ctrl+Y
  // redoes to 50.
  config.hotkeys = {{"redo", "Ctrl + Y"}};
  table->applySettings(config);
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(table->grid().cell(3, 4).value, 190);
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(table->grid().cell(3, 4).value, 190);
  key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(table->grid().cell(3, 4).value, 50);
}

TEST_F(HeatmapTableTest, HeaderDragsSelectWholeRowsOrColumnsAndATapOutsideClears) {
  show(params());
  // Dragging row headers from 2 up to 0 selects rows 0 to 2, that is 3 × 5 = 15 cells.
  QTest::mousePress(canvas(), Qt::LeftButton, {}, table->rowHeaderRect(2).center());
  QTest::mouseMove(canvas(), table->rowHeaderRect(0).center());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, table->rowHeaderRect(0).center());
  EXPECT_EQ(selected().size(), 15);
  EXPECT_EQ(table->grid().selectedRows(), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(table->grid().selectedColumns(), std::vector<bool>(5, false));
  // Dragging column headers from 3 to 1 selects columns 1 to 3 over 4 rows, that is 12 cells,
  // anchored at the top row in the leftmost column.
  QTest::mousePress(canvas(), Qt::LeftButton, {}, table->columnHeaderRect(3).center());
  QTest::mouseMove(canvas(), table->columnHeaderRect(1).center());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, table->columnHeaderRect(1).center());
  EXPECT_EQ(selected().size(), 12);
  EXPECT_EQ(table->grid().anchor(), (heatmap::CellIndex{0, 1}));
  // The corner selects all 20 cells.
  click(table->cornerRect());
  EXPECT_EQ(selected().size(), 20);

  // A press outside the table's box (below it, in the page) commits and clears.
  QTest::keyClicks(canvas(), "4");
  ASSERT_TRUE(table->cellEditor());
  QWidget* viewport = table->canvas()->parentWidget();
  ASSERT_GT(viewport->height(), table->canvas()->height() + 10);
  // The press lands in the viewport 6 px below the canvas; it commits the 4 to all 20 cells and
  // clears the selection.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(10, table->canvas()->height() + 6));
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(reports.size(), 20u);
  // So does a press on the legend below the table.
  click(table->cellRect(1, 1));
  // The point lies 20 px under the last row but still inside the canvas.
  const QPoint legend(table->cellRect(3, 2).center().x(), table->cellRect(3, 2).bottom() + 20);
  ASSERT_LT(legend.y(), canvas()->height());
  QTest::mouseClick(canvas(), Qt::LeftButton, {}, legend);
  EXPECT_TRUE(selected().isEmpty());
}

TEST_F(HeatmapTableTest, MenusOfferTheirItemsAndASecondMenuOpensOneFrameLater) {
  auto p = params();
  // Columns may number between 2 and 6, and x breakpoints may range from 0 to 3000.
  p.adjustableSize = true;
  p.xMin = 0;
  p.xMax = 3000;
  p.maxColumns = 6;
  p.minColumns = 2;
  std::vector<int> inserted;
  p.onInsertColumn = [&](int i) { inserted.push_back(i); };
  p.onXAxisValuesChanged = [](QList<double>) {};
  show(p);
  click(table->cellRect(0, 0));
  // With one cell selected, the right click moves the selection to the clicked cell.
  click(table->cellRect(1, 2), Qt::RightButton);
  QMenu* menu = waitMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(itemsOf(menu), (QStringList{"Edit", "-", "Clear"}));
  EXPECT_EQ(selected(), QStringList{"1,2"}) << "a single selection moves to the clicked cell";
  shotInBothLooks(menu, "cell_menu");

  // A second right click while the first menu is open (as the platform passes it on): the first
  // closes, the second opens one frame later.
  QMouseEvent press(QEvent::MouseButtonPress, table->columnHeaderRect(4).center(), canvas()->mapToGlobal(table->columnHeaderRect(4).center()),
                    Qt::RightButton, Qt::RightButton, {});
  // The press goes straight to the canvas, so it arrives while the first menu is still open.
  QApplication::sendEvent(canvas(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, press.position(), press.globalPosition(), Qt::RightButton, Qt::NoButton, {});
  QApplication::sendEvent(canvas(), &release);
  // Right after the click no menu is open; the next one appears only later.
  EXPECT_FALSE(table->openMenu());
  EXPECT_FALSE(menu->isVisible());
  menu = waitMenu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(itemsOf(menu), (QStringList{"Insert column before", "Insert column after", "-", "X Axis Wizard",
                                        "Interpolate", "-", "Delete column"}));
  shotInBothLooks(menu, "column_menu");
  // After the last breakpoint 2500 the new one is 3000 (allowed); one more column past the limit warns.
  QSignalSpy warned(table.get(), &TunerHeatmapTable::warningShown);
  // "Insert column after" on column 4 asks the owner to insert at index 5.
  menu->actions()[1]->trigger();
  menu->close();
  EXPECT_EQ(inserted, std::vector<int>{5});
  p = table->params();
  // The owner's insert is imitated by passing six breakpoints, which reaches the maximum of 6
  // columns.
  p.xAxisValues = QList<double>{500, 1000, 1500, 2000, 2500, 3000};
  table->setParams(p);
  click(table->columnHeaderRect(4), Qt::RightButton);
  menu = waitMenu();
  // "Insert column before" would make a seventh column, so nothing is inserted and the warning is
  // shown as an info bar.
  menu->actions()[0]->trigger();
  menu->close();
  ASSERT_EQ(warned.size(), 1);
  EXPECT_EQ(warned[0][0].toString(), "Limit reached");
  EXPECT_EQ(warned[0][1].toString(), "Maximum column limit is 6.");
  EXPECT_FALSE(InfoBar::shownOn(table.get()).empty());

  // Without adjustable size the header menus hold only "Interpolate"; the corner keeps its wizard.
  p.adjustableSize = false;
  table->setParams(p);
  click(table->rowHeaderRect(1), Qt::RightButton);
  menu = waitMenu();
  EXPECT_EQ(itemsOf(menu), QStringList{"Interpolate"});
  menu->close();
  click(table->cornerRect(), Qt::RightButton);
  menu = waitMenu();
  EXPECT_EQ(itemsOf(menu), (QStringList{"X Axis Wizard", "-", "Interpolate Horizontally", "Interpolate Vertically",
                                        "Interpolate Diagonally"}));
  menu->close();
}

TEST_F(HeatmapTableTest, HeaderLabelEditsPassTheirChecks) {
  auto p = params(2, 5);
  p.xLabels = numbers({10, 20, 30, 40, 50});
  p.xMin = 0;
  std::vector<std::pair<int, QString>> changed;
  p.onXLabelChanged = [&](int i, QString t) { changed.emplace_back(i, t); };
  show(p);
  QSignalSpy warned(table.get(), &TunerHeatmapTable::warningShown);
  // A double-click on a column header opens the label editor; if none opens, the edit is skipped.
  const auto edit = [&](int column, const QString& text) {
    QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->columnHeaderRect(column).center());
    auto* editor = table->labelEditor();
    if (!editor) return;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
  };
  struct Case { int column; QString text; QString warning; };
  // Column 2 sits between 20 and 40, so 15 and 45 are rejected; -5 is below xMin 0; 30 is the
  // current text; 35 is accepted.
  const Case cases[] = {{2, "15", "Value must be greater than previous column value."},
                        {2, "45", "Value must be less than next column value."},
                        {0, "-5", "Minimum column value is 0.0."},
                        {2, "30", ""},
                        {2, "35", ""}};
  for (const Case& c : cases) {
    warned.clear();
    edit(c.column, c.text);
    EXPECT_FALSE(table->labelEditor());
    QStringList messages;
    for (const auto& w : warned) messages << w[1].toString();
    EXPECT_EQ(messages, c.warning.isEmpty() ? QStringList{} : QStringList{c.warning}) << c.text.toStdString();
  }
  // Only the accepted 35 is reported; re-entering the current 30 is not.
  EXPECT_EQ(changed, (std::vector<std::pair<int, QString>>{{2, "35"}}));
  // The editor losing the keyboard focus commits as Enter does; the header shows what the owner
  // passes, here still the old text.
  auto* elsewhere = new QLineEdit(table.get());
  elsewhere->show();
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->columnHeaderRect(3).center());
  ASSERT_TRUE(waitUntil([&] { return table->labelEditor() && table->labelEditor()->hasFocus(); }));
  // The surrounding spaces are trimmed from the text that is reported.
  table->labelEditor()->setText(" 42 ");
  elsewhere->setFocus();
  ASSERT_TRUE(waitUntil([&] { return !table->labelEditor(); }));
  EXPECT_EQ(changed.back(), (std::pair<int, QString>{3, "42"}));
  // The table does not change its own header; it shows the label in its parameters until the owner
  // passes a new one.
  EXPECT_EQ(table->displayXLabel(3), "40");
  EXPECT_FALSE(table->grid().axisLabelEditing());
  delete elsewhere;
  // While a label is under edit, the grid ignores keys.
  for (InfoBar* bar : InfoBar::shownOn(table.get())) bar->dismiss();
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->columnHeaderRect(1).center());
  ASSERT_TRUE(table->labelEditor());
  ASSERT_TRUE(waitUntil([&] { return InfoBar::shownOn(table.get()).empty(); }));
  shotInBothLooks(table.get(), "label_editor");
  QTest::keyClick(table->labelEditor(), Qt::Key_Escape);
}

TEST_F(HeatmapTableTest, LabelAndFlagPickersSetTheCell) {
  auto p = params(2, 3);
  p.gridValues = {{0, 1, 2}, {1, 0, 2}};
  // Values index the labels, so 1 shows as "On" and 2 as "Auto".
  p.zLabels = {"Off", "On", "Auto"};
  show(p);
  EXPECT_EQ(table->grid().cellText(0, 1), "On");
  // For a cell that uses labels, a double-click opens a label picker menu instead of the number
  // editor.
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
  QMenu* picker = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* w : QApplication::topLevelWidgets())
      if (w->objectName() == "labelPicker" && w->isVisible()) picker = qobject_cast<QMenu*>(w);
    return picker != nullptr;
  }));
  shotInBothLooks(picker, "label_picker");
  // The third entry, "Auto", sets the value to 2.
  picker->actions()[2]->trigger();
  picker->close();
  EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 2, {}}}));
  EXPECT_EQ(table->grid().cellText(0, 0), "Auto");
  key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(table->grid().cellText(0, 0), "Off") << "one undo takes the pick back";
  // Closed without a choice: the cell keeps its value and nothing is reported.
  reports.clear();
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->cellRect(0, 1).center());
  picker = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* w : QApplication::topLevelWidgets())
      if (w->objectName() == "labelPicker" && w->isVisible()) picker = qobject_cast<QMenu*>(w);
    return picker != nullptr;
  }));
  // The picker is closed with no choice made.
  picker->close();
  ASSERT_TRUE(waitUntil([&] { return !table->grid().editingCell(); }));
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(table->grid().cellText(0, 1), "On");

  p = table->params();
  p.zLabels = {"None", "A", "B", "C"};
  // With flags on, values are combinations of 1, 2 and 4: 5 shows as "A | C", while 8 shows as a
  // plain number.
  p.zValues = {0, 1, 2, 4};
  p.flags = true;
  p.gridValues = {{5, 0, 8}, {1, 2, 4}};
  table->setParams(p);
  EXPECT_EQ(table->grid().cellText(0, 0), "A | C");
  EXPECT_EQ(table->grid().cellText(0, 2), "8");
  reports.clear();
  QTest::mouseDClick(canvas(), Qt::LeftButton, {}, table->cellRect(0, 0).center());
  QWidget* flags = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* w : QApplication::topLevelWidgets())
      if (w->objectName() == "flagsPicker" && w->isVisible()) flags = w;
    return flags != nullptr;
  }));
  // There is one box per label, in order. For the value 5, only A and C are checked.
  const auto boxes = flags->findChildren<QCheckBox*>();
  ASSERT_EQ(boxes.size(), 4);
  EXPECT_EQ((QList<bool>{boxes[0]->isChecked(), boxes[1]->isChecked(), boxes[2]->isChecked(), boxes[3]->isChecked()}),
            (QList<bool>{false, true, false, true}));
  shotInBothLooks(flags, "flags_picker");
  boxes[2]->click();  // B on: 7
  boxes[1]->click();  // A off: 6
  EXPECT_TRUE(flags->isVisible()) << "the picker stays open between choices";
  flags->close();
  // A single change is reported when the picker closes, carrying the final value 6.
  ASSERT_TRUE(waitUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 6, {}}}));
}

TEST_F(HeatmapTableTest, LiveMarkerFollowsTheAxisAndTheLiveText) {
  auto p = params(3, 3);
  p.xAxisValues = QList<double>{0, 10, 20};
  p.yAxisValues = QList<double>{0, 1, 2};
  p.xLabels = QStringList(3, "");
  p.showLive = true;
  p.liveX = 15;
  p.liveY = 1;
  p.liveZ = 40;
  p.xDecimals = 0;
  p.yDecimals = 2;
  show(p);
  // Three 50 px columns after a 50 px row header put the column centres at 75, 125 and 175.
  ASSERT_EQ(table->columnWidths(), (std::vector<double>{50, 50, 50}));
  ASSERT_EQ(table->rowHeaderWidth(), 50);
  // liveX 15 lies halfway between breakpoints 10 and 20, so x is halfway between 125 and 175, that
  // is 150; liveY 1 is row 1's breakpoint.
  EXPECT_EQ(table->liveMarkerPosition(), QPointF(150, 24 + 24 + 12));
  EXPECT_EQ(table->liveText(), "[X=15 Y=1 Z=40]");
  // Outside the axis it stays on the first or last centre; the move repaints only the lines.
  table->takeRepaints();
  p.liveX = 99;
  p.liveY = 0;
  table->setParams(p);
  // 99 lies beyond the last breakpoint, so x stays on the last centre, 175; liveY 0 puts y on row
  // 0's centre, 36.
  ASSERT_TRUE(waitUntil([&] { return table->liveMarkerPosition() == QPointF(175, 36); }));
  const QRect tableBox = table->cellRect(0, 0).united(table->cellRect(2, 2));
  // Each repainted rectangle is at most 6 px in one direction, so only the marker lines were
  // repainted, not whole cells.
  for (const QRect& r : table->takeRepaints())
    EXPECT_TRUE(r.width() <= 6 || r.height() <= 6) << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y()
                                                   << " (table " << tableBox.width() << ")";
  // Without a live x value there is no live text.
  p.liveX.reset();
  table->setParams(p);
  EXPECT_FALSE(table->liveText());
}

TEST_F(HeatmapTableTest, FitToTabScalesDownNeverUpAndEmptyShowsNoData) {
  auto p = params(16, 16);
  p.fitToTab = true;
  show(p, {300, 200});
  // A 16×16 grid does not fit in 300×200, so the table draws it scaled down.
  EXPECT_LT(table->scale(), 1.0);
  // A click still finds its cell through the scale.
  click(table->cellRect(5, 7));
  EXPECT_EQ(selected(), QStringList{"5,7"});
  table->resize(2000, 1400);
  QApplication::processEvents();
  // A window much larger than the grid keeps the scale at 1; it never grows past that.
  EXPECT_EQ(table->scale(), 1.0);

  p = params(0, 0);
  // A grid with one empty row has no columns; the table still draws an image, the "no data"
  // picture.
  p.gridValues = {{}};
  table->setParams(p);
  EXPECT_EQ(table->grid().columns(), 0);
  const QImage image = table->grab().toImage();
  EXPECT_FALSE(image.isNull());
  shotInBothLooks(table.get(), "no_data");
}

TEST_F(HeatmapTableTest, ATitleThatComesOrGoesMovesTheTableAndResizesIt) {
  auto p = params(3, 3);
  p.xTitle.clear();
  show(p);
  const int top = table->cellRect(0, 0).y(), height = canvas()->height();
  p.xTitle = "Engine speed [rpm]";
  table->setParams(p);
  // A title adds a 24 px bar above the table, which moves the first row down by 24.
  EXPECT_EQ(table->cellRect(0, 0).y(), top + 24) << "the title bar above the table";
  EXPECT_EQ(canvas()->height(), height + 24) << "the last row is not cut off";
  p.xTitle.clear();
  table->setParams(p);
  // Removing the title gives the height back.
  EXPECT_EQ(canvas()->height(), height);
}

TEST_F(HeatmapTableTest, AxisWizardGivesTheBuiltValues) {
  heatmap::AxisWizard::Inputs in;
  in.axisTitle = "Engine speed";
  in.dialogTitle = "X Axis Wizard";
  in.currentValues = {0, 25, 50, 75, 100};
  in.minPoints = 2;
  in.maxPoints = 16;
  in.lowest = 0;
  in.highest = 200;
  AxisWizardDialog dialog(in);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* max = dialog.findChild<QLineEdit*>("wizardMax");
  max->selectAll();
  QTest::keyClicks(max, "300");
  // 300 lies above the highest allowed value, 200, so the error shows and names both limits.
  EXPECT_EQ(dialog.findChild<QLabel*>("wizardError")->text(), "Values must stay between 0.0 and 200.0.");
  shotInBothLooks(&dialog, "axis_wizard_error");
  max->selectAll();
  QTest::keyClicks(max, "150");
  EXPECT_FALSE(dialog.findChild<QLabel*>("wizardError")->isVisible());
  // With 150 as the maximum the wizard builds seven points, 0 to 150 in steps of 25; the preview
  // lists the first three and the last two.
  EXPECT_EQ(dialog.findChild<QLabel*>("wizardCalculated")->text(), "Calculated points: 7");
  EXPECT_EQ(dialog.findChild<QLabel*>("wizardPreview")->text(), "Preview: 0, 25, 50 ... 125, 150");
  shotInBothLooks(&dialog, "axis_wizard");
  dialog.button("OK")->click();
  EXPECT_EQ(dialog.result(), (QList<double>{0, 25, 50, 75, 100, 125, 150}));
}

// Both grid looks in both application looks, with a selection, a changed cell and the live marker.
class HeatmapTableLooks : public HeatmapTableTest, public ::testing::WithParamInterface<std::tuple<ThemeMode, GridTheme>> {};

TEST_P(HeatmapTableLooks, Screenshot) {
  appTheme().setMode(std::get<0>(GetParam()));
  auto p = params(6, 8);
  p.decimals = 1;
  // One cell is given two decimals so the 1-decimal display shows its rounding in the screenshot.
  p.gridValues[2][3] = 12.25;
  p.showLive = true;
  p.liveX = 2200;
  p.liveY = 23;
  p.liveZ = 150;
  show(p, {640, 330});
  table->setGridTheme(std::get<1>(GetParam()));
  click(table->cellRect(1, 1));
  // Stepping (1,1) produces a changed cell for the picture; the drag then selects (3,5) to (4,6).
  QTest::keyClick(canvas(), Qt::Key_Equal);
  QTest::mousePress(canvas(), Qt::LeftButton, {}, table->cellRect(3, 5).center());
  QTest::mouseMove(canvas(), table->cellRect(4, 6).center());
  QTest::mouseRelease(canvas(), Qt::LeftButton, {}, table->cellRect(4, 6).center());
  QApplication::processEvents();
  const bool classic = std::get<1>(GetParam()) == GridTheme::zelvoGrid;
  // Rows are 24 px high in the classic grid and 22 px in the new one.
  EXPECT_EQ(table->cellRect(0, 0).height(), classic ? 24 : 22);
  shot(table.get(), classic ? "grid" : "new_grid");
}

INSTANTIATE_TEST_SUITE_P(Looks, HeatmapTableLooks,
                         ::testing::Combine(::testing::Values(ThemeMode::dark, ThemeMode::light),
                                            ::testing::Values(GridTheme::zelvoGrid, GridTheme::zelvoNewGrid)),
                         [](const auto& info) {
                           // Test names join the application look and the grid theme, for example
                           // "dark_grid" or "light_newGrid".
                           return std::string(std::get<0>(info.param) == ThemeMode::dark ? "dark" : "light") +
                                  (std::get<1>(info.param) == GridTheme::zelvoGrid ? "_grid" : "_newGrid");
                         });

}  // namespace
}  // namespace oskro
