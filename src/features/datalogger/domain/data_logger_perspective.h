#pragma once

#include <QPointer>
#include <QString>
#include <optional>

#include "features/datalogger/domain/live_plot_tabs.h"
#include "features/datalogger/domain/shared_viewport.h"

namespace oskro {

class DataLoggerCubit;

// The data logger page's own record, kept for the life of the process: the live plot tabs, the
// shared viewport of the live session and the count of vertical-axis resets.
struct DataLoggerSession {
  LivePlotTabs tabs;
  QPointer<SharedViewportController> viewport;
  int resetViewCount = 0;
};

// The page's perspective document (version 2): the holder's plots and order, the live plot tabs
// and the active tab id. A file tab's holder is written with a copy of the tabs, so the live tabs
// stay as they are.
QString exportDataLoggerPerspective(DataLoggerCubit& holder, LivePlotTabs& tabs, bool fileHolder);

// Applies a document: the holder's plots and order, then (for the live holder) the tabs with
// only existing plot ids, the active tab by id, and every unlisted plot added to the active tab.
// A text that is not a JSON object, or whose "plots" is not a list, changes nothing and gives
// the reason, for the load dialog to show.
std::optional<QString> importDataLoggerPerspective(DataLoggerCubit& holder, LivePlotTabs& tabs, const QString& text,
                                                   bool fileHolder);

// Why a document cannot be loaded, or none when it can.
std::optional<QString> dataLoggerPerspectiveProblem(const QString& text);

}  // namespace oskro
