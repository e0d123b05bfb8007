/*
 * Checks the operations that change a heatmap grid: stepping selected values, copying and pasting
 * text, interpolating and clearing. Recorder puts a change callback into the grid options, so each
 * test compares the exact cells reported. undoDepth shows which calls add a history step.
 */
#include <gtest/gtest.h>

#include "features/map_tuning/domain/heatmap/heatmap_operations.h"

using namespace oskro::heatmap;

namespace {

struct MemoryClipboard final : Clipboard {
  std::optional<QString> content;
  void setText(const QString& t) override { content = t; }
  // Calls back at once with whatever setText stored, or with nullopt before any set.
  void requestText(TextReady ready) override { ready(content); }
};

struct Recorder {
  std::vector<CellValue> reports;
  HeatmapGrid::Options options() {
    HeatmapGrid::Options o;
    o.decimals = 1;
    // The callback keeps this, so the Recorder must outlive every grid built from its options.
    o.onCellChanged = [this](int r, int c, double v, std::optional<IncrementType>) { reports.push_back({r, c, v}); };
    return o;
  }
};

QList<QList<double>> zeros(int rows, int columns) { return QList<QList<double>>(rows, QList<double>(columns, 0.0)); }

}  // namespace

TEST(HeatmapOperations, IncrementsStepClampAndFollowLabels) {
  StepSettings s;
  s.stepSmall = 0.5;
  s.step = 2;
  s.stepBig = 20;
  s.zMin = -10;
  s.zMax = 10;
  struct Case {
    IncrementType type;
    double from, to;
  };
  // Steps clamp to zMin..zMax. For example, 1 + 20 gives 21, which is held at 10, and -9 - 2 gives
  // -11, which is held at -10.
  for (const Case& c : {Case{IncrementType::increaseSmall, 1, 1.5}, Case{IncrementType::increaseNormal, 1, 3},
                        Case{IncrementType::increaseBig, 1, 10}, Case{IncrementType::decreaseBig, 1, -10},
                        Case{IncrementType::decreaseSmall, 1, 0.5}, Case{IncrementType::decreaseNormal, -9, -10}}) {
    EXPECT_EQ(incrementedValue(c.type, c.from, s), c.to);
  }
  StepSettings labels;
  labels.zLabels = {"Low", "Mid", "High"};
  labels.zValues = {0, 10, 20};
  // With labels, a value snaps to the nearest zValue and then moves one index. So 12 snaps to 10
  // at index 1; up gives 20 and even a big step down gives only 0.
  EXPECT_EQ(incrementedValue(IncrementType::increaseSmall, 12, labels), 20);
  EXPECT_EQ(incrementedValue(IncrementType::decreaseBig, 12, labels), 0);
  EXPECT_EQ(incrementedValue(IncrementType::increaseNormal, 5, labels), 10);  // a tie: index 0
  EXPECT_EQ(incrementedValue(IncrementType::increaseNormal, 20, labels), 20);

  Recorder rec;
  HeatmapGrid g(zeros(1, 2), rec.options());
  g.selectAll();
  g.setAndReport(0, 1, 10, std::nullopt);
  rec.reports.clear();
  // Cell (0,1) already sits at zMax, so only (0,0) changes and one undo step is added. A call that
  // changes nothing adds no step.
  EXPECT_EQ(applyIncrement(g, IncrementType::increaseBig, s), 1);  // the cell at the limit is skipped
  EXPECT_EQ(rec.reports, (std::vector<CellValue>{{0, 0, 10}}));
  EXPECT_EQ(g.undoDepth(), 1);
  EXPECT_EQ(applyIncrement(g, IncrementType::increaseBig, s), 0);
  EXPECT_EQ(g.undoDepth(), 1);
}

TEST(HeatmapOperations, CopyWritesTheSpannedBlock) {
  Recorder rec;
  HeatmapGrid g({{5, 2.5, 1}, {3, 4.26, 6}}, rec.options());
  MemoryClipboard clip;
  g.selectRange({0, 0}, {0, 1});
  EXPECT_EQ(copySelection(g, 1, clip), "5\t2.5");
  g.selectRange({0, 0}, {1, 1});
  // Columns are joined by tabs and rows by newlines, with one decimal: 4.26 becomes 4.3 and 5
  // stays 5.
  EXPECT_EQ(copySelection(g, 1, clip), "5\t2.5\n3\t4.3");
  EXPECT_EQ(clip.content, "5\t2.5\n3\t4.3");
}

TEST(HeatmapOperations, PasteReadsLinesAndFieldsAndCutsAtTheEdges) {
  Recorder rec;
  HeatmapGrid g(zeros(2, 3), rec.options());
  g.selectSingle(0, 0);
  // Commas, semicolons and tabs split fields and blank lines are skipped, so the two rows fill
  // five cells from (0,0). The result counts only cells whose value changed.
  EXPECT_EQ(paste(g, "1,2;3\n\n  \r\n4\t5", 0), 5);
  EXPECT_EQ(g.cell(0, 2).value, 3);
  EXPECT_EQ(g.cell(1, 1).value, 5);
  EXPECT_EQ(g.undoDepth(), 1);
  EXPECT_EQ(paste(g, "1,2;3\n4\t5", 0), 0);  // nothing new: no history step
  EXPECT_EQ(g.undoDepth(), 1);

  // Outside text that is no finite number takes the default; the block is cut, never wrapped.
  g.selectSingle(1, 1);
  // From (1,1) only two columns fit. "nan" and "inf" take the default -1, while 9 and the second
  // row fall outside the grid.
  EXPECT_EQ(paste(g, "nan,inf,1e400,9\n7", -1), 2);
  EXPECT_EQ(g.cell(1, 1).value, -1);
  EXPECT_EQ(g.cell(1, 2).value, -1);
  EXPECT_EQ(g.cell(0, 0).value, 1);
  EXPECT_EQ(paste(g, "", 0), 0);
  EXPECT_EQ(paste(g, "\n \n", 0), 0);
  // The empty pastes added no step, so this undo reverts the "nan" paste.
  g.undo();
  EXPECT_EQ(g.cell(1, 1).value, 5);
}

TEST(HeatmapOperations, InterpolationsAndClear) {
  Recorder rec;
  HeatmapGrid g({{0, 9, 9, 30}, {0, 0, 0, 0}}, rec.options());
  g.selectRange({0, 0}, {0, 3});  // the ends hold 0 and 30
  rec.reports.clear();
  interpolateHorizontal(g);
  // End values 0 and 30 over three gaps give 10 and 20; only the inner cells are reported.
  EXPECT_EQ(rec.reports, (std::vector<CellValue>{{0, 1, 10}, {0, 2, 20}}));
  EXPECT_EQ(g.undoDepth(), 0);

  HeatmapGrid d({{0, 0, 20}, {0, 0, 0}, {40, 0, 60}}, rec.options());
  d.selectAll();
  interpolateDiagonal(d);
  // Corners 0, 20, 40 and 60 give a centre of 30 and a top middle of 10.
  EXPECT_EQ(d.cell(1, 1).value, 30);
  EXPECT_EQ(d.cell(0, 1).value, 10);
  d.selectRange({0, 0}, {0, 2});
  d.setAndReport(1, 0, 99, std::nullopt);
  interpolateDiagonal(d);  // a single row: nothing
  EXPECT_EQ(d.cell(1, 0).value, 99);
  interpolateVertical(d, 0);
  EXPECT_EQ(d.cell(1, 0).value, 20);

  d.clearSelection();
  rec.reports.clear();
  clearCells(d, {2, 2}, -5);
  EXPECT_EQ(rec.reports, (std::vector<CellValue>{{2, 2, -5}}));
}
