/*
 * Reads a configuration image into a new set of parts. The image holds a 4-byte little-endian
 * size, a ConfigData message of that size and an optional 4-byte checksum. deserialize() builds
 * the factories once per reader, then turns inputs, outputs, drivers, maps, CAN networks with
 * their presets, and routers into devices, controllers and map settings, in that order. Finally
 * every device resolves its references to the others. An element that fails is recorded in
 * State::skipped instead of ending the read; only a short, truncated or unparsable image throws
 * ConfigDeserializationException.
 */
#include "model/config/config_deserializer.h"

#include <execinfo.h>

#include <QSet>
#include <google/protobuf/arena.h>
#include <QtEndian>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "config_outputs.pb.h"
#include "core/storage/database_helper.h"
#include "core/utils/crc32.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_list_model.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_preset_factory.h"
#include "model/kinds/device_kinds.h"

namespace oskro {

namespace {

// A size field equal to this value makes the read skip the payload entirely and return a
// configuration with nothing in it.
constexpr quint32 kErased = 0xFFFFFFFFu;

// Both helpers copy out of the protobuf string, which belongs to the arena and is freed when the
// read leaves its scope; textOf decodes UTF-8, bytesOf keeps the raw bytes.
QString textOf(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }
QByteArray bytesOf(const std::string& bytes) { return QByteArray(bytes.data(), qsizetype(bytes.size())); }

// Produces e.g. "Cannot deserialize input[3]: id=7, type=2, ..." with the settings shown by
// hexPreview. The callers wrap it in lambdas, so the text is built only when an entry fails.
QString describeEntry(const char* list, int index, qint64 id, qint64 type, qint64 pin, qint64 logger,
                      const std::string& alias, const std::string& config) {
  return QStringLiteral("Cannot deserialize %1[%2]: id=%3, type=%4, pin=%5, logger=%6, alias=\"%7\", "
                        "configBytes=%8, config=%9.")
      .arg(QLatin1String(list))
      .arg(index)
      .arg(id)
      .arg(type)
      .arg(pin)
      .arg(logger)
      .arg(textOf(alias))
      .arg(config.size())
      .arg(ConfigDeserializer::hexPreview(bytesOf(config)));
}

}  // namespace

// ------------------------------------------------------------------ exception

struct ConfigDeserializationException::Trace {
  // Held by shared pointer because std::once_flag cannot be copied: copies of the exception stay
  // copyable and share one capture and one rendering.
  static constexpr int kMaxFrames = 32;
  void* frames[kMaxFrames];
  int count = 0;
  std::once_flag once;
  QString text;      // the frames named, made on the first read
  std::string whole;  // the text form, for what()
};

ConfigDeserializationException::ConfigDeserializationException(QString message, QString cause)
    : message(std::move(message)), cause(std::move(cause)), trace_(std::make_shared<Trace>()) {
  // Records up to 32 return addresses at the throw site; count is how many backtrace stored.
  trace_->count = backtrace(trace_->frames, Trace::kMaxFrames);
}

QString ConfigDeserializationException::stackTrace() const {
  // Both stackTrace() and what() may run first; call_once renders the frames once. It also builds
  // whole here, so what() can hand out a pointer that stays valid while any copy of the exception
  // lives.
  std::call_once(trace_->once, [this] {
    Trace& t = *trace_;
    char** symbols = backtrace_symbols(t.frames, t.count);
    for (int i = 0; i < t.count; ++i) {
      t.text += QStringLiteral("#%1 ").arg(i);
      // When backtrace_symbols fails and returns null, each frame falls back to its address in
      // hex.
      t.text += symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("%1").arg(quintptr(t.frames[i]), 0, 16);
      t.text += QLatin1Char('\n');
    }
    // backtrace_symbols returns one malloc'd block for all strings, so a single free releases it;
    // free(nullptr) does nothing.
    std::free(symbols);
    t.whole = (message + QStringLiteral("\nCause: ") + cause + QStringLiteral("\nStack trace:\n") + t.text)
                  .toStdString();
  });
  return trace_->text;
}

QString ConfigDeserializationException::toString() const {
  return message + QStringLiteral("\nCause: ") + cause + QStringLiteral("\nStack trace:\n") + stackTrace();
}

const char* ConfigDeserializationException::what() const noexcept {
  stackTrace();
  return trace_->whole.c_str();
}

// ------------------------------------------------------------------ reader state

// Everything a read works on. The read holds it by shared pointer, so it does not
// depend on the deserializer object once it has started.
struct ConfigDeserializer::State {
  // Only the model, map list and auto-connect exist from construction; the three factories stay
  // null until initFactoryOn.
  ConfigDeserialize::Parts parts;
  // Set by the first deserialize() before it suspends, so a second call on the same reader, even
  // while the first is waiting, is refused.
  bool used = false;
  QStringList skipped;

  State() {
    parts.ioDeviceModel = std::make_shared<IODeviceModel>();
    parts.mapListModel = std::make_shared<MapListModel>();
    parts.autoConnect = std::make_shared<CanbusPresetAutoConnect>();
  }
  ~State() {
    // The same order as a loaded configuration: controllers first, the model last.
    parts.controllerFactory.reset();
    parts.canbusPresetFactory.reset();
    parts.mapListModel.reset();
    parts.canbusFactory.reset();
    parts.autoConnect.reset();
    parts.ioDeviceModel.reset();
  }

  // Stored as "message\nCause: cause", the same layout ConfigDeserializationException::toString
  // uses before its stack trace.
  void skip(const QString& message, const QString& cause) {
    skipped << message + QStringLiteral("\nCause: ") + cause;
  }

  // Guards the CAN-specific paths of addInput and addOutput when they are called before
  // initFactory.
  CanbusFactory& canbus() {
    if (!parts.canbusFactory) throw std::logic_error("The configuration reader's factories are not set up");
    return *parts.canbusFactory;
  }

  // Names, reads, numbers and adds a device made for one entry; a device whose
  // settings fail leaves the frame table it was registered in.
  template <class Device>
  void place(std::unique_ptr<Device> device, qint64 id, qint64 dataloggerChannel, qint64 pin, const QString& alias,
             const QByteArray& config) {
    // Name, settings and pin are set in that order. On any throw the device is detached and the
    // error rethrown, so the unique_ptr destroys it without it ever reaching the model; ids are
    // assigned only after the settings succeeded.
    try {
      device->setItemName(alias);
      device->deserializeConfig(config);
      device->setPin(pin);
    } catch (...) {
      device->detach();
      throw;
    }
    device->newId = id;
    device->newDataloggerId = dataloggerChannel;
    device->applyNewId();
    parts.ioDeviceModel->addDevice(std::move(device));
  }

  // CAN signals come from the CAN factory; any other type in int range goes to createInputKind. A
  // negative or oversized type such as -1 returns false without a call, and the caller records "No
  // input kind has the type".
  bool addInput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin, const QString& alias,
                const QByteArray& config) {
    std::unique_ptr<IDevice> device;
    if (type == input_type::canbusSignal)
      device = canbus().createCanbusInput();
    else if (type >= 0 && type <= std::numeric_limits<int>::max())
      device = createInputKind(int(type), *parts.ioDeviceModel);
    if (!device) return false;
    place(std::move(device), id, dataloggerChannel, pin, alias, config);
    return true;
  }

  bool addOutput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin, const QString& alias,
                 const QByteArray& config) {
    // A splitter is not placed as a device. Its settings are parsed as SplitterOutputConfigData
    // and its id list goes to setupSplitterOutput, so alias and pin are not used. A parse failure
    // throws, and the caller records it.
    if (type == output_type::splitter) {
      config::SplitterOutputConfigData message;
      if (!message.ParseFromArray(config.constData(), int(config.size())))
        throw DeviceConfigError("The splitter's settings are not a SplitterOutputConfigData message");
      parts.ioDeviceModel->setupSplitterOutput(id, dataloggerChannel,
                                               QList<qint64>(message.outputids().begin(), message.outputids().end()));
      return true;
    }
    std::unique_ptr<ODevice> device;
    if (type == output_type::canbus)
      device = canbus().createCanbusOutput();
    else if (type >= 0 && type <= std::numeric_limits<int>::max())
      device = createOutputKind(int(type), *parts.ioDeviceModel);
    if (!device) return false;
    place(std::move(device), id, dataloggerChannel, pin, alias, config);
    return true;
  }
};

namespace {

// The factories are checked both before and after the database await, since another call on the
// same state could set them while this one waited. They are built last, on references to the
// model, auto-connect and map list the State constructor made.
QCoro::Task<> initFactoryOn(std::shared_ptr<ConfigDeserializer::State> state) {
  const auto alreadyUsed = [] {
    return ConfigDeserializationException(
        QStringLiteral("Cannot deserialize config: this reader has already served a read."),
        QStringLiteral("The reader's factories are already set"));
  };
  if (state->parts.canbusFactory) throw alreadyUsed();
  co_await DatabaseHelper::database();
  if (state->parts.canbusFactory) throw alreadyUsed();
  auto& parts = state->parts;
  parts.canbusFactory = std::make_shared<CanbusFactory>(*parts.ioDeviceModel);
  parts.canbusPresetFactory = std::make_shared<CanbusPresetFactory>(*parts.ioDeviceModel, *parts.autoConnect);
  parts.controllerFactory =
      std::make_shared<ControllerFactory>(*parts.mapListModel, *parts.autoConnect, *parts.ioDeviceModel);
}

}  // namespace

// ------------------------------------------------------------------ deserializer

ConfigDeserializer::ConfigDeserializer() : state_(std::make_shared<State>()) {}
// The State may outlive the reader: a running deserialize() holds its own pointer to it.
ConfigDeserializer::~ConfigDeserializer() = default;

IODeviceModel& ConfigDeserializer::ioDeviceModel() const { return *state_->parts.ioDeviceModel; }
MapListModel& ConfigDeserializer::mapListModel() const { return *state_->parts.mapListModel; }
CanbusPresetAutoConnect& ConfigDeserializer::autoConnect() const { return *state_->parts.autoConnect; }
// Null until initFactory() or deserialize() has built the factories.
CanbusFactory* ConfigDeserializer::canbusFactory() const { return state_->parts.canbusFactory.get(); }
CanbusPresetFactory* ConfigDeserializer::canbusPresetFactory() const {
  return state_->parts.canbusPresetFactory.get();
}
ControllerFactory* ConfigDeserializer::controllerFactory() const { return state_->parts.controllerFactory.get(); }

QCoro::Task<> ConfigDeserializer::initFactory() { return initFactoryOn(state_); }

bool ConfigDeserializer::addInput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin, const QString& alias,
                                  const QByteArray& config) {
  return state_->addInput(id, dataloggerChannel, type, pin, alias, config);
}

bool ConfigDeserializer::addOutput(qint64 id, qint64 dataloggerChannel, qint64 type, qint64 pin,
                                   const QString& alias, const QByteArray& config) {
  return state_->addOutput(id, dataloggerChannel, type, pin, alias, config);
}

// Shows at most the first 24 bytes as space-separated hex pairs, with " ..." appended when more
// follow. A 30-byte array shows 24 pairs and the dots; an empty one gives an empty text.
QString ConfigDeserializer::hexPreview(const QByteArray& bytes) {
  constexpr qsizetype kShown = 24;
  QString text = QString::fromLatin1(bytes.left(kShown).toHex(' '));
  if (bytes.size() > kShown) text += QStringLiteral(" ...");
  return text;
}

QCoro::Task<std::shared_ptr<ConfigDeserialize>> ConfigDeserializer::deserialize(
    QByteArray bytes, bool loadedFromDevice, ConfigDeviceType deviceType,
    std::shared_ptr<const config::ConfigData> transmissionConfigData) {
  // From here on only the state is used: the deserializer may be gone after the
  // first suspension.
  const std::shared_ptr<State> state = state_;
  if (state->used) {
    throw ConfigDeserializationException(
        QStringLiteral("Cannot deserialize config: this reader has already served a read."),
        QStringLiteral("The reader's factories are already set"));
  }
  state->used = true;
  // Builds the factories on this state; a failure here throws out of the read before any byte is
  // examined.
  co_await initFactoryOn(state);

  if (bytes.size() < 4) {
    throw ConfigDeserializationException(
        QStringLiteral("Cannot deserialize config: file/segment has %1 bytes, but the 4-byte size header is missing.")
            .arg(bytes.size()),
        QStringLiteral("Config data is too short"));
  }
  // The size is read little-endian from the first 4 bytes, whatever the host order.
  const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
  bool checksumMismatch = false;
  if (length != kErased) {
    const qint64 available = qint64(bytes.size()) - 4;
    // Example: a 100-byte image gives 96 available bytes; a size field of 120 throws as truncated.
    if (qint64(length) > available) {
      throw ConfigDeserializationException(
          QStringLiteral("Cannot deserialize config: the size header gives %1 payload bytes, but only %2 follow it.")
              .arg(length)
              .arg(available),
          QStringLiteral("Config data is truncated"));
    }
    // The image's messages and texts live in a few blocks of an arena rather than in
    // an allocation each; the read copies out what it keeps.
    google::protobuf::Arena arena;
    config::ConfigData& data = *google::protobuf::Arena::CreateMessage<config::ConfigData>(&arena);
    // ParseFromArray takes an int size, so a length above INT_MAX is reported as not a
    // configuration message.
    if (length > quint32(std::numeric_limits<int>::max()) || !data.ParseFromArray(bytes.constData() + 4, int(length))) {
      throw ConfigDeserializationException(
          QStringLiteral("Cannot deserialize config: the payload of %1 bytes is not a configuration message.")
              .arg(length),
          QStringLiteral("ConfigData cannot be parsed"));
    }
    // The checksum, when the image carries one, must match the size field and payload.
    const qint64 tail = available - qint64(length);
    if (tail > 0) {
      if (tail < 4) {
        checksumMismatch = true;
      } else {
        const quint32 stored = qFromLittleEndian<quint32>(bytes.constData() + 4 + length);
        checksumMismatch = stored != Crc32::compute(QByteArray::fromRawData(bytes.constData(), 4 + qsizetype(length)));
      }
    }

    IODeviceModel& model = *state->parts.ioDeviceModel;
    // Inputs come before outputs, drivers and networks; a failing entry adds one line to skipped
    // and the loop goes on.
    for (int i = 0; i < data.inputs_size(); ++i) {
      const config::Input& in = data.inputs(i);
      const auto message = [&] {
        return describeEntry("input", i, in.id(), in.type(), in.pin(), in.dataloggerchannel(), in.alias(), in.config());
      };
      try {
        if (!state->addInput(in.id(), in.dataloggerchannel(), in.type(), in.pin(), textOf(in.alias()),
                             bytesOf(in.config())))
          state->skip(message(), QStringLiteral("No input kind has the type %1").arg(in.type()));
      } catch (const std::exception& e) {
        state->skip(message(), QString::fromUtf8(e.what()));
      }
    }
    for (int i = 0; i < data.outputs_size(); ++i) {
      const config::Output& out = data.outputs(i);
      const auto message = [&] {
        return describeEntry("output", i, out.id(), out.type(), out.pin(), out.dataloggerchannel(), out.alias(),
                             out.config());
      };
      try {
        if (!state->addOutput(out.id(), out.dataloggerchannel(), out.type(), out.pin(), textOf(out.alias()),
                              bytesOf(out.config())))
          state->skip(message(), QStringLiteral("No output kind has the type %1").arg(out.type()));
      } catch (const std::exception& e) {
        state->skip(message(), QString::fromUtf8(e.what()));
      }
    }
    for (int i = 0; i < data.drivers_size(); ++i) {
      const config::Driver& driver = data.drivers(i);
      const auto message = [&] {
        return QStringLiteral("Cannot deserialize driver[%1]: id=%2, type=%3, configBytes=%4, config=%5.")
            .arg(i)
            .arg(driver.id())
            .arg(driver.type())
            .arg(driver.config().size())
            .arg(hexPreview(bytesOf(driver.config())));
      };
      try {
        // A type number beyond the catalogue's range names no controller.
        const int type = driver.type() > quint32(std::numeric_limits<int>::max()) ? -1 : int(driver.type());
        co_await state->parts.controllerFactory->createControllerWithType(driver.id(), type,
                                                                         bytesOf(driver.config()));
      } catch (const std::exception& e) {
        state->skip(message(), QString::fromUtf8(e.what()));
      }
    }
    // Maps are read after the drivers: the controller factory was built on this map list.
    MapListModel& maps = *state->parts.mapListModel;
    for (int i = 0; i < data.maps_size(); ++i) {
      const config::Map& map = data.maps(i);
      const auto message = [&] {
        return QStringLiteral("Cannot deserialize map[%1]: id=%2, configBytes=%3, config=%4.")
            .arg(i)
            .arg(map.id())
            .arg(map.config().size())
            .arg(hexPreview(bytesOf(map.config())));
      };
      try {
        // Each map is offered to the containers in order, and the first whose setConfig accepts
        // the id claims it. When none does, the map is recorded as skipped.
        bool claimed = false;
        const QByteArray config = bytesOf(map.config());
        for (const auto& container : maps.containers()) {
          if (maps.setConfig(container->mapItemsDescription(), map.id(), config)) {
            claimed = true;
            break;
          }
        }
        if (!claimed)
          state->skip(message(), QStringLiteral("No map table of the controllers has the id %1").arg(map.id()));
      } catch (const std::exception& e) {
        state->skip(message(), QString::fromUtf8(e.what()));
      }
    }
    // A network id names one bus: the frame tables and presets are kept per id, so a second
    // network with the same id would write the first one's presets again under its own.
    QSet<qint64> canbusIds;
    for (int i = 0; i < data.canbus_size(); ++i) {
      const config::Canbus& canbus = data.canbus(i);
      // The network is rebuilt from its whole re-serialized message, not from a settings field.
      const std::string whole = canbus.SerializeAsString();
      const auto message = [&] {
        return QStringLiteral("Cannot deserialize canbus[%1]: canbusId=%2, handlers=%3, bytes=%4.")
            .arg(i)
            .arg(canbus.canbusid())
            .arg(canbus.entityhandler_size())
            .arg(whole.size());
      };
      // A duplicate id is skipped before anything is built, so its presets are skipped too.
      if (canbusIds.contains(canbus.canbusid())) {
        state->skip(message(), QStringLiteral("Another network has the id %1").arg(canbus.canbusid()));
        continue;
      }
      canbusIds.insert(canbus.canbusid());
      try {
        auto network = state->canbus().createCanbusNetwork();
        // Named from its id, e.g. "CAN 3".
        network->setItemName(QStringLiteral("CAN %1").arg(canbus.canbusid()));
        network->deserializeConfig(bytesOf(whole));
        model.addDevice(std::move(network));
      } catch (const std::exception& e) {
        state->skip(message(), QString::fromUtf8(e.what()));
        // A network that failed to build also drops its presets, which would have nowhere to go.
        continue;
      }
      // Each preset on its own: one that cannot be rebuilt does not take the
      // network's other presets with it.
      for (int h = 0; h < canbus.entityhandler_size(); ++h) {
        const config::CanbusEntityHandler& handler = canbus.entityhandler(h);
        try {
          co_await state->parts.canbusPresetFactory->createFromConfig(canbus.canbusid(), handler.type(),
                                                                       bytesOf(handler.config()));
        } catch (const std::exception& e) {
          // A failed preset is recorded under its network's description, with its index, its type
          // and the error.
          state->skip(message(), QStringLiteral("Preset %1 of type %2: %3")
                                   .arg(h)
                                   .arg(handler.type())
                                   .arg(QString::fromUtf8(e.what())));
        }
      }
    }
    for (int i = 0; i < data.canbusrouter_size(); ++i) {
      // Routers are likewise rebuilt from their whole re-serialized message; a failure is recorded
      // under the router's index and size.
      const std::string whole = data.canbusrouter(i).SerializeAsString();
      try {
        auto router = state->canbus().createCanbusRouter();
        router->deserializeConfig(bytesOf(whole));
        model.addDevice(std::move(router));
      } catch (const std::exception& e) {
        state->skip(QStringLiteral("Cannot deserialize canbusRouter[%1]: bytes=%2.").arg(i).arg(whole.size()),
                    QString::fromUtf8(e.what()));
      }
    }

    // Every device is in the model now: references to devices stored after the one
    // that refers to them can be found.
    for (const auto& device : model.devices()) {
      device->resolveReferences();
      // Grouped inputs resolve their references along with the device that groups them.
      for (IDevice* member : device->groupedInputs()) member->resolveReferences();
    }
  }

  // The result takes copies of the state's part pointers, so both hold the same model and
  // factories; the State's destructor then drops only its own references. An erased image also
  // reaches this point, with an empty model and no checksum mismatch.
  auto result = std::make_shared<ConfigDeserialize>(state->parts, std::move(deviceType),
                                                    std::move(transmissionConfigData), loadedFromDevice);
  result->skippedElements = state->skipped;
  result->checksumMismatch = checksumMismatch;
  co_return result;
}

}  // namespace oskro
