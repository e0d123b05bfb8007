#pragma once

#include <QString>
#include <QTest>

#include "features/map_tuning/presentation/tuner_heatmap_table.h"

namespace oskro::test {

// Types a value into one cell as a user does: a click selects it, the keys open the editor,
// Enter commits.
inline void typeIntoCell(TunerHeatmapTable* table, int row, int column, const QString& text) {
  QTest::mouseClick(table->canvas(), Qt::LeftButton, {}, table->cellRect(row, column).center());
  QTest::keyClicks(table->canvas(), text);
  QTest::keyClick(table->canvas(), Qt::Key_Return);
}

}  // namespace oskro::test
