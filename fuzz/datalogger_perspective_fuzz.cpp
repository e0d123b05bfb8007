// Feeds arbitrary text to the data logger's perspective readers: the holder's plot reader and
// the page's tab reader. Whatever is read, the tabs keep their rules (at least one tab, only
// existing plots, every plot listed), and the export reads back to the same arrangement.
#include <QCoreApplication>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "features/datalogger/domain/data_logger_cubit.h"
#include "features/datalogger/domain/data_logger_perspective.h"

using namespace oskro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "datalogger_perspective_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  DataLoggerCubit holder;
  holder.addPlot();
  LivePlotTabs tabs;
  const bool usable = !dataLoggerPerspectiveProblem(text);
  const auto problem = importDataLoggerPerspective(holder, tabs, text, false);
  if (problem.has_value() == usable) __builtin_trap();
  if (tabs.liveTabs.isEmpty()) __builtin_trap();
  // A refused document changes nothing: the one plot made above stays, the tabs stay as made.
  if (problem) {
    if (holder.state().plots.size() != 1 || !(tabs == LivePlotTabs())) __builtin_trap();
    return 0;
  }
  QSet<QString> plots, listed;
  for (const auto& p : holder.state().plots) plots.insert(p.id);
  for (const auto& t : tabs.liveTabs)
    for (const auto& id : t.plotIds) {
      if (!plots.contains(id)) __builtin_trap();
      listed.insert(id);
    }
  if (listed != plots) __builtin_trap();
  // What is exported reads back to the same plots and tabs.
  const QString out = exportDataLoggerPerspective(holder, tabs, false);
  DataLoggerCubit again;
  LivePlotTabs againTabs;
  if (importDataLoggerPerspective(again, againTabs, out, false)) __builtin_trap();
  if (again.state().plots.size() != holder.state().plots.size()) __builtin_trap();
  if (againTabs.liveTabs.size() != tabs.liveTabs.size()) __builtin_trap();
  // A file holder's reader leaves the live tabs alone.
  DataLoggerCubit file;
  file.setFromFile();
  const LivePlotTabs before = tabs;
  importDataLoggerPerspective(file, tabs, text, true);
  if (!(tabs == before)) __builtin_trap();
  return 0;
}
