/*
 * Tests for the heat map grid: colour scale, value and label texts, C-locale number parsing,
 * themes, hotkeys, and the HeatmapGrid class. grid() fills cell (r, c) with start + r*10 + c, so
 * every value shows its position. press() builds key-down events. The HeatmapGrid tests drive
 * shape changes, selections and header ranges, hit tests against measured widths, editing with
 * undo and redo, key dispatch to increments and hotkeys, a history capped at 200 steps, and flag
 * toggling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "features/map_tuning/domain/heatmap/heatmap_grid.h"

using namespace oskro::heatmap;

namespace {

// Records one onCellChanged call: the cell, its new value and the increment type, if any.
struct Report {
  int row, column;
  double value;
  std::optional<IncrementType> type;
};

// Example: grid(3, 3, 100) puts 100 + 2*10 + 2 = 122 at (2, 2).
QList<QList<double>> grid(int rows, int columns, double start = 0) {
  QList<QList<double>> g;
  for (int r = 0; r < rows; ++r) {
    QList<double> row;
    for (int c = 0; c < columns; ++c) row.append(start + r * 10 + c);
    g.append(row);
  }
  return g;
}

KeyEvent press(Key key, QString text = {}, bool ctrl = false, bool shift = false, bool alt = false) {
  return KeyEvent{KeyEvent::Type::down, key, std::move(text), ctrl, shift, alt};
}

}  // namespace

TEST(HeatmapValues, ColoursFollowTheScale) {
  // The same colour is expected for 50 on 0..100 and for any value on the zero-width range 10..10.
  const Rgba halfway{0xE2, 0xE0, 0x36, 0xFF};  // between #C6D632 and #FFEB3B
  struct Case {
    double value, min, max;
    bool heatmap;
    Rgba expected;
  };
  // Values at or below min take the low colour and values at or above max take the high colour.
  // NaN, or heatmap turned off, also gives the low colour.
  for (const Case& c : {Case{0, 0, 100, true, Rgba::fromHex(0xFF53DD13)}, Case{-5, 0, 100, true, Rgba::fromHex(0xFF53DD13)},
                        Case{100, 0, 100, true, Rgba::fromHex(0xFFEE2850)}, Case{250, 0, 100, true, Rgba::fromHex(0xFFEE2850)},
                        Case{50, 0, 100, true, halfway}, Case{-1000, 10, 10, true, halfway},
                        Case{77, 0, 100, false, Rgba::fromHex(0xFF53DD13)},
                        Case{std::nan(""), 0, 100, true, Rgba::fromHex(0xFF53DD13)}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(mapColor(c.value, c.min, c.max, c.heatmap).name(), c.expected.name());
  }
}

TEST(HeatmapValues, TextsOfValuesLabelsFlagsAndLegend) {
  // Trailing zeros are dropped, infinity prints as "Infinity", and a huge finite value prints
  // every digit, just as QString::number with 'f' does.
  EXPECT_EQ(formatValue(5.0, 2), "5");
  EXPECT_EQ(formatValue(-12.0, 2), "-12");
  EXPECT_EQ(formatValue(1.234, 2), "1.23");
  EXPECT_EQ(formatValue(std::numeric_limits<double>::infinity(), 1), "Infinity");
  EXPECT_EQ(formatValue(1e300, 0), QString::number(1e300, 'f', 0));

  const QStringList offOn{"Off", "On"};
  // Labels index by the rounded value, and 0.5 still gives "Off".
  EXPECT_EQ(zLabelForValue(0.4, offOn, {}, 0), "Off");
  EXPECT_EQ(zLabelForValue(0.5, offOn, {}, 0), "Off");
  EXPECT_EQ(zLabelForValue(0.6, offOn, {}, 0), "On");
  // Three values against two labels do not match, so the labels stand for 0 and 1; 7 then gives
  // the last label.
  EXPECT_EQ(zLabelForValue(7, offOn, {1, 2, 3}, 0), "On");  // counts differ: 0, 1

  const QStringList abc{"A", "B", "C"};
  const QList<double> bits{1, 2, 4};
  // 5 = 1 | 4 names A and C. 8 matches no bit, so it prints as a number. 0 gives "None" unless
  // some label's value is 0, in which case that label is used.
  EXPECT_EQ(zFlagsLabel(5, abc, bits, 0), "A | C");
  EXPECT_EQ(zFlagsLabel(8, abc, bits, 0), "8");
  EXPECT_EQ(zFlagsLabel(0, abc, bits, 0), "None");
  EXPECT_EQ(zFlagsLabel(0, abc, {0, 2, 4}, 0), "A");
  EXPECT_EQ(zFlagsLabel(std::nan(""), abc, bits, 0), "NaN");  // never truncated
  EXPECT_EQ(zFlagsLabel(-std::numeric_limits<double>::infinity(), abc, bits, 0), "-Infinity");
  EXPECT_EQ(zFlagsLabel(1e30, abc, bits, 0), "A | B | C");  // saturates, no undefined cast

  // changed() compares displayed texts rather than raw values: 0.1 and 0.0 both show "Off", so
  // they count as unchanged.
  CellText labels{offOn, {}, false, 0};
  EXPECT_FALSE(labels.changed(0.1, 0.0));  // same label
  EXPECT_TRUE(labels.changed(1, 0));
  CellText numbers{{}, {}, false, 1};
  EXPECT_FALSE(numbers.changed(3, 3));
  EXPECT_TRUE(numbers.changed(4, 3));

  struct Legend {
    double v;
    const char* text;
  };
  // Thousands, millions and billions get K, M and B with whole values shown bare. Below 1000 the
  // decimals shrink as the magnitude grows: 150, 15.0, 1.50.
  for (const Legend& l : {Legend{1500, "1.5 K"}, Legend{2000, "2 K"}, Legend{150, "150"}, Legend{15, "15.0"},
                          Legend{1.5, "1.50"}, Legend{-1500, "-1.5 K"}, Legend{2000000, "2 M"}, Legend{3e9, "3 B"}}) {
    EXPECT_EQ(legendText(l.v), l.text) << l.v;
  }
}

TEST(HeatmapValues, OutsideTextIsReadInTheCLocaleAndOnlyWhenFinite) {
  double v = 0;
  // Refused inputs: blank text, non-finite values, overflow, a comma decimal, hex, and a non-ASCII
  // digit.
  for (const char* bad : {"", "  ", "nan", "NaN", "inf", "-inf", "Infinity", "1e400", "1.2.3", "1,5", "abc", "0x10", "٣"}) {
    EXPECT_FALSE(parseFiniteNumber(QString::fromUtf8(bad), &v)) << bad;
  }
  struct Good {
    const char* text;
    double value;
  };
  // Surrounding spaces are trimmed, and a bare leading or trailing dot is accepted.
  for (const Good& g : {Good{"7", 7}, Good{" -2.5 ", -2.5}, Good{"1e3", 1000}, Good{".5", 0.5}, Good{"0.", 0}}) {
    ASSERT_TRUE(parseFiniteNumber(QString::fromUtf8(g.text), &v)) << g.text;
    EXPECT_EQ(v, g.value);
  }
}

TEST(HeatmapValues, ThemesAreClamped) {
  // Indices below 0 clamp to the first theme and those above 1 clamp to the second.
  EXPECT_EQ(gridThemeFromIndex(-3), GridTheme::zelvoGrid);
  EXPECT_EQ(gridThemeFromIndex(0), GridTheme::zelvoGrid);
  EXPECT_EQ(gridThemeFromIndex(1), GridTheme::zelvoNewGrid);
  EXPECT_EQ(gridThemeFromIndex(9), GridTheme::zelvoNewGrid);
  EXPECT_EQ(cellWidth(GridTheme::zelvoNewGrid), 52);
  EXPECT_EQ(cellHeight(GridTheme::zelvoGrid), 24);
}

TEST(HeatmapHotkeys, CombosParseAndMatch) {
  struct Case {
    const char* text;
    std::optional<ComboSpec> spec;
  };
  // Modifier aliases "control" and "option" are accepted, and tokens after the first key are
  // ignored. Modifiers alone, blank text, unknown key names and bare separators all parse to
  // nullopt.
  const std::vector<Case> cases{
      {"Ctrl + Shift + Z", ComboSpec{true, true, false, letterKey('z')}},
      {"=", ComboSpec{false, false, false, Key::equal}},
      {"Shift + -", ComboSpec{false, true, false, Key::minus}},
      {"control+option+7", ComboSpec{true, false, true, digitKey(7)}},
      {"Ctrl + NumpadAdd", ComboSpec{true, false, false, Key::numpadAdd}},
      {"NumpadSubtract", ComboSpec{false, false, false, Key::numpadSubtract}},
      {"a + b", ComboSpec{false, false, false, letterKey('a')}},  // later keys ignored
      {"Ctrl + Shift", std::nullopt},
      {"   ", std::nullopt},
      {"F13", std::nullopt},
      {"+++", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ComboSpec::parse(c.text), c.spec) << c.text;

  const ComboSpec equal{false, false, false, Key::equal};
  // "=" also matches numpad add and plus, but modifiers must match exactly.
  EXPECT_TRUE(equal.matches(press(Key::numpadAdd)));
  EXPECT_TRUE(equal.matches(press(Key::plus)));
  EXPECT_FALSE(equal.matches(press(Key::equal, {}, true)));  // an extra modifier fails
  const ComboSpec minus{false, false, false, Key::minus};
  EXPECT_TRUE(minus.matches(press(Key::underscore)));
  // A key-up event never matches a combo.
  EXPECT_FALSE(minus.matches(KeyEvent{KeyEvent::Type::up, Key::minus}));

  EXPECT_EQ(defaultHotkeyDefinitions().size(), 11u);
  // Stored entries override defaults and add names the defaults lack; names not stored, such as
  // undo, keep their defaults.
  const HotkeyTable table = hotkeysWithStored({{"redo", "Ctrl + Y"}, {"custom", "X"}});
  EXPECT_EQ(table.at("redo"), "Ctrl + Y");
  EXPECT_EQ(table.at("custom"), "X");
  EXPECT_EQ(table.at("undo"), "Ctrl + Z");
}

TEST(HeatmapGridTest, ShapeRulesKeepOrRebuildStates) {
  // Same-shape update: values follow the new list (122), while initialValue keeps the value from
  // construction (22).
  HeatmapGrid g(grid(3, 3));
  g.selectRange({0, 0}, {1, 1});
  g.update(grid(3, 3, 100), {});
  EXPECT_EQ(g.cell(2, 2).value, 122);
  EXPECT_EQ(g.cell(2, 2).initialValue, 22);
  EXPECT_EQ(g.selection().size(), 4u);  // same shape: selection stays

  g.startEdit(0, 0);
  // A change of shape clears the selection and closes the open edit.
  g.update(grid(4, 3), {});
  EXPECT_TRUE(g.selection().empty());
  EXPECT_FALSE(g.editingCell());
  EXPECT_EQ(g.rows(), 4);

  // A shorter row is never read past its end.
  QList<QList<double>> ragged{{1, 2, 3}, {4}};
  // Cells missing from the short row take the default passed to update, here 9.
  HeatmapGrid r(ragged);
  r.update(ragged, {}, 9);
  EXPECT_EQ(r.cell(1, 2).value, 9);
  // An empty grid can make no selection and handles no keys.
  HeatmapGrid empty(QList<QList<double>>{});
  EXPECT_FALSE(empty.ensureSelection());
  EXPECT_FALSE(empty.handleKey(press(Key::arrowDown)));
}

TEST(HeatmapGridTest, SelectionsAndHeaders) {
  HeatmapGrid g(grid(4, 4));
  // The corners are given in either order; the anchor is the top-left of the 3x3 rectangle.
  g.selectRange({3, 3}, {1, 1});
  EXPECT_EQ(g.selection().size(), 9u);
  EXPECT_EQ(g.anchor(), (CellIndex{1, 1}));
  EXPECT_EQ(g.selectedRows(), (std::vector<bool>{false, true, true, true}));

  // Rows 0..2 across all 4 columns give 12 cells; no column header is marked, because headers do
  // not follow cells here.
  g.selectRowHeaderRange(0, 2);
  EXPECT_EQ(g.selection().size(), 12u);
  EXPECT_EQ(g.anchor(), (CellIndex{0, 0}));
  EXPECT_EQ(g.selectedRows(), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(g.selectedColumns(), (std::vector<bool>(4, false)));
  EXPECT_FALSE(g.headersFollowCells());

  // A column range dragged from 3 to 2 puts the anchor at the top of column 2.
  g.selectColumnHeaderRange(3, 2);
  EXPECT_EQ(g.anchor(), (CellIndex{0, 2}));
  EXPECT_EQ(g.selectedColumns(), (std::vector<bool>{false, false, true, true}));
  // While a header label is being edited, a column header press leaves the selection unchanged.
  g.setAxisLabelEditing(true);
  g.selectColumnHeaderRange(0);
  EXPECT_EQ(g.anchor(), (CellIndex{0, 2}));
  g.setAxisLabelEditing(false);

  g.selectSingle(3, 3);
  g.moveSelection(3, 3, false);
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{0, 0}}));
  g.moveSelection(0, 0, true);
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{3, 3}}));
  g.clearSelection();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FALSE(g.cell(r, c).selected);
}

TEST(HeatmapGridTest, HitTestsUseTheMeasuredWidths) {
  HeatmapGrid g(grid(3, 3));
  // Column widths are 40, 80 and 60 after a 30-wide row header, and rows are 24 tall below a
  // 24-high header. So x 30..70 is column 0, x 70..150 is column 1, x 150..210 is column 2, and y
  // 24..96 spans the three rows, with right and bottom edges excluded.
  g.setMeasuredWidths({40, 80, 60}, 30);
  struct Case {
    double x, y;
    std::optional<CellIndex> cell;
  };
  for (const Case& c : {Case{29, 30, std::nullopt}, Case{30, 24, CellIndex{0, 0}}, Case{69.9, 47.9, CellIndex{0, 0}},
                        Case{70, 48, CellIndex{1, 1}}, Case{209, 95, CellIndex{2, 2}}, Case{210, 30, std::nullopt},
                        Case{100, 96, std::nullopt}, Case{100, 10, std::nullopt}}) {
    EXPECT_EQ(g.hitTestCell(c.x, c.y), c.cell) << c.x << "," << c.y;
  }
  // The row header includes x = 30 and the column header includes y = 24, so each header's far
  // edge counts as part of the header.
  EXPECT_EQ(g.hitTestRowHeader(30, 50), 1);
  EXPECT_EQ(g.hitTestRowHeader(31, 50), std::nullopt);
  EXPECT_EQ(g.hitTestColumnHeader(155, 24), 2);
  EXPECT_EQ(g.hitTestColumnHeader(155, 25), std::nullopt);
  g.setTheme(GridTheme::zelvoNewGrid);
  // Under the other theme y = 22 already falls in row 0, so its column header is shorter.
  EXPECT_EQ(g.hitTestCell(30, 22), (CellIndex{0, 0}));
}

TEST(HeatmapGridTest, TypingEditsEverySelectedCellAsOneStep) {
  std::vector<Report> reports;
  HeatmapGrid::Options o;
  o.onCellChanged = [&](int r, int c, double v, std::optional<IncrementType> t) { reports.push_back({r, c, v, t}); };
  HeatmapGrid g(grid(2, 2), o);
  // Row 0 of the 2x2 grid is selected. Typing "7" opens the editor, and Enter writes both cells
  // with one report each, which a single undo reverses.
  g.selectRowHeaderRange(0);
  EXPECT_TRUE(g.handleKey(press(Key::digit0, "7")));
  EXPECT_EQ(g.editorText(), "7");
  EXPECT_TRUE(g.handleKey(press(Key::enter)));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(g.cell(0, 1).value, 7);
  EXPECT_EQ(g.selection().size(), 2u);  // the selection outlives the edit
  g.undo();
  EXPECT_EQ(g.cell(0, 0).value, 0);
  EXPECT_EQ(g.cell(0, 1).value, 1);
  g.redo();
  EXPECT_EQ(g.cell(0, 1).value, 7);

  // "." opens "0."; unreadable text changes nothing; Escape restores without a report.
  g.selectSingle(1, 1);
  // A period typed first opens the editor with "0.".
  EXPECT_TRUE(g.handleKey(press(Key::period, ".")));
  EXPECT_EQ(g.editorText(), "0.");
  // Committing unreadable text leaves the cell and the reports unchanged.
  g.setEditorText("1.2.3");
  const auto before = reports.size();
  g.handleKey(press(Key::enter));
  EXPECT_EQ(reports.size(), before);
  EXPECT_EQ(g.cell(1, 1).value, 11);
  g.startEdit(1, 1);
  g.setEditorText("nan");
  g.commitEdit();
  EXPECT_EQ(g.cell(1, 1).value, 11);
  g.startEdit(1, 1, QStringLiteral("5"));
  g.handleKey(press(Key::escape));
  EXPECT_EQ(g.cell(1, 1).value, 11);
  EXPECT_EQ(reports.size(), before);
  // "-" is the decrease hotkey, never an editor.
  int increments = 0;
  g.onIncrement = [&](IncrementType t) {
    ++increments;
    EXPECT_EQ(t, IncrementType::decreaseNormal);
  };
  EXPECT_TRUE(g.handleKey(press(Key::minus, "-")));
  EXPECT_FALSE(g.editingCell());
  EXPECT_EQ(increments, 1);
}

TEST(HeatmapGridTest, KeysMoveAndDispatch) {
  HeatmapGrid g(grid(3, 3));
  // With nothing selected, arrow down ends on (1, 0).
  EXPECT_TRUE(g.handleKey(press(Key::arrowDown)));
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{1, 0}}));
  g.selectSingle(2, 2);
  // At the bottom-right corner, arrows that would leave the grid are not handled; Tab wraps to (0,
  // 0) and Shift+Tab wraps back.
  EXPECT_FALSE(g.handleKey(press(Key::arrowRight)));
  EXPECT_FALSE(g.handleKey(press(Key::arrowDown)));
  EXPECT_TRUE(g.handleKey(press(Key::tab)));
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{0, 0}}));
  EXPECT_TRUE(g.handleKey(press(Key::tab, {}, false, true)));
  EXPECT_EQ(g.selection(), (std::vector<CellIndex>{{2, 2}}));

  std::vector<IncrementType> seen;
  // Expected: Ctrl+Shift+= gives big, Ctrl+= gives small, Shift with numpad subtract gives a big
  // decrease, and a key repeat gives a normal increase.
  g.onIncrement = [&](IncrementType t) { seen.push_back(t); };
  g.handleKey(press(Key::equal, {}, true, true));  // Ctrl+Shift+=: the Shift fallback
  g.handleKey(press(Key::equal, {}, true));
  g.handleKey(press(Key::numpadSubtract, {}, false, true));
  g.handleKey(KeyEvent{KeyEvent::Type::repeat, Key::equal});
  EXPECT_EQ(seen, (std::vector<IncrementType>{IncrementType::increaseBig, IncrementType::increaseSmall,
                                              IncrementType::decreaseBig, IncrementType::increaseNormal}));

  // A stored "Ctrl + Y" for redo replaces Ctrl+Shift+Z.
  g.setHotkeys(hotkeysWithStored({{"redo", "Ctrl + Y"}}));
  // writeCells records one undo step, which Ctrl+Z then reverses.
  g.writeCells({{0, 0, 50}}, std::nullopt);
  g.handleKey(press(letterKey('z'), {}, true));
  EXPECT_EQ(g.cell(0, 0).value, 0);
  // The stored redo replaced the default Ctrl+Shift+Z, which is no longer handled.
  EXPECT_FALSE(g.handleKey(press(letterKey('z'), {}, true, true)));
  EXPECT_TRUE(g.handleKey(press(letterKey('y'), {}, true)));
  EXPECT_EQ(g.cell(0, 0).value, 50);
  // An unfocused grid handles no keys.
  EXPECT_FALSE(g.handleKey(press(Key::arrowDown), /*focused=*/false));
}

TEST(HeatmapGridTest, HistoryKeepsTwoHundredSteps) {
  HeatmapGrid g(grid(1, 1));
  // 201 writes against a 200-step cap: the first write's undo step is dropped, so undoing
  // everything stops at 1, not at the initial 0.
  for (int i = 1; i <= 201; ++i) g.writeCells({{0, 0, double(i)}}, std::nullopt);
  EXPECT_EQ(g.undoDepth(), 200);
  for (int i = 0; i < 205; ++i) g.undo();
  EXPECT_EQ(g.cell(0, 0).value, 1);  // the oldest step fell off
  // Every undone step becomes a redo step, and a new write empties the redo list.
  EXPECT_EQ(g.redoDepth(), 200);
  g.redo();
  g.writeCells({{0, 0, 9}}, std::nullopt);
  EXPECT_EQ(g.redoDepth(), 0);
}

TEST(HeatmapGridTest, FlagsToggleByExclusiveOr) {
  // Nonzero bits are XORed in (5 ^ 4 = 1, 1 ^ 4 = 5), while a zero flag clears to 0 instead of
  // leaving 7 unchanged.
  EXPECT_EQ(HeatmapGrid::toggleFlag(5, 4), 1);
  EXPECT_EQ(HeatmapGrid::toggleFlag(1, 4), 5);
  EXPECT_EQ(HeatmapGrid::toggleFlag(7, 0), 0);
}
