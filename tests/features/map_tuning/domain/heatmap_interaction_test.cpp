// The heat map grid's interaction without widgets: pointer gestures, the menu slot, the header
// label editor, the value pickers, the paste whose text arrives later, and the changes the
// grid reports for repainting.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/map_tuning/domain/heatmap/heatmap_editors.h"
#include "features/map_tuning/domain/heatmap/heatmap_operations.h"
#include "features/map_tuning/domain/heatmap/heatmap_pointer.h"

using namespace oskro::heatmap;

namespace {

QList<QList<double>> ramp(int rows, int columns) {
  QList<QList<double>> g;
  for (int r = 0; r < rows; ++r) {
    QList<double> row;
    for (int c = 0; c < columns; ++c) row.append(r * 10 + c);
    g.append(row);
  }
  return g;
}

struct Recorder {
  std::vector<CellValue> reports;
  HeatmapGrid::Options options(QStringList zLabels = {}, QList<double> zValues = {}) {
    HeatmapGrid::Options o;
    o.zLabels = std::move(zLabels);
    o.zValues = std::move(zValues);
    o.onCellChanged = [this](int r, int c, double v, std::optional<IncrementType>) { reports.push_back({r, c, v}); };
    return o;
  }
};

// Centres in table coordinates of the classic look: row header 50 wide, cells 50 x 24.
constexpr double kHeader = 50, kW = 50, kH = 24;
double cellX(int column) { return kHeader + column * kW + kW / 2; }
double cellY(int row) { return kH + row * kH + kH / 2; }

PointerEvent down(double x, double y, PointerButton b = PointerButton::primary) {
  PointerEvent e;
  e.type = PointerEvent::Type::down;
  e.x = x;
  e.y = y;
  e.button = b;
  e.primaryHeld = b == PointerButton::primary;
  return e;
}
PointerEvent move(double x, double y, bool primaryHeld = true) {
  PointerEvent e;
  e.type = PointerEvent::Type::move;
  e.x = x;
  e.y = y;
  e.button = PointerButton::none;
  e.primaryHeld = primaryHeld;
  return e;
}
PointerEvent up(double x, double y, PointerButton b = PointerButton::primary) {
  PointerEvent e;
  e.type = PointerEvent::Type::up;
  e.x = x;
  e.y = y;
  e.button = b;
  return e;
}
PointerEvent doubleTap(double x, double y) {
  PointerEvent e = down(x, y);
  e.type = PointerEvent::Type::doubleTap;
  return e;
}

QStringList cells(const std::vector<CellIndex>& selection) {
  QStringList out;
  for (const auto& c : selection) out << QString("%1,%2").arg(c.row).arg(c.column);
  return out;
}

}  // namespace

// --- pointer gestures ---------------------------------------------------------------------------

TEST(HeatmapPointer, DragsSelectRectanglesAndHeaderRanges) {
  HeatmapGrid g(ramp(4, 4));
  PointerRouter router;
  const MenuConditions menus;
  struct Step {
    PointerEvent event;
    QStringList selection;  // after the step, in selection order
    bool takeFocus;
  };
  const Step steps[] = {
      // A drag from (3,3) to (1,1): the rectangle, anchor at its top left.
      {down(cellX(3), cellY(3)), {"3,3"}, true},
      {move(cellX(1), cellY(1)), {"1,1", "1,2", "1,3", "2,1", "2,2", "2,3", "3,1", "3,2", "3,3"}, false},
      // Off the cells the rectangle stays.
      {move(cellX(9), cellY(1)), {"1,1", "1,2", "1,3", "2,1", "2,2", "2,3", "3,1", "3,2", "3,3"}, false},
      {up(cellX(1), cellY(1)), {"1,1", "1,2", "1,3", "2,1", "2,2", "2,3", "3,1", "3,2", "3,3"}, false},
      // After the release, moving selects nothing new.
      {move(cellX(0), cellY(0)), {"1,1", "1,2", "1,3", "2,1", "2,2", "2,3", "3,1", "3,2", "3,3"}, false},
      // A row header drag from row 2 up to row 0: rows 0..2 whole.
      {down(10, cellY(2)), {"2,0", "2,1", "2,2", "2,3"}, true},
      {move(10, cellY(0)), {"0,0", "0,1", "0,2", "0,3", "1,0", "1,1", "1,2", "1,3", "2,0", "2,1", "2,2", "2,3"}, false},
      {up(10, cellY(0)), {"0,0", "0,1", "0,2", "0,3", "1,0", "1,1", "1,2", "1,3", "2,0", "2,1", "2,2", "2,3"}, true},
      // A column header press and drag to the left.
      {down(cellX(3), 5), {"0,3", "1,3", "2,3", "3,3"}, true},
      {move(cellX(2), 5), {"0,2", "0,3", "1,2", "1,3", "2,2", "2,3", "3,2", "3,3"}, false},
      {up(cellX(2), 5), {"0,2", "0,3", "1,2", "1,3", "2,2", "2,3", "3,2", "3,3"}, true},
      // A tap on the corner selects every cell.
      {down(10, 5), {"0,2", "0,3", "1,2", "1,3", "2,2", "2,3", "3,2", "3,3"}, true},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    const auto out = router.handle(g, s.event, false, menus);
    EXPECT_EQ(cells(g.selection()), s.selection);
    EXPECT_EQ(out.takeFocus, s.takeFocus);
  }
  EXPECT_EQ(g.selectedRows(), (std::vector<bool>(4, false)));
  EXPECT_EQ(g.selectedColumns(), (std::vector<bool>{false, false, true, true}));
  EXPECT_TRUE(router.handle(g, up(10, 5), false, menus).takeFocus);
  EXPECT_EQ(g.selection().size(), 16u);
  EXPECT_EQ(g.anchor(), (CellIndex{0, 0}));

  // A press on the corner released elsewhere is no tap.
  g.selectSingle(1, 1);
  router.handle(g, down(10, 5), false, menus);
  router.handle(g, up(cellX(2), cellY(2)), false, menus);
  EXPECT_EQ(cells(g.selection()), QStringList{"1,1"});

  // A header double-clicked into its label editor keeps the focus over the release.
  router.handle(g, down(cellX(1), 5), false, menus);
  g.setAxisLabelEditing(true);
  EXPECT_FALSE(router.handle(g, up(cellX(1), 5), false, menus).takeFocus);
}

TEST(HeatmapPointer, PressesCommitTheEditExceptInsideIt) {
  Recorder rec;
  HeatmapGrid g(ramp(3, 3), rec.options());
  PointerRouter router;
  const MenuConditions menus;
  g.startEdit(1, 1, QStringLiteral("7"));

  // Inside the edited cell (edges included) the press stays with the editor.
  for (const auto& [x, y] : {std::pair{cellX(1), cellY(1)}, std::pair{kHeader + kW, kH + kH}, std::pair{kHeader + 2 * kW, 3 * kH}}) {
    const auto out = router.handle(g, down(x, y), true, menus);
    EXPECT_TRUE(out.leftToEditor) << x << "," << y;
    EXPECT_FALSE(out.takeFocus) << "the editor keeps the keys";
    EXPECT_TRUE(g.editingCell());
    EXPECT_EQ(cells(g.selection()), QStringList{"1,1"});
  }
  // Elsewhere it commits what was typed, then selects.
  const auto out = router.handle(g, down(cellX(2), cellY(0)), false, menus);
  EXPECT_FALSE(out.leftToEditor);
  EXPECT_FALSE(g.editingCell());
  EXPECT_EQ(rec.reports, (std::vector<CellValue>{{1, 1, 7}}));
  EXPECT_EQ(cells(g.selection()), QStringList{"0,2"});

  // Buttons other than the primary alone select nothing; the grid still takes the focus.
  PointerEvent middle = down(cellX(0), cellY(0), PointerButton::other);
  middle.primaryHeld = false;
  EXPECT_TRUE(router.handle(g, middle, false, menus).takeFocus);
  PointerEvent both = down(cellX(0), cellY(0));
  both.othersHeld = true;
  router.handle(g, both, false, menus);
  EXPECT_EQ(cells(g.selection()), QStringList{"0,2"});
  // While a header label is under edit, the grid leaves the focus where it is.
  g.setAxisLabelEditing(true);
  EXPECT_FALSE(router.handle(g, down(cellX(0), cellY(0)), false, menus).takeFocus);
  g.setAxisLabelEditing(false);

  // A tap outside the table commits and clears.
  g.startEdit(2, 2, QStringLiteral("9"));
  PointerRouter::tapOutside(g);
  EXPECT_FALSE(g.editingCell());
  EXPECT_TRUE(g.selection().empty());
  EXPECT_EQ(g.cell(2, 2).value, 9);
}

TEST(HeatmapPointer, SecondaryPressesAskForMenusAndDoubleTapsForEditors) {
  HeatmapGrid g(ramp(3, 3));
  PointerRouter router;
  MenuConditions menus;
  menus.adjustableSize = true;
  menus.xWizard = true;

  struct Case {
    double x, y;
    PointerTarget target;
    int index;
    std::optional<CellIndex> cell;
    QString first;  // the first entry's text
  };
  const Case cases[] = {
      {cellX(2), cellY(1), PointerTarget::cell, -1, CellIndex{1, 2}, "Edit"},
      {10, cellY(2), PointerTarget::rowHeader, 2, std::nullopt, "Insert row before"},
      {cellX(1), 5, PointerTarget::columnHeader, 1, std::nullopt, "Insert column before"},
      {10, 5, PointerTarget::corner, -1, std::nullopt, "X Axis Wizard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    const auto out = router.handle(g, down(c.x, c.y, PointerButton::secondary), false, menus);
    ASSERT_TRUE(out.menu);
    EXPECT_EQ(out.menu->target, c.target);
    EXPECT_EQ(out.menu->index, c.index);
    EXPECT_EQ(out.menu->cell, c.cell);
    ASSERT_FALSE(out.menu->entries.empty());
    EXPECT_EQ(out.menu->entries.front().text, c.first);
  }
  EXPECT_TRUE(g.selection().empty()) << "a secondary press on a cell with nothing selected selects nothing";
  // One selected cell moves to the clicked one; a larger selection stays.
  g.selectSingle(0, 0);
  router.handle(g, down(cellX(2), cellY(2), PointerButton::secondary), false, menus);
  EXPECT_EQ(cells(g.selection()), QStringList{"2,2"});
  g.selectRange({0, 0}, {1, 1});
  const auto out = router.handle(g, down(cellX(2), cellY(2), PointerButton::secondary), false, menus);
  EXPECT_EQ(g.selection().size(), 4u);
  EXPECT_EQ(out.menu->entries.size(), 3u) << "the three interpolations";
  // Beside the grid: no menu.
  EXPECT_FALSE(router.handle(g, down(cellX(5), cellY(1), PointerButton::secondary), false, menus).menu);

  EXPECT_EQ(router.handle(g, doubleTap(cellX(1), cellY(2)), false, menus).editCell, (CellIndex{2, 1}));
  EXPECT_EQ(router.handle(g, doubleTap(cellX(2), 5), false, menus).editLabel, (std::pair{true, 2}));
  EXPECT_EQ(router.handle(g, doubleTap(10, cellY(0)), false, menus).editLabel, (std::pair{false, 0}));
  const auto corner = router.handle(g, doubleTap(10, 5), false, menus);
  EXPECT_FALSE(corner.editCell || corner.editLabel);

  // An empty grid ignores every gesture.
  HeatmapGrid empty(QList<QList<double>>{});
  EXPECT_FALSE(router.handle(empty, down(10, 5), false, menus).takeFocus);
}

// --- the menu slot ----------------------------------------------------------------------------

TEST(HeatmapMenuSlot, ASecondMenuOpensAfterTheFirstClosed) {
  MenuSlot slot;
  EXPECT_EQ(slot.request(), MenuSlot::Opening::now);
  slot.opened(1);
  EXPECT_EQ(slot.open(), 1u);
  // A second one while the first is open: the first is to close, the second waits a frame.
  EXPECT_EQ(slot.request(), MenuSlot::Opening::afterFrame);
  EXPECT_EQ(slot.closing(), 1u);
  EXPECT_FALSE(slot.open());
  slot.closed(1);  // the closing menu reports late: it frees nothing of the next one
  slot.opened(2);
  slot.closed(1);
  EXPECT_EQ(slot.open(), 2u);
  slot.closed(2);
  EXPECT_FALSE(slot.open());
  EXPECT_EQ(slot.request(), MenuSlot::Opening::now);
  EXPECT_FALSE(slot.closing());
}

// --- header labels ----------------------------------------------------------------------------

TEST(HeatmapEditableLabel, SubmitsTrimmedNewTextsOnly) {
  struct Case {
    QString typed;
    std::optional<QString> submitted;
  };
  const Case cases[] = {
      {"1500", std::nullopt},    // unchanged
      {"  1500 ", std::nullopt}, // unchanged once trimmed
      {"", std::nullopt},        // empty
      {"   ", std::nullopt},     // empty once trimmed
      {" 1750 ", "1750"},
      {"idle", "idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    EditableLabelState label("1500");
    std::vector<bool> editing;
    std::optional<QString> submitted;
    label.onEditingChanged = [&](bool on) { editing.push_back(on); };
    label.onSubmitted = [&](const QString& t) { submitted = t; };
    label.begin();
    EXPECT_EQ(label.editorText(), "1500");
    label.setEditorText(c.typed);
    label.finish();
    EXPECT_EQ(submitted, c.submitted);
    EXPECT_EQ(editing, (std::vector<bool>{true, false}));
    EXPECT_FALSE(label.editing());
    EXPECT_EQ(label.text(), "1500") << "the header shows what its owner passes";
    label.finish();
    EXPECT_EQ(editing.size(), 2u) << "a second close does nothing";
  }
  // The owner's new text reaches the editor text only while no edit is open.
  EditableLabelState label("a");
  label.setText("b");
  EXPECT_EQ(label.editorText(), "b");
  label.begin();
  label.setEditorText("typed");
  label.setText("c");
  EXPECT_EQ(label.editorText(), "typed");
  label.finish();
  label.setText("d");
  EXPECT_EQ(label.editorText(), "d");
}

// --- value pickers ----------------------------------------------------------------------------

TEST(HeatmapPickers, LabelPickerSetsTheCellAndOneUndoRestoresIt) {
  struct Case {
    QStringList labels;
    QList<double> values;
    double from;
    int pick;
    double to;
    QString shown;
  };
  const Case cases[] = {
      {{"Off", "On", "Auto"}, {}, 0, 2, 2, "Auto"},
      {{"Low", "Mid", "High"}, {0, 10, 20}, 20, 1, 10, "Mid"},
      // Values that are not whole keep their digits: the cell is not rounded to another label.
      {{"Closed", "Half", "Open"}, {0, 0.5, 1}, 0, 1, 0.5, "Half"},
      // Values that do not match the labels' count fall back to 0, 1, 2.
      {{"A", "B"}, {7}, 0, 1, 1, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.toStdString());
    const auto items = labelPickerItems(c.labels, c.values);
    ASSERT_EQ(items.size(), std::size_t(c.labels.size()));
    EXPECT_EQ(items[std::size_t(c.pick)].label, c.shown);
    Recorder rec;
    HeatmapGrid g({{c.from, c.from}}, rec.options(c.labels, c.values));
    g.startEdit(0, 1);
    g.pickLabel(items[std::size_t(c.pick)].value);
    EXPECT_FALSE(g.editingCell());
    EXPECT_EQ(g.cell(0, 1).value, c.to);
    EXPECT_EQ(g.cellText(0, 1), c.shown);
    EXPECT_EQ(rec.reports, (std::vector<CellValue>{{0, 1, c.to}}));
    g.undo();
    EXPECT_EQ(g.cell(0, 1).value, c.from) << "undo restores the value from before the pick";
  }
}

TEST(HeatmapPickers, FlagsPickerTogglesBitsAndMarksTheSetOnes) {
  const QStringList labels{"None", "A", "B", "C"};
  const QList<double> values{0, 1, 2, 4};
  FlagsPicker picker(labels, values, 5);
  const auto checks = [&] {
    std::vector<bool> out;
    for (const auto& item : picker.items()) out.push_back(item.checked);
    return out;
  };
  EXPECT_EQ(checks(), (std::vector<bool>{false, true, false, true}));
  struct Step {
    int choose;
    std::int64_t current;
    std::vector<bool> checked;
  };
  const Step steps[] = {
      {2, 7, {false, true, true, true}},   // B on
      {1, 6, {false, false, true, true}},  // A off
      {0, 0, {true, false, false, false}}, // None clears every bit
      {3, 4, {false, false, false, true}},
      {9, 4, {false, false, false, true}}, // no such item
  };
  for (const Step& s : steps) {
    picker.choose(s.choose);
    EXPECT_EQ(picker.current(), s.current);
    EXPECT_EQ(picker.editorText(), QString::number(s.current));
    EXPECT_EQ(checks(), s.checked);
  }
  // A cell value that is no number, or beyond 64 bits, opens the picker without harm.
  EXPECT_EQ(FlagsPicker(labels, values, std::nan("")).current(), 0);
  EXPECT_EQ(FlagsPicker(labels, values, 6.9).current(), 6);
  EXPECT_EQ(FlagsPicker(labels, values, 1e300).current(), std::numeric_limits<std::int64_t>::max());
  FlagsPicker odd(labels, {0, std::numeric_limits<double>::infinity(), 2, 4}, 2);
  EXPECT_FALSE(odd.items()[1].checked);
  EXPECT_TRUE(odd.items()[2].checked);
  odd.choose(1);
  EXPECT_EQ(odd.current(), 2) << "a label value that is no number names no bits";
}

// --- a paste whose text arrives later ---------------------------------------------------------

TEST(HeatmapPaste, TheTextLandsAtTheCornerTakenWhenAskedAndOnlyWhileFocused) {
  Recorder rec;
  HeatmapGrid g(QList<QList<double>>(3, QList<double>(3, 0.0)), rec.options());
  g.selectSingle(1, 1);
  g.startEdit(1, 1, QStringLiteral("4"));
  const auto corner = beginPaste(g);
  EXPECT_FALSE(g.editingCell()) << "the open edit commits first";
  ASSERT_EQ(corner, (CellIndex{1, 1}));
  // The user moves on before the text arrives: it still lands where the paste began.
  g.selectSingle(0, 0);
  EXPECT_EQ(finishPaste(g, *corner, QStringLiteral("5\t6\n7"), true, 0), 3);
  EXPECT_EQ(g.cell(1, 2).value, 6);
  EXPECT_EQ(g.cell(2, 1).value, 7);
  EXPECT_EQ(g.cell(0, 0).value, 0);

  struct Case {
    const char* why;
    std::optional<QString> text;
    bool focused;
  };
  const Case nothing[] = {{"focus lost meanwhile", QStringLiteral("9"), false},
                          {"no text on the clipboard", std::nullopt, true},
                          {"an empty text", QString(), true},
                          {"blank lines only", QStringLiteral("\n \r\n\t"), true}};
  for (const Case& c : nothing) {
    const auto depth = g.undoDepth();
    const auto reports = rec.reports.size();
    EXPECT_EQ(finishPaste(g, {0, 0}, c.text, c.focused, 0), 0) << c.why;
    EXPECT_EQ(g.undoDepth(), depth) << c.why;
    EXPECT_EQ(rec.reports.size(), reports) << c.why;
  }
  g.clearSelection();
  EXPECT_FALSE(beginPaste(g)) << "nothing selected: no paste";
}

// --- changes reported for repainting ----------------------------------------------------------

TEST(HeatmapGridChanges, OnlyWhatChangedIsReportedOnce) {
  HeatmapGrid g(ramp(4, 4));
  EXPECT_TRUE(g.takeChanges().all) << "first everything";
  EXPECT_TRUE(g.takeChanges().empty());

  g.selectRange({1, 1}, {2, 2});
  auto ch = g.takeChanges();
  EXPECT_EQ(ch.cells.size(), 4u);
  EXPECT_EQ(ch.rows, (std::vector<int>{1, 2}));
  EXPECT_EQ(ch.columns, (std::vector<int>{1, 2}));

  // Moving to one cell of the old rectangle: the cells it cleared or set, and the headers that
  // went off; nothing of the rest of the grid.
  g.selectSingle(1, 1);
  ch = g.takeChanges();
  EXPECT_EQ(cells(ch.cells), (QStringList{"1,1", "1,2", "2,1", "2,2"}));
  EXPECT_EQ(ch.rows, std::vector<int>{2});
  EXPECT_EQ(ch.columns, std::vector<int>{2});

  // An edit marks its cell once however often it changes; an unchanged value marks nothing.
  g.startEdit(1, 1, QStringLiteral("3"));
  g.commitEdit();
  ch = g.takeChanges();
  EXPECT_EQ(cells(ch.cells), QStringList{"1,1"});
  g.setAndReport(0, 0, 0, std::nullopt);
  EXPECT_TRUE(g.takeChanges().empty());

  // A new shape: everything again.
  g.update(ramp(5, 4), {});
  EXPECT_TRUE(g.takeChanges().all);
}

TEST(HeatmapGridChanges, UpdatesReadOnlyTheRowsTheOwnerReplaced) {
  QList<QList<double>> owner = ramp(3, 3);
  HeatmapGrid g(owner);
  g.takeChanges();

  // The owner passes its list again with one row replaced: only that row's new cell changes.
  owner[1][2] = 99;
  g.update(owner, {});
  EXPECT_EQ(g.cell(1, 2).value, 99);
  EXPECT_EQ(cells(g.takeChanges().cells), QStringList{"1,2"});

  // A cell the user changed in a row the owner did not touch takes the owner's value again,
  // as a full comparison would.
  g.setAndReport(2, 0, 55, std::nullopt);
  g.setAndReport(0, 1, 66, std::nullopt);
  g.takeChanges();
  g.update(owner, {});
  EXPECT_EQ(g.cell(2, 0).value, 20);
  EXPECT_EQ(g.cell(0, 1).value, 1);
  EXPECT_EQ(cells(g.takeChanges().cells), (QStringList{"2,0", "0,1"}));

  // A separate list with equal values changes nothing; one with another value changes it.
  g.update(ramp(3, 3), {});
  EXPECT_EQ(g.cell(1, 2).value, 12);
  EXPECT_EQ(cells(g.takeChanges().cells), QStringList{"1,2"});
  g.update(ramp(3, 3), {});
  EXPECT_TRUE(g.takeChanges().empty());

  // A new default value reaches the missing cells of a short row, even when it is shared.
  QList<QList<double>> ragged{{1, 2, 3}, {4}};
  HeatmapGrid r(ragged);
  r.update(ragged, {}, 0);
  r.update(ragged, {}, 8);
  EXPECT_EQ(r.cell(1, 2).value, 8);
  EXPECT_EQ(r.cell(0, 2).value, 3);
}
