/*
 * Builds a map output's parameter tree (a referenced output, a default value and a map editor) and
 * converts it to and from MapOutputConfigData. Serializing looks up the referenced output's id
 * through the model, requires a default value, and copies the editor's table as paired input and
 * output lists. Deserializing passes the output id to references_, whose resolve() runs in
 * resolveReferences, and loads the two lists back into the editor.
 */
#include "model/kinds/map_output.h"

#include "config_outputs.pb.h"
#include "model/controllers/io_map_widget.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

MapOutput::MapOutput(const IODeviceModel& model) : model(&model), references_(model) {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Map Output"));
  output = parameter->addChildParameter(ParameterKind::outputDevice, QStringLiteral("Output"));
  defaultValue =
      parameter->addChildParameter(ParameterKind::integer, QStringLiteral("Default value"), {.value = qint64{0}});
  // The editor is parented to the device, and the "Map" node only holds a reference to it, so the
  // table lives in the widget rather than in a node value.
  map = new IoMapWidget(QStringLiteral("Map"), this);
  parameter->addChildParameter(ParameterKind::mapEditor, QStringLiteral("Map"),
                               {.value = ParameterValue{MapEditorRef(map)}});
}

QString MapOutput::deviceTypeName() const { return QStringLiteral("Map Output"); }

QString MapOutput::defaultItemName() const { return QStringLiteral("Map Output"); }

QByteArray MapOutput::serializeConfig() const {
  using namespace conversion;
  config::MapOutputConfigData message;
  // When no id comes back, the output id stays at the message default rather than failing the
  // write.
  if (auto id = kind_support::referenceId(*model, output)) message.set_outputid(toInt32(*id, "outputId"));
  const auto value = kind_support::wholeNumber(defaultValue);
  if (!value) failMissing(defaultValue);
  message.set_defaultvalue(toInt32(*value, "defaultValue"));
  kind_support::writeMapTable(*map, message.mutable_inputvalues(), message.mutable_outputvalues());
  return kind_support::toBytes(message);
}

void MapOutput::deserializeConfig(const QByteArray& bytes) {
  config::MapOutputConfigData message;
  kind_support::parse(message, bytes, *this);
  // The id is only handed to references_ here; the node is bound when resolveReferences calls
  // resolve().
  references_.readOutput(output, message.outputid());
  defaultValue->setValue(qint64{message.defaultvalue()});
  map->setData(QList<qint64>(message.inputvalues().begin(), message.inputvalues().end()),
               QList<qint64>(message.outputvalues().begin(), message.outputvalues().end()));
  // The editor's title is set from the item name current at load time.
  map->setTitle(itemName());
}

}  // namespace oskro
