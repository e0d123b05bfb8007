// The configure flow of TransmissionConfigCubit and the operations that find or make one
// device of a configuration.
#include <cmath>

#include "core/storage/database_helper.h"
#include "features/configuration/domain/config_deserialize_x.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_pin_rows.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/domain/transmission_config_support.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/canbus_preset_factory.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/digital_input.h"
#include "model/kinds/digital_output.h"
#include "model/kinds/pwm_output.h"
#include "model/kinds/system_input.h"

namespace oskro {

using namespace transmission_support;

namespace {

// The device for a row: found by the row's channel, else made, then named.
template <class T>
T* ensureOnChannel(ConfigDeserialize& config, qint64 channel, const std::optional<QString>& name,
                   const QString& defaultName) {
  // An existing device keeps its name unless the row gives a non-empty one. A new device takes the
  // row's name as given, even an empty one, and takes defaultName only when no name is supplied at
  // all.
  T* device = firstOnPin<T>(config, channel);
  if (!device) {
    auto made = std::make_unique<T>();
    made->setPin(channel);
    made->setItemName(name.value_or(defaultName));
    // Ownership moves into the device model, and the pointer it returns is handed back to the
    // caller.
    return config.ioDeviceModel().addDevice(std::move(made));
  }
  if (name && !name->isEmpty()) device->setItemName(*name);
  return device;
}

}  // namespace

// An ECU protocol and a transmission protocol must both be chosen; -1 means not chosen. A unit
// that is not ZOZ also needs at least one entry in transmissionProtocols.
QCoro::Task<bool> TransmissionConfigCubit::validate() {
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  const TransmissionConfigState& s = state_;
  const bool chosen = s.ecuProtocol != -1 && s.transmissionProtocol != -1;
  co_return ConfigDeserializeX::isZOZ(*cfg) ? chosen : chosen && !s.transmissionProtocols.isEmpty();
}

// Only the base's device type is passed on, so the new configuration is built from createNew
// rather than from the base's devices.
QCoro::Task<std::shared_ptr<ConfigDeserialize>> TransmissionConfigCubit::buildNewConfigFromDeviceType(
    std::shared_ptr<ConfigDeserialize> base) {
  co_await DatabaseHelper::database();  // the presets of the new configuration come from it
  co_return ConfigDeserialize::createNew(base->deviceType);
}

// Returns the first preset device of that type already in the configuration, so this path never
// adds a second preset of the same type. canIndex is used only when a preset is made. If the
// factory yields nothing, TransmissionConfigError is thrown. A null cfg means the live
// configuration.
QCoro::Task<CanbusPresetJson*> TransmissionConfigCubit::ensurePreset(int type, int canIndex,
                                                                     std::shared_ptr<ConfigDeserialize> cfg) {
  if (!cfg) cfg = config();
  for (const auto& device : cfg->ioDeviceModel().devices())
    if (auto* p = dynamic_cast<CanbusPresetJson*>(device.get()); p && p->type == type) co_return p;
  std::unique_ptr<CanbusPresetJson> made = co_await cfg->canbusPresetFactory().createByTypeId(type, canIndex);
  if (!made) throw TransmissionConfigError(presetFailure(type).toStdString());
  co_return cfg->ioDeviceModel().addDevice(std::move(made));
}

QCoro::Task<ODevice*> TransmissionConfigCubit::ensureDigitalOutput(int pin, std::optional<QString> name,
                                                                   std::shared_ptr<ConfigDeserialize> cfg) {
  if (!cfg) cfg = config();
  // pin is an ordinal into the device type's output rows. channelForOrdinal turns it into the
  // channel that the devices are keyed by.
  const QList<PinRow> rows = pinRows(cfg->deviceType, PinRowKind::output);
  const qint64 channel = channelForOrdinal(rows, pin);
  // A power pin's device keeps its own default name ("PWM Output" and the channel).
  if (isPowerOrdinal(rows, pin)) co_return ensureOnChannel<PWMOutput>(*cfg, channel, name, QString());
  co_return ensureOnChannel<DigitalOutput>(*cfg, channel, name, QStringLiteral("Digital Output %1").arg(channel));
}

QCoro::Task<DigitalInput*> TransmissionConfigCubit::ensureDigitalInput(int pin, std::optional<QString> name,
                                                                       std::shared_ptr<ConfigDeserialize> cfg) {
  if (!cfg) cfg = config();
  const qint64 channel = channelForOrdinal(pinRows(cfg->deviceType, PinRowKind::digitalInput), pin);
  co_return ensureOnChannel<DigitalInput>(*cfg, channel, name, QStringLiteral("Digital Input %1").arg(channel));
}

QCoro::Task<AnalogInput*> TransmissionConfigCubit::ensureAnalogInput(int pin, std::optional<QString> name,
                                                                     std::shared_ptr<ConfigDeserialize> cfg) {
  if (!cfg) cfg = config();
  const qint64 channel = channelForOrdinal(pinRows(cfg->deviceType, PinRowKind::analogInput), pin);
  co_return ensureOnChannel<AnalogInput>(*cfg, channel, name, QStringLiteral("Analog Input %1").arg(channel));
}

// Runs synchronously. It reuses the first system input on that pin, or adds one. Unlike
// ensureOnChannel, it never renames an existing input.
SystemInput* TransmissionConfigCubit::ensureSystemInput(ConfigDeserialize& config, int selection) {
  if (SystemInput* input = firstOnPin<SystemInput>(config, selection)) return input;
  auto made = std::make_unique<SystemInput>();
  made->setPin(selection);
  return config.ioDeviceModel().addDevice(std::move(made));
}

QCoro::Task<std::shared_ptr<ConfigDeserialize>> TransmissionConfigCubit::runConfigureFlow() {
  // Each resume after a co_await checks this QPointer. If the cubit was destroyed in the meantime,
  // the half-built configuration is returned and state_ is left alone.
  QPointer<TransmissionConfigCubit> self(this);
  emitState(state_.copyWith([](auto& s) { s.isConfiguring = true; }));
  std::shared_ptr<ConfigDeserialize> fresh;
  // The failure is stored so that isConfiguring is cleared first. The same exception then
  // propagates to whoever awaits this coroutine.
  std::exception_ptr failure;
  try {
    const std::shared_ptr<ConfigDeserialize> base = config();
    // Devices, presets and controllers are added to fresh. It replaces the live configuration only
    // at updateConfig below.
    fresh = co_await buildNewConfigFromDeviceType(base);
    if (!self) co_return fresh;
    if (state_.transmissionProtocol != -1)
      co_await fresh->controllerFactory().createControllerByType(state_.transmissionProtocol);
    if (!self) co_return fresh;

    const std::vector<CanbusNetwork*> networks = ensureCanNetworks(*fresh);
    // This name is the fallback for the reported ECU and shifter CAN when nothing better is known.
    // "CAN 1" is used when the device type has no CAN buses.
    const QString defaultCan = networks.empty() ? QStringLiteral("CAN 1") : networks.front()->itemName();
    const bool zoz = ConfigDeserializeX::isZOZ(*base);
    const bool presetsChosen = state_.shifterProtocol != -1 || state_.ecuProtocol != -1 ||
                               (!zoz && !state_.transmissionProtocols.isEmpty());
    // Presets need a bus to attach to. Choosing any of them on a device type without CAN pins
    // fails here, before any preset is made.
    if (networks.empty() && presetsChosen) throw TransmissionConfigError(noCanBusFailure().toStdString());

    QString shifterCan = defaultCan;
    if (state_.shifterProtocol != -1) {
      // network is never null here. shifterProtocol != -1 makes presetsChosen true, and an empty
      // networks list has already thrown above. The CAN name is resolved through base's networks,
      // and networkFor falls back to the first network when no id matches.
      CanbusNetwork* network = networkFor(networks, canIdOfName(state_.shifterCan, *base));
      CanbusPresetJson* shifter =
          co_await ensurePreset(state_.shifterProtocol, static_cast<int>(network->getPin()), fresh);
      if (!self) co_return fresh;
      // The reported shifter CAN is the network the preset ended up bound to, which can differ
      // from the one requested.
      if (CanbusNetwork* bound = networkOf(*shifter)) shifterCan = bound->itemName();
    }

    // On a ZOZ unit the transmission is chosen as a controller, so no transmission presets are
    // made.
    if (!zoz) {
      // The loop walks a local copy because state_ may be replaced while the coroutine is
      // suspended.
      const QList<int> types = state_.transmissionProtocols;
      for (int type : types) {
        // resolveTransmissionCanName prefers the network that a preset of this type is bound to in
        // base. Otherwise it uses the shared transmissionCan name.
        const QString name = resolveTransmissionCanName(*base, type, state_.transmissionCan);
        CanbusNetwork* network = networkFor(networks, canIdOfName(name, *base));
        co_await ensurePreset(type, static_cast<int>(network->getPin()), fresh);
        if (!self) co_return fresh;
      }
    }

    // The ECU preset is ensured whenever the flow gets this far. When there are no CAN networks,
    // CAN index 1 is passed instead of a network pin.
    CanbusNetwork* ecuNetwork = networks.empty() ? nullptr : networkFor(networks, canIdOfName(state_.ecuCan, *base));
    CanbusPresetJson* ecu = co_await ensurePreset(
        state_.ecuProtocol, ecuNetwork ? static_cast<int>(ecuNetwork->getPin()) : 1, fresh);
    if (!self) co_return fresh;

    // Only a controller whose type equals the chosen transmission protocol gets system inputs,
    // speed parameters and pin bindings. When none matches, all three steps are skipped.
    JsonController* controller = nullptr;
    for (const auto& c : fresh->controllerFactory().controllers())
      if (c->type() == state_.transmissionProtocol) {
        controller = c.get();
        break;
      }
    if (controller) {
      SystemInput* system[3];
      // System inputs on selections 1 to 3 are reused or made, then given their default names. The
      // third one is wired to the auto-connect controller input when that input exists.
      for (int i = 0; i < 3; ++i) system[i] = ensureSystemInput(*fresh, i + 1);
      for (SystemInput* input : system) input->setItemName(input->defaultItemName());
      if (ControllerParameters* wakeup = fresh->autoConnect().getControllerInput())
        wakeup->setValue(ParameterValue{DeviceRef(system[2])});

      // Leaves are keyed by paramKey. Bindings from the state, which were made against the old
      // controller's parameters, then find their counterparts in the fresh controller by key
      // rather than by pointer.
      QHash<QString, ControllerParameters*> leaves;
      for (ControllerParameters* leaf : getLeafParametersFromRoots(childrenOf(controller->parameters())))
        leaves.insert(paramKey(*leaf), leaf);
      if (ControllerParameters* ratio = leaves.value(QStringLiteral("(Speed calculation) - Diff ratio")))
        ratio->setValue(ParameterValue{state_.diffRatio});
      if (ControllerParameters* wheel = leaves.value(QStringLiteral("(Speed calculation) - Wheel diameter"))) {
        // An integer parameter gets the wheel size rounded to the nearest whole number; llround
        // rounds halves away from zero, so 17.5 becomes 18. Other parameters get the value
        // unchanged.
        if (wheel->parameterType() == ParameterKind::integer)
          wheel->setValue(ParameterValue{static_cast<qint64>(std::llround(state_.wheelSize))});
        else
          wheel->setValue(ParameterValue{state_.wheelSize});
      }

      const auto connect = [&](const ParameterBinding& binding, IODevice* device) {
        // A binding whose key has no leaf in the new controller is dropped. Its device is still
        // created by the loops below.
        if (ControllerParameters* leaf = leaves.value(binding.key())) leaf->setValue(ParameterValue{DeviceRef(device)});
      };
      // The binding maps are copied before iterating, for the same reason as the protocol list
      // above.
      const PinBindings analog = state_.analogInputBindings;
      for (const auto& [pin, binding] : analog) {
        IODevice* device = co_await ensureAnalogInput(pin, binding.name(), fresh);
        connect(binding, device);
      }
      const PinBindings digital = state_.digitalInputBindings;
      for (const auto& [pin, binding] : digital) {
        IODevice* device = co_await ensureDigitalInput(pin, binding.name(), fresh);
        connect(binding, device);
      }
      const PinBindings outputs = state_.digitalOutputBindings;
      for (const auto& [pin, binding] : outputs) {
        IODevice* device = co_await ensureDigitalOutput(pin, binding.name(), fresh);
        connect(binding, device);
      }
      // Checked once, after all three binding loops have finished.
      if (!self) co_return fresh;
    }

    // The fresh configuration replaces the live one. If that changes the configuration cubit's
    // state, the subscription made in the constructor reruns init.
    configuration_.updateConfig(fresh);
    // The reported ECU CAN is the network the ECU preset is actually bound to, else the default
    // name.
    const QString ecuCan = networkOf(*ecu) ? networkOf(*ecu)->itemName() : defaultCan;
    emitState(state_.copyWith([&](auto& s) {
      s.isConfiguring = false;
      s.ecuCan = ecuCan;
      s.shifterCan = shifterCan;
    }));
    co_return fresh;
  } catch (...) {
    failure = std::current_exception();
  }
  // The flag is cleared only when the cubit still exists. The exception is rethrown either way.
  if (self) emitState(state_.copyWith([](auto& s) { s.isConfiguring = false; }));
  std::rethrow_exception(failure);
}

}  // namespace oskro
