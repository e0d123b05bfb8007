#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <vector>

namespace oskro {

class ConfigDeserialize;
class IODeviceModel;
class JsonController;
class Router;

// A controller parameter that points to an input or output the configuration no
// longer holds.
struct InvalidControllerAssignment {
  // The controller's place in the controller list.
  int controllerIndex = 0;
  // The parameter's place: its top-level section among the root's children, then
  // each index among the parent's children.
  QList<int> parameterIndexPath;
  // The controller's name, "Controller" when it has none.
  QString controllerName;
  // The parameter names from the top-level section down, joined with " / ".
  QString parameterPath;
  // "Controller Input" or "Controller Output".
  QString kind;
  // The item name of the device that is gone.
  QString deviceName;

  bool operator==(const InvalidControllerAssignment&) const = default;
  // "<controller> / <parameter path> -> <kind>: <device>"
  QString displayLine() const;
  QString toString() const;
};

inline const QString kControllerInputKind = QStringLiteral("Controller Input");
inline const QString kControllerOutputKind = QStringLiteral("Controller Output");

// Every parameter of the given controllers that points to a device the model does not
// hold (an input not among its inputs, an output not among its outputs, also inside a
// splitter or a list of outputs), by controller and then parameter tree pre-order.
QList<InvalidControllerAssignment> invalidControllerAssignmentsFor(
    const std::vector<std::shared_ptr<JsonController>>& controllers, const IODeviceModel& model);
// The same over the configuration's controllers and devices.
QList<InvalidControllerAssignment> invalidControllerAssignments(const ConfigDeserialize& configuration);

// The controller settings location of the finding's parameter:
// "/device/controllers?controller=<index>&param=<path joined with ','>", query encoded.
QString controllerAssignmentLocation(const InvalidControllerAssignment& finding);
// Sends the router to the finding's parameter in place of the current location.
void navigateToControllerAssignment(Router& router, const InvalidControllerAssignment& finding);

}  // namespace oskro
