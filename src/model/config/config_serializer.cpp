/*
 * Turns the loaded configuration into one config::ConfigData message and frames it as an image: a
 * little-endian u32 payload length, the payload, then a little-endian CRC32. serialize first gives
 * every input, output and splitter a fresh id, datalogger channel and, for presets, a CAN object
 * number, and writes these back into the model objects. It then encodes the devices, the CAN
 * networks with their presets and frame tables, the routers, the maps and the controllers. An
 * element whose encoding fails stops the write with a ConfigSerializationError naming the
 * element's list, index and name. encrypt runs serialize and then frame.
 */
#include "model/config/config_serializer.h"

#include <QtEndian>
#include <exception>

#include "config.pb.h"
#include "core/utils/crc32.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_services.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/preset_input.h"
#include "model/kinds/preset_output.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace {

// Inputs and outputs each count ids from 21, so their ids overlap, and splitters continue after
// the outputs. Channels form one run over inputs, outputs and splitters from 10. Example: 2
// inputs, 3 outputs and 1 splitter give input ids 21,22 on channels 10,11; output ids 21,22,23 on
// channels 12,13,14; splitter id 24 on channel 15.
constexpr qint64 kFirstId = 21;
constexpr qint64 kFirstChannel = 10;
constexpr qint64 kFirstCanObjectId = 1;
constexpr qint64 kFirstMapId = 11;

// The length is passed explicitly, so embedded zero bytes are kept rather than ending the string.
std::string bytesOf(const QByteArray& bytes) { return std::string(bytes.constData(), size_t(bytes.size())); }

// The element's list, index and name; a name that cannot be computed from the
// settings (the failure the write reports) falls back to the kind's name.
QString nameOf(const IODevice& device) {
  try {
    return device.itemName();
  } catch (const std::exception&) {
    return device.deviceTypeName();
  }
}

// Gives text such as input[0] "name", which the failure messages quote.
QString describe(const char* what, size_t index, const IODevice& device) {
  return QStringLiteral("%1[%2] \"%3\"").arg(QLatin1String(what)).arg(index).arg(nameOf(device));
}

// The failures below name their element through `element`, a callable giving its
// text: the text is made only when a failure needs it, not for every element written.

// Runs one element's encoding; any failure becomes a ConfigSerializationError that
// names the element.
template <class Element, class Fn>
auto guarded(const Element& element, Fn&& fn) {
  // A ConfigSerializationError from int32Of or mergeInto inside fn already names its element, so
  // it passes through unwrapped instead of being prefixed twice.
  try {
    return fn();
  } catch (const ConfigSerializationError&) {
    throw;
  } catch (const std::exception& e) {
    throw ConfigSerializationError(
        QStringLiteral("Cannot serialize %1: %2").arg(element(), QString::fromUtf8(e.what())).toStdString());
  }
}

template <class Element>
qint32 int32Of(qint64 value, const Element& element, const char* field) {
  // Example: 2147483648 throws, while -1 fits and passes.
  if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
    throw ConfigSerializationError(QStringLiteral("Cannot serialize %1: %2 %3 does not fit 32 bits")
                                       .arg(element(), QLatin1String(field))
                                       .arg(value)
                                       .toStdString());
  }
  return static_cast<qint32>(value);
}

template <class Element>
void mergeInto(google::protobuf::Message& message, const QByteArray& bytes, const Element& element) {
  // MergeFromString merges into fields already set, so a canbusid written before the merge stays
  // unless the settings carry their own.
  if (!message.MergeFromString(bytesOf(bytes))) {
    throw ConfigSerializationError(
        QStringLiteral("Cannot serialize %1: its settings are not a %2 message")
            .arg(element(), QString::fromStdString(message.GetDescriptor()->name()))
            .toStdString());
  }
}

}  // namespace

ConfigSerializer::ConfigSerializer(const ConfigDeserialize& config)
    : ConfigSerializer(config.ioDeviceModel(), config.controllerFactory(), config.canbusFactory()) {}

// Writing mutates the model: newId, newDataloggerId, the preset CAN objects and the tables' map
// ids are overwritten on every call.
QByteArray ConfigSerializer::serialize() {
  config::ConfigData data;
  const std::vector<IDevice*> inputs = ioDeviceModel.inputDevices();
  const std::vector<ODevice*> outputs = ioDeviceModel.outputDevices();
  const auto& splitters = ioDeviceModel.splitterOutputs();

  // Numbering first, so that every reference written below is a pending id.
  qint64 channel = kFirstChannel;
  qint64 canObject = kFirstCanObjectId;
  for (size_t i = 0; i < inputs.size(); ++i) {
    IDevice* input = inputs[i];
    input->newId = kFirstId + qint64(i);
    input->newDataloggerId = channel++;
    // Preset inputs, then preset outputs, share one CAN object sequence from 1. A device reporting
    // the preset type that is not a PresetInput or PresetOutput gets no number.
    if (input->inputType() == input_type::preset) {
      if (auto* preset = dynamic_cast<PresetInput*>(input)) preset->canObject->setValue(canObject++);
    }
  }
  qint64 outputId = kFirstId;
  for (ODevice* output : outputs) {
    output->newId = outputId++;
    output->newDataloggerId = channel++;
    if (output->outputType() == output_type::preset) {
      if (auto* preset = dynamic_cast<PresetOutput*>(output)) preset->canObject->setValue(canObject++);
    }
  }
  // The value written is the next unused number, the preset count plus one: 3 presets leave
  // canObject at 4 and write 4. Splitters come after because they take no CAN object.
  data.set_canobjectcount(static_cast<quint32>(canObject));
  for (const auto& splitter : splitters) {
    splitter->newId = outputId++;
    splitter->newDataloggerId = channel++;
  }

  for (size_t i = 0; i < inputs.size(); ++i) {
    IDevice* input = inputs[i];
    const auto element = [&] { return describe("input", i, *input); };
    auto* entry = data.add_inputs();
    guarded(element, [&] {
      entry->set_id(int32Of(input->newId, element, "id"));
      entry->set_dataloggerchannel(int32Of(input->newDataloggerId, element, "dataloggerChannel"));
      entry->set_type(input->inputType());
      const qint64 pin = input->getPin();
      // A negative input pin is written as 0; output pins below are cast unchanged.
      entry->set_pin(static_cast<quint32>(pin < 0 ? 0 : pin));
      entry->set_alias(input->itemName().toStdString());
      entry->set_config(bytesOf(input->serializeConfig()));
    });
  }
  for (size_t j = 0; j < outputs.size(); ++j) {
    ODevice* output = outputs[j];
    const auto element = [&] { return describe("output", j, *output); };
    auto* entry = data.add_outputs();
    guarded(element, [&] {
      // Output and splitter ids are cast without the range check used for inputs.
      entry->set_id(static_cast<quint32>(output->newId));
      entry->set_dataloggerchannel(int32Of(output->newDataloggerId, element, "dataloggerChannel"));
      entry->set_type(output->outputType());
      entry->set_pin(static_cast<quint32>(output->getPin()));
      entry->set_alias(output->itemName().toStdString());
      entry->set_config(bytesOf(output->serializeConfig()));
    });
  }
  for (size_t s = 0; s < splitters.size(); ++s) {
    SplitterOutput* splitter = splitters[s].get();
    const auto element = [&] { return describe("splitter", s, *splitter); };
    // Splitters go into the outputs list after every ordinary output, with type splitter and pin
    // 0, matching their ids that continue the output sequence.
    auto* entry = data.add_outputs();
    guarded(element, [&] {
      entry->set_id(static_cast<quint32>(splitter->newId));
      entry->set_dataloggerchannel(int32Of(splitter->newDataloggerId, element, "dataloggerChannel"));
      entry->set_type(output_type::splitter);
      entry->set_pin(0);
      entry->set_alias(splitter->itemName().toStdString());
      entry->set_config(bytesOf(splitter->serializeConfig()));
    });
  }

  const std::vector<IODevice*> networks = ioDeviceModel.canbusNetworkDevices();
  for (size_t n = 0; n < networks.size(); ++n) {
    IODevice* network = networks[n];
    const auto element = [&] { return describe("canbus", n, *network); };
    // A network without an id is written as 0, and its presets are looked up under 0 as well.
    const qint64 canbusId = network->canbusNetworkId().value_or(0);
    auto* entry = data.add_canbus();
    entry->set_canbusid(int32Of(canbusId, element, "canbusId"));
    // The network's own settings are encoded under guarded, then merged into the entry already
    // holding canbusid; settings that do not parse as a Canbus message throw through mergeInto.
    mergeInto(*entry, guarded(element, [&] { return network->serializeConfig(); }), element);

    const std::vector<IODevice*> presets = ioDeviceModel.canbusPresetsDevices(canbusId);
    // The count equals the number of entityhandler entries added below, one per preset.
    entry->set_entitiescount(static_cast<qint32>(presets.size()));
    for (IODevice* device : presets) {
      const auto presetElement = [&] { return element() + QStringLiteral(" preset \"%1\"").arg(nameOf(*device)); };
      auto* handler = entry->add_entityhandler();
      // Only CanbusPresetJson devices set a type; any other preset leaves the handler's type
      // unset.
      if (auto* preset = dynamic_cast<CanbusPresetJson*>(device))
        handler->set_type(int32Of(preset->type, presetElement, "type"));
      handler->set_config(bytesOf(guarded(presetElement, [&] { return device->serializeConfig(); })));
    }

    // setCount is a pointer to a config::Canbus setter called on this entry; the count written is
    // the number of distinct frame ids in the table.
    const auto addInputFrames = [&](const InputFrameCounts& frames, auto* list, auto setCount) {
      (entry->*setCount)(static_cast<qint32>(frames.size()));
      for (const auto& [frameId, count] : frames) {
        auto* frame = list->Add();
        frame->set_messageid(static_cast<quint32>(frameId));
        frame->set_inputcount(count);
      }
    };
    addInputFrames(canbusFactory.inputFrames->getStandardFramesData(canbusId), entry->mutable_standardinputframes(),
                   &config::Canbus::set_standardinputframecount);
    addInputFrames(canbusFactory.inputFrames->getExtendedFramesData(canbusId), entry->mutable_extendedinputframes(),
                   &config::Canbus::set_extendedinputframecount);
    const auto addOutputFrames = [&](const OutputFrameSummaries& frames, auto* list, auto setCount) {
      (entry->*setCount)(static_cast<qint32>(frames.size()));
      for (const auto& [frameId, summary] : frames) {
        auto* frame = list->Add();
        frame->set_messageid(static_cast<quint32>(frameId));
        frame->set_outputcount(summary.count);
        // Every output frame gets length 8, period 10 and updateifdirty false; only the count
        // comes from the summary.
        frame->set_framelength(8);
        frame->set_period(10);
        frame->set_updateifdirty(false);
      }
    };
    addOutputFrames(canbusFactory.outputFrames->getStandardFramesData(canbusId),
                    entry->mutable_standardoutputframes(), &config::Canbus::set_standardoutputframecount);
    addOutputFrames(canbusFactory.outputFrames->getExtendedFramesData(canbusId),
                    entry->mutable_extendedoutputframes(), &config::Canbus::set_extendedoutputframecount);
  }

  const std::vector<IODevice*> routers = ioDeviceModel.canbusRouters();
  for (size_t r = 0; r < routers.size(); ++r) {
    // A router is named by its index alone, since no name is computed for it.
    const auto element = [r] { return QStringLiteral("canbusRouter[%1]").arg(r); };
    mergeInto(*data.add_canbusrouter(), guarded(element, [&] { return routers[r]->serializeConfig(); }), element);
  }

  const std::vector<IMapDataTableModel*> tables = controllerFactory.mapListModel().mapList();
  for (size_t k = 0; k < tables.size(); ++k) {
    IMapDataTableModel* table = tables[k];
    // Map ids run from 11 in list order and are stored in the table before it serializes, so the
    // table's payload sees the new id.
    const qint64 mapId = kFirstMapId + qint64(k);
    table->setMapId(mapId);
    const QString metaId = table->metaMapId();
    // The alias is the meta map id, or the meta name when that id is empty.
    const QString alias = metaId.isEmpty() ? table->metaName() : metaId;
    auto* entry = data.add_maps();
    entry->set_id(static_cast<quint32>(mapId));
    entry->set_maptunerid(static_cast<qint32>(mapId));
    entry->set_alias(alias.toStdString());
    entry->set_config(bytesOf(guarded([&] { return QStringLiteral("map[%1] \"%2\"").arg(k).arg(alias); },
                                      [&] { return table->serialize(); })));
  }

  const std::vector<IJsonController*> controllers = controllerFactory.controllerList();
  for (size_t m = 0; m < controllers.size(); ++m) {
    IJsonController* controller = controllers[m];
    auto* entry = data.add_drivers();
    // Driver ids are list positions from 0, not values kept by the controller.
    entry->set_id(static_cast<quint32>(m));
    entry->set_type(static_cast<quint32>(controller->type()));
    // Tag values are cleared before the controller's parameters are read for encoding, even if
    // that encoding then fails.
    controller->clearTagValues();
    const auto element = [&] { return QStringLiteral("driver[%1] of type %2").arg(m).arg(controller->type()); };
    entry->set_config(bytesOf(guarded(element, [&] {
      return controller->encodeConfigToProto(controller->parameters(), controller->mapItemsDescription(),
                                             controller->descriptor());
    })));
  }

  std::string out;
  // SerializeToString returns false on failure instead of throwing, so that case is turned into an
  // error here.
  if (!data.SerializeToString(&out))
    throw ConfigSerializationError("Cannot serialize the configuration: the message could not be written");
  return QByteArray(out.data(), qsizetype(out.size()));
}

// Example: a 100-byte payload gives a 108-byte image: bytes 0-3 hold 100, 4-103 the payload,
// 104-107 the CRC computed over the first 104 bytes, length word included.
QByteArray ConfigSerializer::frame(const QByteArray& payload) {
  QByteArray image;
  image.reserve(payload.size() + 8);
  char word[4];
  qToLittleEndian<quint32>(static_cast<quint32>(payload.size()), word);
  image.append(word, 4);
  image.append(payload);
  qToLittleEndian<quint32>(Crc32::compute(image), word);
  image.append(word, 4);
  return image;
}

// The image is the framed payload with no further transformation.
QByteArray ConfigSerializer::encrypt() { return frame(serialize()); }

}  // namespace oskro
