/*
 * Holds the transmission page's TransmissionConfigState and emits stateChanged only when the state
 * really changes. init runs again on every change of the configuration cubit's state. It loads the
 * preset lists from the database and reads the live configuration back into the state: the
 * selected presets, the controller type, the CAN names, the speed values and the pin bindings.
 * Some setters only publish state. Others also edit the live configuration in place, such as CAN
 * bindings, the transmission preset list and the controller. Coroutines keep a QPointer to stop
 * after co_await once the cubit is gone, and init adds a generation counter so only its newest run
 * publishes.
 */
#include "features/configuration/domain/transmission_config_cubit.h"

#include <algorithm>
#include <set>

#include "features/configuration/domain/config_deserialize_x.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_pin_rows.h"
#include "features/configuration/domain/transmission_config_support.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/analog_switch_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/map_input.h"
#include "model/kinds/pwm_output.h"

namespace oskro {

using namespace transmission_support;

namespace {

// Label of the -1 entry that init puts first in the transmission, ECU and shifter lists; the
// controller list has no such entry.
const QString kNotAssigned = QStringLiteral("Not Assigned");

// Lets init sort a configuration's presets by the database list in which their type appears.
bool hasType(const QList<PresetItem>& items, qint64 type) {
  return std::any_of(items.begin(), items.end(), [&](const PresetItem& i) { return i.type == type; });
}

// Integer parameters widen to double. Any other alternative gives none, so the caller keeps its
// previous value.
std::optional<double> asDouble(const ParameterValue& value) {
  if (const auto* i = std::get_if<qint64>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

// Removes every whitespace character, including interior ones. That lets networkNamed's second
// pass treat "CAN 1" and "CAN1" as equal.
QString withoutBlanks(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (!c.isSpace()) out += c;
  return out;
}

std::vector<ControllerParameters*> rootsOf(const IJsonController& controller) {
  return TransmissionConfigCubit::childrenOf(controller.parameters());
}

}  // namespace

TransmissionConfigCubit::TransmissionConfigCubit(ConfigurationCubit& configuration, DatabaseHelper database,
                                                 QObject* parent)
    : QObject(parent), configuration_(configuration), database_(database) {
  // Every change of the configuration cubit's state restarts init. close() cuts this link.
  subscription_ = connect(&configuration_, &ConfigurationCubit::stateChanged, this, [this] { init(); });
}

TransmissionConfigCubit::~TransmissionConfigCubit() = default;

void TransmissionConfigCubit::close() { disconnect(subscription_); }

// An equal state is not emitted again, so a setter that changes nothing produces no signal.
void TransmissionConfigCubit::emitState(TransmissionConfigState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged(state_);
}

// Without a loaded configuration, an empty one is made once and then reused. Edits made during
// that time go into this fallback.
std::shared_ptr<ConfigDeserialize> TransmissionConfigCubit::config() {
  if (auto loaded = ConfigurationStateX::config(configuration_.state())) return loaded;
  if (!fallback_) fallback_ = ConfigDeserialize::empty();
  return fallback_;
}

// ---- init ------------------------------------------------------------------------------

QCoro::Task<> TransmissionConfigCubit::init() {
  QPointer<TransmissionConfigCubit> self(this);
  // Each call takes a new generation. When a run resumes after a database call and a newer run has
  // started, it drops its results, so overlapping runs publish only the latest.
  const quint64 generation = ++initGeneration_;
  const auto current = [&] { return self && generation == initGeneration_; };
  emitState(state_.copyWith([](auto& s) { s.loading = true; }));
  try {
    const std::shared_ptr<ConfigDeserialize> cfg = config();
    // ensureCanNetworks adds a CanbusNetwork for each of the device type's CAN bus numbers that
    // has none. Loading can therefore add devices to the live configuration.
    const std::vector<CanbusNetwork*> networks = ensureCanNetworks(*cfg);
    DatabaseHelper db = database_;
    const QList<PresetItem> transmissionPresets = co_await db.transmissionsPresetsListAsync();
    const QList<PresetItem> ecuPresets = co_await db.ecuPresetsListAsync();
    const QList<PresetItem> shifterPresets = co_await db.shiftersPresetsListAsync();
    const QList<PresetItem> typeControllers = co_await db.controllerListAsync(cfg->deviceType.deviceId);
    // Checked once, after all four awaits; a stale run discards all four results together.
    if (!current()) co_return;

    const bool zoz = ConfigDeserializeX::isZOZ(*cfg);
    const PresetItem none{-1, kNotAssigned};
    QList<PresetItem> transmissions{none}, ecus{none}, shifters{none}, controllers;
    // On a ZOZ unit the transmission choices are the device type's controllers. Otherwise they are
    // the database's transmission presets.
    transmissions += zoz ? typeControllers : transmissionPresets;
    ecus += ecuPresets;
    shifters += shifterPresets;
    // The controller list leaves out every controller whose label contains "zoz" in any letter
    // case.
    for (const PresetItem& item : typeControllers)
      if (!item.label.toLower().contains(QStringLiteral("zoz"))) controllers << item;

    const std::vector<CanbusPresetJson*> presets = devicesOf<CanbusPresetJson>(*cfg);
    QList<int> selected;
    // The selected transmissions are the configuration's presets whose type appears in the
    // transmission list, in device order. Two presets of one type add that type twice. When none
    // are found, the previous selection is kept.
    if (!zoz) {
      for (CanbusPresetJson* p : presets)
        if (hasType(transmissions, p->type)) selected << static_cast<int>(p->type);
      if (selected.isEmpty() && !state_.transmissionProtocols.isEmpty()) selected = state_.transmissionProtocols;
    }

    // The first controller whose type is in the relevant list decides; ZOZ units use the
    // transmission list and others use the controller list. With no match, the previous protocol
    // stays.
    int controllerType = state_.transmissionProtocol;
    for (IJsonController* c : cfg->controllerFactory().controllerList()) {
      if (hasType(zoz ? transmissions : controllers, c->type())) {
        controllerType = c->type();
        break;
      }
    }

    CanbusPresetJson* ecu = nullptr;
    CanbusPresetJson* shifter = nullptr;
    // Picks the first preset of an ECU type and the first of a shifter type. A single preset whose
    // type is in both lists fills both slots.
    for (CanbusPresetJson* p : presets) {
      if (!ecu && hasType(ecus, p->type)) ecu = p;
      if (!shifter && hasType(shifters, p->type)) shifter = p;
    }
    // The name shown is the network the preset is bound to, else the remembered name.
    // normalizeCanItemName then maps it to an existing network's name.
    const auto boundName = [&](CanbusPresetJson* p, const QString& fallback) {
      CanbusNetwork* n = p ? networkOf(*p) : nullptr;
      return normalizeCanItemName(n ? n->itemName() : fallback, networks);
    };
    const QString ecuCan = boundName(ecu, state_.ecuCan);
    const QString shifterCan = boundName(shifter, state_.shifterCan);
    QString transmissionCan = normalizeCanItemName(state_.transmissionCan, networks);
    // When transmissions are selected, the transmission CAN follows the binding of the first
    // selected type's preset.
    if (!zoz && !selected.isEmpty())
      transmissionCan = boundName(firstPresetOfType(*cfg, selected.first()), state_.transmissionCan);

    // rebuildAllBindingsFromConfig picks its controller by state_.transmissionProtocol, which
    // still holds the previous value here, not controllerType. When nothing matches, it uses the
    // first controller.
    RebuiltBindings rebuilt = rebuildAllBindingsFromConfig(*cfg);

    emitState(state_.copyWith([&](TransmissionConfigState& s) {
      s.loading = false;
      s.transmissionProtocol = controllerType;
      // A protocol with no matching preset keeps its old value instead of going back to -1.
      s.ecuProtocol = ecu ? static_cast<int>(ecu->type) : s.ecuProtocol;
      s.shifterProtocol = shifter ? static_cast<int>(shifter->type) : s.shifterProtocol;
      s.ecuCan = ecuCan;
      s.shifterCan = shifterCan;
      s.transmissionCan = transmissionCan;
      // Wheel size and diff ratio are taken over only when the controller's parameters hold a
      // number.
      s.wheelSize = rebuilt.wheelSize.value_or(s.wheelSize);
      s.diffRatio = rebuilt.diffRatio.value_or(s.diffRatio);
      s.transmissionProtocols = selected;
      s.transmissions = transmissions;
      s.ecus = ecus;
      s.shifters = shifters;
      s.controllers = controllers;
      s.analogInputBindings = std::move(rebuilt.analogInputBindings);
      s.digitalInputBindings = std::move(rebuilt.digitalInputBindings);
      s.digitalOutputBindings = std::move(rebuilt.digitalOutputBindings);
    }));
  } catch (const std::exception& e) {
    // A stale run's failure is ignored. Only the current run clears loading and emits failed with
    // the exception's text.
    if (!current()) co_return;
    emitState(state_.copyWith([](auto& s) { s.loading = false; }));
    emit failed(QString::fromUtf8(e.what()));
  }
}

// ---- helpers ---------------------------------------------------------------------------

std::set<qint64> TransmissionConfigCubit::canBusNumbers(const ConfigDeviceType& type) {
  // Collects every channel number listed on any CAN pin of every connector. A high and a low pin
  // on bus 1 give a single entry, and the set returns the numbers in ascending order.
  std::set<qint64> numbers;
  for (const ConnectorInfo& connector : type.connectors)
    for (const ConnectorPin& pin : connector.pins)
      if (pin.isCan())
        for (const auto& [function, number] : pin.ioTypes) numbers.insert(number);
  return numbers;
}

// Read-only version of ensureCanNetworks. A bus without a network is skipped, and each bus maps to
// the first network on its pin.
std::vector<CanbusNetwork*> TransmissionConfigCubit::canNetworks(const ConfigDeserialize& config) {
  const std::vector<CanbusNetwork*> all = devicesOf<CanbusNetwork>(config);
  std::vector<CanbusNetwork*> out;
  for (qint64 number : canBusNumbers(config.deviceType)) {
    const auto it = std::find_if(all.begin(), all.end(), [&](CanbusNetwork* n) { return n->getPin() == number; });
    if (it != all.end()) out.push_back(*it);
  }
  return out;
}

std::vector<CanbusNetwork*> TransmissionConfigCubit::ensureCanNetworks(ConfigDeserialize& config) {
  std::vector<CanbusNetwork*> out;
  for (qint64 number : canBusNumbers(config.deviceType)) {
    // The device list is read again for each bus, because the previous pass may have added a
    // network.
    const std::vector<CanbusNetwork*> all = devicesOf<CanbusNetwork>(config);
    const auto it = std::find_if(all.begin(), all.end(), [&](CanbusNetwork* n) { return n->getPin() == number; });
    if (it != all.end()) {
      out.push_back(*it);
      continue;
    }
    auto network = std::make_unique<CanbusNetwork>();
    network->setPin(number);
    // A new network gets only its pin; its item name is whatever CanbusNetwork starts with.
    out.push_back(config.ioDeviceModel().addDevice(std::move(network)));
  }
  return out;
}

std::vector<ControllerParameters*> TransmissionConfigCubit::childrenOf(const ControllerParameters* node) {
  std::vector<ControllerParameters*> out;
  // A null node gives an empty list.
  if (node)
    for (const auto& child : node->children()) out.push_back(child.get());
  return out;
}

std::vector<ControllerParameters*> TransmissionConfigCubit::getLeafParametersFromRoots(
    const std::vector<ControllerParameters*>& roots) {
  static const QStringList hidden{QStringLiteral("Engine parameters"), QStringLiteral("Engine torque"),
                                  QStringLiteral("Vehicle speed")};
  std::vector<ControllerParameters*> leaves;
  // Depth-first walk. A node whose name is in hidden is skipped together with its whole subtree.
  // Any node without children counts as a leaf, so an empty group is returned as a leaf as well.
  const std::function<void(ControllerParameters*)> visit = [&](ControllerParameters* node) {
    if (!node || hidden.contains(node->name())) return;
    if (node->children().empty()) {
      leaves.push_back(node);
      return;
    }
    for (const auto& child : node->children()) visit(child.get());
  };
  for (ControllerParameters* root : roots) visit(root);
  return leaves;
}

// With no networks, the name is returned unchanged. Otherwise the result is always one of the
// networks' names, and blank or unknown names fall back to the first network. Example: " can 1 "
// returns "CAN 1" when a network has that name.
QString TransmissionConfigCubit::normalizeCanItemName(const QString& name,
                                                      const std::vector<CanbusNetwork*>& networks) {
  if (networks.empty()) return name;
  if (name.trimmed().isEmpty()) return networks.front()->itemName();
  if (CanbusNetwork* n = networkNamed(name, networks)) return n->itemName();
  return networks.front()->itemName();
}

CanbusNetwork* TransmissionConfigCubit::networkNamed(const QString& name,
                                                     const std::vector<CanbusNetwork*>& networks) {
  // First looks for an exact match after trimming and upper-casing, then for a match with all
  // whitespace removed. Example: "can1" finds "CAN 1" only in the second pass.
  const QString wanted = name.trimmed().toUpper();
  for (CanbusNetwork* n : networks)
    if (n->itemName().trimmed().toUpper() == wanted) return n;
  const QString compact = withoutBlanks(wanted);
  for (CanbusNetwork* n : networks)
    if (withoutBlanks(n->itemName().toUpper()) == compact) return n;
  return nullptr;
}

qint64 TransmissionConfigCubit::canIdOfName(const QString& name, const ConfigDeserialize& config) {
  // A name that no network has falls back to parsing it as a bus number.
  if (CanbusNetwork* n = networkNamed(name, devicesOf<CanbusNetwork>(config))) return n->getPin();
  return parseCanIndex(name);
}

QString TransmissionConfigCubit::paramKey(const ControllerParameters& parameter) {
  return ParameterBinding(const_cast<ControllerParameters*>(&parameter)).key();
}

// Removes "CAN" (case-sensitive) and reads the rest as an integer. "CAN 2" gives 2, while "can 2"
// and an empty name both fail to parse and give 1.
int TransmissionConfigCubit::parseCanIndex(const QString& name) {
  QString rest = name;
  rest.remove(QStringLiteral("CAN"));
  bool ok = false;
  const int index = rest.trimmed().toInt(&ok);
  return ok ? index : 1;
}

// Does the reverse of the configure flow. For each input and output device, it finds the
// controller leaf that refers to the device and records a binding under the device's row ordinal.
// It also reads the speed values back.
TransmissionConfigCubit::RebuiltBindings TransmissionConfigCubit::rebuildAllBindingsFromConfig(
    const ConfigDeserialize& config) const {
  RebuiltBindings out;
  const std::vector<IJsonController*> controllers = config.controllerFactory().controllerList();
  // With no controller, wheel size and diff ratio stay empty and no bindings are returned.
  if (controllers.empty()) return out;
  IJsonController* controller = controllers.front();
  for (IJsonController* c : controllers)
    if (c->type() == state_.transmissionProtocol) {
      controller = c;
      break;
    }
  const std::vector<ControllerParameters*> leaves = getLeafParametersFromRoots(rootsOf(*controller));
  InsertionOrderedMap<QString, ControllerParameters*> byName;
  QHash<QString, ControllerParameters*> byKey;
  for (ControllerParameters* leaf : leaves) {
    // A later leaf with the same name overwrites the byName entry. Keys from paramKey are expected
    // to tell such leaves apart.
    byName.insertOrAssign(leaf->name(), leaf);
    byKey.insert(paramKey(*leaf), leaf);
  }
  if (ControllerParameters* wheel = byKey.value(QStringLiteral("(Speed calculation) - Wheel diameter")))
    out.wheelSize = asDouble(wheel->value());
  if (ControllerParameters* ratio = byKey.value(QStringLiteral("(Speed calculation) - Diff ratio")))
    out.diffRatio = asDouble(ratio->value());

  // Searches the leaves in byName order and returns the first one whose device value satisfies the
  // predicate.
  const auto findLeaf = [&](auto&& matches) -> ControllerParameters* {
    for (const auto& [name, leaf] : byName)
      if (matches(leaf->deviceValue())) return leaf;
    return nullptr;
  };
  // A map input whose source is an analog input of that name.
  const auto mapOfAnalog = [](IODevice* device, const QString& name) {
    auto* map = dynamic_cast<MapInput*>(device);
    auto* source = map && map->input ? dynamic_cast<AnalogInput*>(map->input->deviceValue()) : nullptr;
    return source && source->itemName() == name;
  };
  // The first device to reach a row wins. Devices whose channel has no row ordinal, and devices no
  // leaf refers to, add nothing.
  const auto enter = [](PinBindings& map, std::optional<int> pin, ControllerParameters* leaf) {
    if (pin && leaf && !map.contains(*pin)) map.insertOrAssign(*pin, ParameterBinding(leaf));
  };

  const QList<PinRow> analogRows = pinRows(config.deviceType, PinRowKind::analogInput);
  const QList<PinRow> digitalRows = pinRows(config.deviceType, PinRowKind::digitalInput);
  const QList<PinRow> outputRows = pinRows(config.deviceType, PinRowKind::output);

  for (AnalogInput* input : devicesOf<AnalogInput>(config)) {
    const QString name = input->itemName();
    // An analog leaf can point at the input directly, or at a map input fed by an analog input of
    // the same item name.
    enter(out.analogInputBindings, ordinalForChannel(analogRows, pinOf(*input)), findLeaf([&](IODevice* d) {
            auto* a = dynamic_cast<AnalogInput*>(d);
            return (a && a->itemName() == name) || mapOfAnalog(d, name);
          }));
  }
  for (AnalogSwitchInput* input : devicesOf<AnalogSwitchInput>(config)) {
    const QString name = input->itemName();
    enter(out.analogInputBindings, ordinalForChannel(analogRows, pinOf(*input)), findLeaf([&](IODevice* d) {
            auto* a = dynamic_cast<AnalogSwitchInput*>(d);
            return (a && a->itemName() == name) || mapOfAnalog(d, name);
          }));
  }
  for (DigitalInput* input : devicesOf<DigitalInput>(config)) {
    const QString name = input->itemName();
    enter(out.digitalInputBindings, ordinalForChannel(digitalRows, pinOf(*input)), findLeaf([&](IODevice* d) {
            auto* a = dynamic_cast<DigitalInput*>(d);
            return a && a->itemName() == name;
          }));
  }
  // Outputs are matched by a leaf whose name equals the device's item name, not by the leaf's
  // device value. A later device on the same row overwrites an earlier one. PWM devices are looked
  // up among the power rows.
  for (const auto& device : config.ioDeviceModel().devices()) {
    const bool power = dynamic_cast<PWMOutput*>(device.get()) != nullptr;
    if (!power && !dynamic_cast<DigitalOutput*>(device.get())) continue;
    const std::optional<int> pin = ordinalForChannel(outputRows, pinOf(*device), power);
    ControllerParameters* const* leaf = byName.find(device->itemName());
    if (pin && leaf) out.digitalOutputBindings.insertOrAssign(*pin, ParameterBinding(*leaf));
  }
  return out;
}

// ---- edits that only publish -------------------------------------------------------------

void TransmissionConfigCubit::setSelectedTab(int index) {
  // This setter and those below only publish state. runConfigureFlow reads these values later when
  // it builds the configuration.
  emitState(state_.copyWith([&](auto& s) { s.selectedTabIndex = index; }));
}
void TransmissionConfigCubit::setDiffRatio(double value) {
  emitState(state_.copyWith([&](auto& s) { s.diffRatio = value; }));
}
void TransmissionConfigCubit::setWheelSize(double value) {
  emitState(state_.copyWith([&](auto& s) { s.wheelSize = value; }));
}
void TransmissionConfigCubit::setDriveMode(const QString& mode) {
  emitState(state_.copyWith([&](auto& s) { s.driveMode = mode; }));
}
void TransmissionConfigCubit::setShifterProtocol(int type) {
  emitState(state_.copyWith([&](auto& s) { s.shifterProtocol = type; }));
}
void TransmissionConfigCubit::setEcuProtocol(int type) {
  emitState(state_.copyWith([&](auto& s) { s.ecuProtocol = type; }));
}
void TransmissionConfigCubit::setTransmissionCan(const QString& name) {
  emitState(state_.copyWith([&](auto& s) { s.transmissionCan = name; }));
}
void TransmissionConfigCubit::setAnalogInputBinding(int pin, ControllerParameters* parameter) {
  // The binding is built from the parameter pointer and replaces any binding on that pin.
  emitState(state_.copyWith([&](auto& s) { s.analogInputBindings.insertOrAssign(pin, ParameterBinding(parameter)); }));
}
void TransmissionConfigCubit::clearAnalogInputBinding(int pin) {
  // Erasing a pin that has no binding leaves the state equal, so nothing is emitted.
  emitState(state_.copyWith([&](auto& s) { s.analogInputBindings.erase(pin); }));
}
void TransmissionConfigCubit::setDigitalInputBinding(int pin, ControllerParameters* parameter) {
  emitState(state_.copyWith([&](auto& s) { s.digitalInputBindings.insertOrAssign(pin, ParameterBinding(parameter)); }));
}
void TransmissionConfigCubit::clearDigitalInputBinding(int pin) {
  emitState(state_.copyWith([&](auto& s) { s.digitalInputBindings.erase(pin); }));
}
void TransmissionConfigCubit::setDigitalOutputBinding(int pin, ControllerParameters* parameter) {
  emitState(
      state_.copyWith([&](auto& s) { s.digitalOutputBindings.insertOrAssign(pin, ParameterBinding(parameter)); }));
}
void TransmissionConfigCubit::clearDigitalOutputBinding(int pin) {
  emitState(state_.copyWith([&](auto& s) { s.digitalOutputBindings.erase(pin); }));
}

// ---- edits of the configuration in place -----------------------------------------------------

void TransmissionConfigCubit::bindPresetToCan(const QString& name, ConfigDeserialize& config,
                                              CanbusPresetJson& preset) {
  // Any exception from the lookup or from setValue is caught, and the preset's binding stays as it
  // was. A preset without a canbusId parameter, or a configuration without networks, is left
  // alone.
  try {
    const std::vector<CanbusNetwork*> networks = devicesOf<CanbusNetwork>(config);
    if (networks.empty() || !preset.canbusId) return;
    const QString normalized = normalizeCanItemName(name, networks);
    CanbusNetwork* network = networkWithItemName(networks, normalized);
    if (!network) network = networks.front();
    preset.canbusId->setValue(static_cast<IODevice*>(network));
  } catch (...) {
    // A preset that cannot take the network stays where it was.
  }
}

// Ensures the CAN networks exist, then rebinds the first preset of the protocol. When no preset
// has that type, nothing is rebound. Nothing here is awaited.
QCoro::Task<> TransmissionConfigCubit::rebindPreset(int protocol, QString name) {
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  ensureCanNetworks(*cfg);
  if (CanbusPresetJson* preset = firstPresetOfType(*cfg, protocol)) bindPresetToCan(name, *cfg, *preset);
  co_return;
}

QCoro::Task<> TransmissionConfigCubit::setShifterCan(QString name) {
  // The state records the requested name even when no preset was rebound.
  co_await rebindPreset(state_.shifterProtocol, name);
  emitState(state_.copyWith([&](auto& s) { s.shifterCan = name; }));
}

QCoro::Task<> TransmissionConfigCubit::setEcuCan(QString name) {
  co_await rebindPreset(state_.ecuProtocol, name);
  emitState(state_.copyWith([&](auto& s) { s.ecuCan = name; }));
}

// Returns the network with that bus id, else the first network, else null when the list is empty.
CanbusNetwork* TransmissionConfigCubit::networkFor(const std::vector<CanbusNetwork*>& networks, qint64 canId) {
  for (CanbusNetwork* n : networks)
    if (n->getPin() == canId) return n;
  return networks.empty() ? nullptr : networks.front();
}

// Ensures a preset of this type exists on the chosen bus. It then binds that preset there, because
// an existing preset may sit on another bus, and reruns init to read the state back.
QCoro::Task<> TransmissionConfigCubit::setTransmissionPresetCan(int type, QString name) {
  QPointer<TransmissionConfigCubit> self(this);
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  const std::vector<CanbusNetwork*> networks = ensureCanNetworks(*cfg);
  if (networks.empty()) co_return;
  const QString normalized = normalizeCanItemName(name, networks);
  CanbusNetwork* network = networkWithItemName(networks, normalized);
  if (!network) network = networks.front();
  CanbusPresetJson* preset = co_await ensurePreset(type, static_cast<int>(network->getPin()), cfg);
  if (!self) co_return;
  bindPresetToCan(normalized, *cfg, *preset);
  co_await init();
}

// Prefers the network that an existing preset of this type is bound to, else the fallback name.
// The result is then mapped to an existing network's name.
QString TransmissionConfigCubit::resolveTransmissionCanName(ConfigDeserialize& config, int type,
                                                            const QString& fallback) {
  QString name = fallback;
  if (CanbusPresetJson* preset = firstPresetOfType(config, type))
    if (CanbusNetwork* n = networkOf(*preset)) name = n->itemName();
  return normalizeCanItemName(name, ensureCanNetworks(config));
}

// Removes presets whose type is in the transmission list but not selected; ECU, shifter and other
// presets are not touched. Each preset's IO connections are cut before it is removed.
void TransmissionConfigCubit::removeDeselectedTransmissionPresets(ConfigDeserialize& config,
                                                                  const QList<int>& selected) {
  QList<qint64> known;
  for (const PresetItem& item : state_.transmissions)
    if (item.type != -1) known << item.type;
  for (CanbusPresetJson* preset : devicesOf<CanbusPresetJson>(config)) {
    if (!known.contains(preset->type) || selected.contains(static_cast<int>(preset->type))) continue;
    if (preset->root) config.autoConnect().disconnectPresetIO(*preset->root);
    config.ioDeviceModel().removeDevice(preset);
  }
}

QCoro::Task<> TransmissionConfigCubit::ensureSelectedTransmissionPresetsExist(std::shared_ptr<ConfigDeserialize> cfg,
                                                                              QList<int> selected) {
  // An empty selection creates nothing. Types that already have a preset are skipped, and each
  // missing one is placed on the bus resolved from state_.transmissionCan.
  if (selected.isEmpty()) co_return;
  const std::vector<CanbusNetwork*> networks = ensureCanNetworks(*cfg);
  if (networks.empty()) co_return;
  for (int type : selected) {
    if (firstPresetOfType(*cfg, type)) continue;
    const QString name = resolveTransmissionCanName(*cfg, type, state_.transmissionCan);
    CanbusNetwork* network = networkWithItemName(networks, name);
    if (!network) network = networks.front();
    co_await ensurePreset(type, static_cast<int>(network->getPin()), cfg);
  }
}

// Drops -1 and duplicates, then sorts; for example {3, -1, 1, 3} becomes {1, 3}. Presets are
// removed and created before the new list is published.
QCoro::Task<> TransmissionConfigCubit::setMultipleTransmissionProtocols(QList<int> types) {
  QPointer<TransmissionConfigCubit> self(this);
  QList<int> selected;
  for (int t : types)
    if (t != -1 && !selected.contains(t)) selected << t;
  std::sort(selected.begin(), selected.end());
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  removeDeselectedTransmissionPresets(*cfg, selected);
  co_await ensureSelectedTransmissionPresetsExist(cfg, selected);
  if (!self) co_return;
  emitState(state_.copyWith([&](auto& s) { s.transmissionProtocols = selected; }));
}

QCoro::Task<> TransmissionConfigCubit::replaceController(int type) {
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  // Clears all controllers first, so -1 leaves the configuration with no controller.
  cfg->controllerFactory().clear();
  if (type != -1) co_await cfg->controllerFactory().createControllerByType(type);
}

// Sets the controller and a one-element protocol list; -1 empties both.
QCoro::Task<> TransmissionConfigCubit::setTransmissionProtocol(int type) {
  QPointer<TransmissionConfigCubit> self(this);
  co_await replaceController(type);
  if (!self) co_return;
  emitState(state_.copyWith([&](auto& s) {
    s.transmissionProtocol = type;
    s.transmissionProtocols = type == -1 ? QList<int>{} : QList<int>{type};
  }));
}

// Works like setTransmissionProtocol but leaves transmissionProtocols as they are.
QCoro::Task<> TransmissionConfigCubit::setControllerProtocol(int type) {
  QPointer<TransmissionConfigCubit> self(this);
  co_await replaceController(type);
  if (!self) co_return;
  emitState(state_.copyWith([&](auto& s) { s.transmissionProtocol = type; }));
}

}  // namespace oskro
