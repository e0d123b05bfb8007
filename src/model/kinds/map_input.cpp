/*
 * Builds the map input: a reference to another input, plus a table edited in an IoMapWidget that
 * the device creates. Writing stores the referenced input's id and the table's points. Reading
 * restores both through a ReferenceReader, and the editor's label and id follow the referenced
 * input; they are updated again after resolveReferences binds an id that was found only later.
 */
#include "model/kinds/map_input.h"

#include "config_inputs.pb.h"
#include "model/controllers/io_map_widget.h"
#include "model/conversions.h"
#include "model/io_device_model.h"

namespace oskro {

MapInput::MapInput(const IODeviceModel& model) : model(&model), references_(model) {
  parameter = makeRootParameter(ParameterKind::nothing, QStringLiteral("Map Input"));
  input = parameter->addChildParameter(ParameterKind::inputDevice, QStringLiteral("Input"));
  // The widget gets this device as its parent; the "Map" node only holds a reference to it.
  map = new IoMapWidget(input->name(), this);
  mapParam = parameter->addChildParameter(ParameterKind::untyped, QStringLiteral("Map"),
                                          {.value = ParameterValue{MapEditorRef(map)}});
}

QString MapInput::deviceTypeName() const { return QStringLiteral("MapInput"); }

QString MapInput::defaultItemName() const { return QStringLiteral("MapInput"); }

QByteArray MapInput::serializeConfig() const {
  config::MapInputConfigData message;
  // With no usable reference, the inputId field stays unset.
  if (auto id = kind_support::referenceId(*model, input)) message.set_inputid(conversion::toInt32(*id, "inputId"));
  kind_support::writeMapTable(*map, message.mutable_inputvalues(), message.mutable_outputvalues());
  return kind_support::toBytes(message);
}

void MapInput::deserializeConfig(const QByteArray& bytes) {
  config::MapInputConfigData message;
  kind_support::parse(message, bytes, *this);
  references_.readInput(input, message.inputid());
  map->setData(QList<qint64>(message.inputvalues().begin(), message.inputvalues().end()),
               QList<qint64>(message.outputvalues().begin(), message.outputvalues().end()));
  map->setTitle(itemName());
  showInputChannel();
}

void MapInput::resolveReferences() {
  // With nothing pending, the label already matches, so the widget is left alone.
  if (!references_.hasPending()) return;
  references_.resolve();
  showInputChannel();
}

void MapInput::showInputChannel() {
  if (const IODevice* source = input->deviceValue()) {
    map->setChannelLabel(source->itemName().toUpper());
    map->setChannelId(source->getDataloggerId());
  } else {
    map->setChannelLabel(std::nullopt);
    map->setChannelId(std::nullopt);
  }
}

}  // namespace oskro
