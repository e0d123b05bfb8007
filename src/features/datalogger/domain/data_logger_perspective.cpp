/*
 * Builds, checks and applies the data logger page's perspective document: a JSON object that
 * starts from the holder's own export and adds "version" 2, "liveTabs" and "activeLiveTabId".
 * Export reconciles the tabs with the holder's plots before writing them. Import validates the
 * text first and lets the holder apply its part. Then, only for the live holder, it rebuilds the
 * tabs from the document and reconciles them with the plots the holder now has.
 */
#include "features/datalogger/domain/data_logger_perspective.h"

#include <QSet>

#include "features/datalogger/domain/data_logger_cubit.h"

namespace oskro {

namespace {
using Json = nlohmann::ordered_json;
}

QString exportDataLoggerPerspective(DataLoggerCubit& holder, LivePlotTabs& liveTabs, bool fileHolder) {
  LivePlotTabs copy = liveTabs;
  // A file holder's plots are synced into a copy, so the live tabs passed in stay untouched.
  LivePlotTabs& tabs = fileHolder ? copy : liveTabs;
  tabs.syncWithPlots(holder.state().plots);
  const QString holderText = holder.exportPerspective();
  Json doc = Json::parse(holderText.toStdString(), nullptr, false);
  // When the holder's text does not parse as a JSON object it is returned as it is, without the
  // tab fields.
  if (doc.is_discarded() || !doc.is_object()) return holderText;
  doc["version"] = 2;
  Json list = Json::array();
  for (const auto& tab : tabs.liveTabs) list.push_back(tab.toJson());
  doc["liveTabs"] = std::move(list);
  doc["activeLiveTabId"] = tabs.activeLivePlotTab().id.toStdString();
  return QString::fromStdString(doc.dump());
}

std::optional<QString> dataLoggerPerspectiveProblem(const QString& text) {
  const Json doc = Json::parse(text.toStdString(), nullptr, false);
  if (doc.is_discarded()) return QStringLiteral("The perspective is not valid JSON.");
  if (!doc.is_object()) return QStringLiteral("The perspective is not a JSON object.");
  const auto plots = doc.find("plots");
  if (plots == doc.end() || !plots->is_array()) return QStringLiteral("The perspective has no list of plots.");
  return std::nullopt;
}

std::optional<QString> importDataLoggerPerspective(DataLoggerCubit& holder, LivePlotTabs& tabs, const QString& text,
                                                   bool fileHolder) {
  if (auto problem = dataLoggerPerspectiveProblem(text)) return problem;
  holder.importPerspective(text);
  if (fileHolder) return std::nullopt;
  const Json doc = Json::parse(text.toStdString(), nullptr, false);
  const auto& plots = holder.state().plots;
  QSet<QString> existing;
  for (const auto& p : plots) existing.insert(p.id);
  std::optional<QString> activeId;
  QList<LivePlotTab> newTabs;
  // A non-text id such as the number 7 is matched by its JSON text "7".
  if (const auto a = doc.find("activeLiveTabId"); a != doc.end() && !a->is_null()) activeId = jsonValueText(*a);
  if (const auto list = doc.find("liveTabs"); list != doc.end() && list->is_array())
    for (const auto& element : *list) {
      if (!element.is_object()) continue;
      LivePlotTab tab = LivePlotTab::fromJson(element);
      tab.plotIds.removeIf([&](const QString& id) { return !existing.contains(id); });
      newTabs << tab;
    }
  // With no usable tab list, one first tab is made that lists every plot in holder order.
  if (newTabs.isEmpty()) {
    LivePlotTab tab{LivePlotTabs::kFirstTabId, LivePlotTabs::kFirstTabTitle, {}};
    for (const auto& p : plots) tab.plotIds << p.id;
    newTabs << tab;
  }
  tabs.liveTabs = newTabs;
  tabs.activeLiveTabIndex = 0;
  // An active id that matches no tab leaves the first tab active.
  if (activeId)
    for (int i = 0; i < newTabs.size(); ++i)
      if (newTabs[i].id == *activeId) {
        tabs.activeLiveTabIndex = i;
        break;
      }
  // Drops any plot ids a tab lists that the holder lacks, and adds every plot that no tab lists to
  // the active tab.
  tabs.syncWithPlots(plots);
  return std::nullopt;
}

}  // namespace oskro
