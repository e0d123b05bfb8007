/*
 * Finds controller parameters whose device references point to inputs or outputs that the device
 * model no longer holds, and turns each finding into a display line, a debug string or a
 * controller settings location. invalidControllerAssignmentsFor runs one Finder over the
 * controllers in list order. The Finder takes the model's input and output lists once, walks each
 * top-level section depth-first and appends one finding for each missing device. Membership is
 * decided by pointer identity, not by name.
 */
#include "features/controllers/domain/controller_assignment_validator.h"

#include <QStringList>
#include <QUrl>
#include <algorithm>

#include "core/routing/app_routes.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/json_controller.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

QString InvalidControllerAssignment::displayLine() const {
  return controllerName + QStringLiteral(" / ") + parameterPath + QStringLiteral(" -> ") + kind + QStringLiteral(": ") +
         deviceName;
}

QString InvalidControllerAssignment::toString() const {
  QStringList path;
  // Indices are joined with ", " inside the brackets, so the path [2, 1, 4] prints as "[2, 1, 4]".
  for (int i : parameterIndexPath) path << QString::number(i);
  return QStringLiteral(
             "InvalidControllerAssignment(controllerIndex: %1, parameterIndexPath: [%2], controllerName: %3, "
             "parameterPath: %4, kind: %5, deviceName: %6)")
      .arg(controllerIndex)
      .arg(path.join(QStringLiteral(", ")), controllerName, parameterPath, kind, deviceName);
}

namespace {

class Finder {
 public:
  explicit Finder(const IODeviceModel& model) : inputs_(model.inputDevices()), outputs_(model.outputDevices()) {}

  void controller(int index, const JsonController& controller) {
    const QString name = controller.name().isEmpty() ? QStringLiteral("Controller") : controller.name();
    const ControllerParameters* root = controller.parameters();
    // A controller with no parameter root yields no findings.
    if (!root) return;
    // Each top-level section starts with an empty name list and the index path {j}, so every
    // finding's path begins with its section index.
    for (int j = 0; j < root->childCount(); ++j) walk(index, name, *root->child(j), {}, {j});
  }

  QList<InvalidControllerAssignment> findings;

 private:
  // The names are taken by value, so each branch extends its own copy and sibling names never leak
  // into each other's path. For example, section 2, child 1, child 4 gives the index path [2, 1,
  // 4] and the path "A / B / C".
  void walk(int index, const QString& controllerName, const ControllerParameters& node, QStringList names,
            const QList<int>& indexPath) {
    names << node.name();
    const QString path = names.join(QStringLiteral(" / "));
    const auto report = [&](const QString& kind, const IODevice& device) {
      findings.append({index, indexPath, controllerName, path, kind, device.itemName()});
    };
    // The node is checked before its children, which keeps the findings in pre-order.
    check(node, report);
    for (int k = 0; k < node.childCount(); ++k)
      walk(index, controllerName, *node.child(k), names, indexPath + QList{k});
  }

  template <class Report>
  void check(const ControllerParameters& node, const Report& report) const {
    IODevice* device = node.deviceValue();
    // A typed case applies only when the device class matches the parameter kind. A mismatch falls
    // through to the later checks, and a matched case returns, so the plain list check at the end
    // runs only when no typed case matched.
    if (auto* input = dynamic_cast<IDevice*>(device); input && node.parameterType() == ParameterKind::inputDevice) {
      if (!holdsInput(input)) report(kControllerInputKind, *input);
      return;
    }
    if (auto* output = dynamic_cast<ODevice*>(device); output && node.parameterType() == ParameterKind::outputDevice) {
      if (!holdsOutput(output)) report(kControllerOutputKind, *output);
      return;
    }
    if (auto* splitter = dynamic_cast<SplitterOutput*>(device);
        splitter && node.parameterType() == ParameterKind::splitterOutput) {
      // For a splitter, the outputs come from the splitter's own parameter value, not from the
      // node's value.
      if (const auto* list = std::get_if<DeviceRefList>(&splitter->parameter()->value())) outputsOf(*list, report);
      return;
    }
    if (const auto* list = std::get_if<DeviceRefList>(&node.value())) outputsOf(*list, report);
  }

  template <class Report>
  void outputsOf(const DeviceRefList& list, const Report& report) const {
    for (const auto& entry : list) {
      // Entries that are null or not output devices are skipped without a report.
      auto* output = dynamic_cast<ODevice*>(entry.data());
      if (output && !holdsOutput(output)) report(kControllerOutputKind, *output);
    }
  }

  bool holdsInput(const IDevice* device) const {
    return std::find(inputs_.begin(), inputs_.end(), device) != inputs_.end();
  }
  bool holdsOutput(const ODevice* device) const {
    return std::find(outputs_.begin(), outputs_.end(), device) != outputs_.end();
  }

  std::vector<IDevice*> inputs_;
  std::vector<ODevice*> outputs_;
};

}  // namespace

QList<InvalidControllerAssignment> invalidControllerAssignmentsFor(
    const std::vector<std::shared_ptr<JsonController>>& controllers, const IODeviceModel& model) {
  Finder finder(model);
  // Null controllers are skipped but still use up their index, so controllerIndex always matches
  // the controller's position in the list.
  for (size_t i = 0; i < controllers.size(); ++i)
    if (controllers[i]) finder.controller(static_cast<int>(i), *controllers[i]);
  return finder.findings;
}

QList<InvalidControllerAssignment> invalidControllerAssignments(const ConfigDeserialize& configuration) {
  // A configuration without a controller factory part yields no findings.
  if (!configuration.parts().controllerFactory) return {};
  return invalidControllerAssignmentsFor(configuration.controllerFactory().controllers(),
                                         configuration.ioDeviceModel());
}

QString controllerAssignmentLocation(const InvalidControllerAssignment& finding) {
  QStringList path;
  for (int i : finding.parameterIndexPath) path << QString::number(i);
  // Each query key and value is percent-encoded, so controller 0 with the path [2, 1, 4] gives
  // "?controller=0&param=2%2C1%2C4" after the route.
  const auto encode = [](const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
  return routes::controllers + QStringLiteral("?") + encode(QStringLiteral("controller")) + QLatin1Char('=') +
         encode(QString::number(finding.controllerIndex)) + QLatin1Char('&') + encode(QStringLiteral("param")) +
         QLatin1Char('=') + encode(path.join(QLatin1Char(',')));
}

void navigateToControllerAssignment(Router& router, const InvalidControllerAssignment& finding) {
  router.go(controllerAssignmentLocation(finding));
}

}  // namespace oskro
