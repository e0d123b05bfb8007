#pragma once

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace oskro {

class ConfigDeserialize;
class ControllerParameters;
class IODeviceModel;
class JsonController;

// At most this many children of a node are shown on any level.
inline constexpr int kShownChildren = 50;
// From this width on, form rows stand in two columns.
inline constexpr int kTwoColumnWidth = 656;

// The children of a node as shown: leaves (no children) before groups, each kind in
// definition order, cut to the first 50. Gives their indices among the node's children.
std::vector<int> shownChildIndices(const ControllerParameters& node);

// The key of a controller's section strip: its name, or "controller" without one.
QString controllerStripKey(const JsonController& controller);
// "<controller>:<path joined with ','>", e.g. 0:2,1,4.
QString parameterFocusKey(int controller, const QList<int>& path);

// A parameter asked for by the location's "controller" and "param" values.
struct RouteFocus {
  QString request;  // "<controller>:<param>", as given
  int controller = 0;
  QList<int> path;  // the pieces of "param" that read as integers, in order
};
// None when a value is missing or "controller" does not read.
std::optional<RouteFocus> parseRouteFocus(const std::optional<QString>& controller, const std::optional<QString>& param);

// The tabs that lead to a parameter: the controller, the section, and the group tab of
// each strip key on the way, as far as the path leads.
struct FocusTabs {
  int controller = 0;
  std::map<QString, int> tabByKey;
};
std::optional<FocusTabs> tabsLeadingTo(const std::vector<std::shared_ptr<JsonController>>& controllers, int controller,
                                       const QList<int>& path);

// Whether a parameter's chosen device is one the model no longer holds.
bool hasInvalidDevice(const ControllerParameters& parameter, const IODeviceModel& model);

// Takes the controller at that place out of the configuration together with its maps
// (also one without a name, and never another of the same name). False when there is
// none at that place.
bool removeControllerAt(ConfigDeserialize& configuration, int index);

// The controller selection after deleting the tab at `deleted`.
int selectionAfterDelete(int selected, int deleted);

// "N invalid controller input/output assignment(s)" and the panel's warning title.
QString invalidPanelHeader(int count);
QString invalidPanelTitle(int count);

}  // namespace oskro
