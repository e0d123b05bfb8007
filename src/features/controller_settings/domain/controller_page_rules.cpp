/*
 * Stateless helpers behind the controller settings page. They decide which children of a parameter
 * node are shown and in what order, and turn focus keys and route queries into a controller index
 * and a child-index path. They also find the tabs that lead to that path, tell whether a parameter
 * still points at a device the model holds, and remove a controller together with its maps.
 * ControllerTreeView calls them while it rebuilds and focuses rows.
 */
#include "features/controller_settings/domain/controller_page_rules.h"

#include <QStringList>
#include <algorithm>

#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/controllers/map_list_model.h"
#include "model/controllers/json_controller.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

// Leaves are listed before groups, and the list is cut after the two are merged, so groups are
// dropped first past 50. Children [G0, L1, G2, L3] give [1, 3, 0, 2].
std::vector<int> shownChildIndices(const ControllerParameters& node) {
  std::vector<int> leaves;
  std::vector<int> groups;
  for (int i = 0; i < node.childCount(); ++i) (node.child(i)->childCount() == 0 ? leaves : groups).push_back(i);
  leaves.insert(leaves.end(), groups.begin(), groups.end());
  if (static_cast<int>(leaves.size()) > kShownChildren) leaves.resize(kShownChildren);
  return leaves;
}

QString controllerStripKey(const JsonController& controller) {
  // Unnamed controllers, and controllers sharing a name, get the same key, so they share
  // remembered tab positions.
  return controller.name().isEmpty() ? QStringLiteral("controller") : controller.name();
}

// Controller 0 with an empty path gives "0:".
QString parameterFocusKey(int controller, const QList<int>& path) {
  QStringList parts;
  for (int i : path) parts << QString::number(i);
  return QString::number(controller) + QLatin1Char(':') + parts.join(QLatin1Char(','));
}

// Example: controller "1" and param "3,x,2" give request "1:3,x,2", controller 1 and path [3, 2].
// Pieces that do not read as integers are dropped. request keeps the raw text so that a repeated
// query can be recognised.
std::optional<RouteFocus> parseRouteFocus(const std::optional<QString>& controller, const std::optional<QString>& param) {
  if (!controller || !param) return std::nullopt;
  bool ok = false;
  const int index = controller->toInt(&ok);
  if (!ok) return std::nullopt;
  RouteFocus focus{*controller + QLatin1Char(':') + *param, index, {}};
  for (const QString& piece : param->split(QLatin1Char(','))) {
    bool pieceOk = false;
    const int value = piece.toInt(&pieceOk);
    if (pieceOk) focus.path << value;
  }
  return focus;
}

std::optional<FocusTabs> tabsLeadingTo(const std::vector<std::shared_ptr<JsonController>>& controllers, int controller,
                                       const QList<int>& path) {
  if (controller < 0 || controller >= static_cast<int>(controllers.size()) || path.isEmpty()) return std::nullopt;
  const JsonController& c = *controllers[static_cast<size_t>(controller)];
  ControllerParameters* node = c.parameters();
  if (!node || path.first() < 0 || path.first() >= node->childCount()) return std::nullopt;
  FocusTabs tabs{controller, {}};
  QString key = controllerStripKey(c);
  // The first step is the section tab position as it stands, because sections are the root's
  // children in their own order.
  tabs.tabByKey[key] = path.first();
  node = node->child(path.first());
  key += QLatin1Char('/') + QString::number(path.first());
  for (int step = 1; step < path.size(); ++step) {
    const int at = path[step];
    // An out-of-range step ends the walk, but the tabs found so far are still returned.
    if (at < 0 || at >= node->childCount()) break;
    std::vector<int> groups;
    // The group tab position counts shown groups only. With shown children [1, 3, 0, 2] where 0
    // and 2 are groups, step 2 selects tab 1. A step that lands on a leaf records no tab.
    for (int i : shownChildIndices(*node))
      if (node->child(i)->childCount() > 0) groups.push_back(i);
    const auto it = std::find(groups.begin(), groups.end(), at);
    if (it != groups.end()) tabs.tabByKey[key] = static_cast<int>(it - groups.begin());
    node = node->child(at);
    key += QLatin1Char('/') + QString::number(at);
  }
  return tabs;
}

bool hasInvalidDevice(const ControllerParameters& p, const IODeviceModel& model) {
  const auto outputs = model.outputDevices();
  // An output device counts as gone when the model's output list no longer contains it. Non-output
  // devices are never gone here.
  const auto outputGone = [&](IODevice* d) {
    return dynamic_cast<ODevice*>(d) && std::find(outputs.begin(), outputs.end(), d) == outputs.end();
  };
  IODevice* device = p.deviceValue();
  switch (p.parameterType()) {
    case ParameterKind::inputDevice:
      if (auto* input = dynamic_cast<IDevice*>(device)) {
        const auto inputs = model.inputDevices();
        return std::find(inputs.begin(), inputs.end(), input) == inputs.end();
      }
      break;
    case ParameterKind::outputDevice:
      if (dynamic_cast<ODevice*>(device)) return outputGone(device);
      break;
    case ParameterKind::splitterOutput:
      // For a splitter, its own parameter's device list decides the result, and the value check
      // below is not reached. Null refs are skipped.
      if (auto* splitter = dynamic_cast<SplitterOutput*>(device)) {
        for (const DeviceRef& ref : splitter->parameter()->deviceListValue())
          if (ref && outputGone(ref.data())) return true;
        return false;
      }
      break;
    default: break;
  }
  // Any other parameter whose value is a device-ref list is invalid when any referenced output is
  // gone.
  if (const auto* list = std::get_if<DeviceRefList>(&p.value()))
    for (const DeviceRef& ref : *list)
      if (ref && outputGone(ref.data())) return true;
  return false;
}

bool removeControllerAt(ConfigDeserialize& configuration, int index) {
  auto& controllers = configuration.controllerFactory().controllers();
  if (index < 0 || index >= static_cast<int>(controllers.size())) return false;
  // The removed controller is held here so its pointer can still be compared against the maps
  // after the erase.
  const std::shared_ptr<JsonController> removed = controllers[static_cast<size_t>(index)];
  controllers.erase(controllers.begin() + index);
  // Its maps are no longer written.
  MapListModel& maps = configuration.mapListModel();
  // The maps are rebuilt without the removed controller's container. The match is by identity, so
  // a controller with the same name keeps its maps. The cast relies on JsonController being a
  // MapContainer.
  auto containers = maps.containers();
  maps.clear();
  for (auto& container : containers)
    if (container.get() != static_cast<MapContainer*>(removed.get())) maps.add(std::move(container));
  return true;
}

// Selected 3, deleted 1 gives 2. Deleting the selected tab 2 moves the selection to 1. Selected 0,
// deleted 0 stays 0. Selected 1, deleted 2 stays 1.
int selectionAfterDelete(int selected, int deleted) { return selected >= deleted && selected > 0 ? selected - 1 : selected; }

QString invalidPanelHeader(int count) {
  // Example: count 1 gives "1 invalid controller input/output assignment", and count 3 ends in
  // "assignments".
  return QStringLiteral("%1 invalid controller input/output %2")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("assignment") : QStringLiteral("assignments"));
}

QString invalidPanelTitle(int count) {
  return QStringLiteral("%1 controller input/output %2 assigned to deleted I/O.")
      .arg(count)
      .arg(count == 1 ? QStringLiteral("parameter is") : QStringLiteral("parameters are"));
}

}  // namespace oskro
