/*
 * Holds the configuration state as a variant and publishes every change, dropping any state equal
 * to the current one. Loading goes through parseConfig or createNewConfiguration; each publishes
 * loading first and ends in publishLoadOutcome, which turns a caught exception into an error state
 * through failureText. An edit in place is republished as loading then loaded, so listeners see it
 * despite the equality check. The coroutines check a QPointer to themselves after each await, and
 * a failed save is followed by a timed restore of what was shown before.
 */
#include "features/configuration/domain/configuration_cubit.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/base/timing.h"
#include "core/storage/atomic_file.h"
#include "core/storage/database_helper.h"
#include "core/storage/storage_paths.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/map_list_model.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/config/config_deserialize.h"
#include "model/config/config_deserializer.h"
#include "model/config/config_serializer.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_factory.h"
#include "model/kinds/canbus_preset_factory.h"

namespace oskro {

namespace {

using namespace std::chrono_literals;

// The pause after publishing loading before a parse, the pause before creating controllers, and
// how long a save failure stays before the configuration comes back.
constexpr auto kParseDelay = 10ms;
constexpr auto kCreateControllerDelay = 500ms;
constexpr auto kRestoreAfterSaveFailure = 1000ms;

// Name given to every configuration published by createNewConfiguration, updateConfig and
// createController.
const QString kNewConfigName = QStringLiteral("New Config");

// A failure raised with a message reads "Exception: " followed by the message; the
// configuration reader's failures have a text form of their own.
QString failureText(std::exception_ptr failure) {
  // The reader's exception is tested first, so its own text is used even if it is also a
  // std::exception; anything not derived from std::exception gets a fixed text.
  try {
    std::rethrow_exception(failure);
  } catch (const ConfigDeserializationException& e) {
    return e.toString();  // the reader's own text form
  } catch (const std::exception& e) {
    return QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Exception: unknown failure");
  }
}

// Failures raised in this file; as a std::runtime_error, failureText shows one as "Exception: "
// followed by its message.
class ConfigurationFileError : public std::runtime_error {
 public:
  explicit ConfigurationFileError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

QString fileNameOf(const QString& path) { return QFileInfo(path).fileName(); }

QByteArray readWholeFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw ConfigurationFileError(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
  QByteArray bytes = file.readAll();
  // readAll reports a read failure only through error(), so it is checked after reading and a
  // partly read file is not loaded.
  if (file.error() != QFileDevice::NoError)
    throw ConfigurationFileError(QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
  return bytes;
}

}  // namespace

ConfigurationCubit::ConfigurationCubit(std::shared_ptr<ConfigFileDialogs> dialogs, QObject* parent)
    : ConfigurationStatus(parent), dialogs_(std::move(dialogs)) {}

ConfigurationCubit::~ConfigurationCubit() = default;

void ConfigurationCubit::emitState(ConfigurationState state) {
  // Equal states are dropped and not counted, so republishing the same state needs a different one
  // published in between.
  if (state == state_) return;
  state_ = std::move(state);
  // published_ lets the timer of publishSaveFailure tell whether anything came after its error.
  ++published_;
  // stateChanged passes a reference, and a nested emitState would replace state_ under it, so
  // listeners get this copy.
  const ConfigurationState published = state_;  // a listener may publish again
  emit stateChanged(published);
  emit changed();
}

std::shared_ptr<ConfigFileDialogs> ConfigurationCubit::dialogs() const {
  // Own dialogs win; otherwise the shared ones are looked up now, so ones installed after
  // construction are used. The throw lands in the callers' try blocks and becomes an error state.
  auto dialogs = dialogs_ ? dialogs_ : ConfigFileDialogs::shared();
  if (!dialogs) throw ConfigurationFileError(QStringLiteral("No file dialogs are available"));
  return dialogs;
}

ConfigDeviceType ConfigurationCubit::loadFromFileType() {
  ConfigDeviceType type;
  type.deviceId = 1;
  type.deviceName = QStringLiteral("Load from file");
  type.pattern = QStringLiteral("ZOZ");
  return type;
}

std::optional<ConfigDeviceType> ConfigurationCubit::chooseDeviceType(const QList<ConfigDeviceType>& types,
                                                                     const QString& identity) {
  // E.g. "web-panel" or "ZOZ-12" take the first type named "Z", "ZO" or "ZOZ"; a type named "ZOZ1"
  // cannot match, since "ZOZ" does not start with it.
  if (identity.contains(QStringLiteral("web")) || identity.contains(QStringLiteral("ZOZ"))) {
    for (const ConfigDeviceType& type : types)
      if (QStringLiteral("ZOZ").startsWith(type.deviceName)) return type;
    return std::nullopt;
  }
  // E.g. identity "DAV0042" is tested as "DUV0042" against each pattern.
  QString replaced = identity;
  replaced.replace(QStringLiteral("DAV"), QStringLiteral("DUV"));
  for (const ConfigDeviceType& type : types) {
    // The pattern is used as a regular expression anchored at both ends; an invalid one is skipped
    // rather than failing the search.
    const QRegularExpression whole(QStringLiteral("^") + type.pattern + QStringLiteral("$"));
    if (whole.isValid() && whole.match(replaced).hasMatch()) return type;
  }
  // The name comparison uses the original identity, without the DAV replacement.
  for (const ConfigDeviceType& type : types)
    if (type.deviceName == identity) return type;
  return std::nullopt;
}

std::optional<ConfigDeviceType> ConfigurationCubit::deviceTypeFromControllers(const QList<ConfigDeviceType>& types,
                                                                              const ControllerFactory& controllers) {
  std::optional<ConfigDeviceType> matched;
  // Example: controllers "ZOZ-A" then "XB-1" with types named "ZOZ" and "XB" give "XB", the later
  // match replacing the earlier; a controller matching no type leaves the earlier match.
  for (const auto& controller : controllers.controllers()) {
    if (!controller || controller->name().isEmpty()) continue;
    for (const ConfigDeviceType& type : types) {
      if (controller->name().startsWith(type.deviceName)) {
        matched = type;
        break;
      }
    }
  }
  return matched;
}

std::shared_ptr<const config::ConfigData> ConfigurationCubit::decodeTransmissionConfig(const QByteArray& segment) {
  // Layout read here: a little-endian 32-bit length, then that many message bytes; anything after
  // them is not inspected.
  if (segment.size() <= 8) return nullptr;
  const quint32 length = qFromLittleEndian<quint32>(segment.constData());
  if (length == 0 || length == 0xFFFFFFFFu) return nullptr;
  // Compared in 64 bits so length + 4 cannot wrap; a length of 20 needs at least 24 bytes.
  if (qint64(segment.size()) < qint64(length) + 4) return nullptr;
  auto message = std::make_shared<config::ConfigData>();
  // A message that does not parse gives null, not an error, so the configuration is then read
  // without a transmission segment.
  if (!message->ParseFromArray(segment.constData() + 4, int(length))) return nullptr;
  return message;
}

QString ConfigurationCubit::generateFileName(const QDateTime& at) {
  const QDate d = at.date();
  const QTime t = at.time();
  // Month, day and time parts are zero-padded to two digits; the year is written unpadded.
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  return QStringLiteral("zoz-%1-%2-%3_%4%5%6.conf")
      .arg(QString::number(d.year()), two(d.month()), two(d.day()), two(t.hour()), two(t.minute()), two(t.second()));
}

QString ConfigurationCubit::generateFileName() { return generateFileName(timing::now()); }

QCoro::Task<> ConfigurationCubit::parseConfig(QByteArray bytes, std::optional<QString> identity, QString configName,
                                              bool fromDevice, QByteArray transmissionConfig) {
  // The cubit may be destroyed while suspended; self then turns null and the coroutine stops
  // without touching members.
  QPointer<ConfigurationCubit> self(this);
  emitState(ConfigurationLoading{});
  co_await timing::sleep(kParseDelay);
  if (!self) co_return;

  std::exception_ptr failure;
  std::shared_ptr<ConfigDeserialize> configuration;
  try {
    // Without an identity the built-in type stays; with one, finding no matching type is a
    // failure.
    ConfigDeviceType type = loadFromFileType();
    if (identity) {
      const QList<ConfigDeviceType> types = co_await DatabaseHelper().getDeviceList();
      const auto chosen = chooseDeviceType(types, *identity);
      if (!chosen)
        throw ConfigurationFileError(QStringLiteral("No device type matches \"%1\"").arg(*identity));
      type = *chosen;
    }
    auto transmission = decodeTransmissionConfig(transmissionConfig);
    // A QByteArray built from a pointer and a size deep-copies, so the deserializer reads its own
    // buffer rather than one shared with bytes.
    const QByteArray copy(bytes.constData(), bytes.size());
    configuration = co_await ConfigDeserializer().deserialize(copy, fromDevice, type, transmission);
    if (!configuration) throw ConfigurationFileError(QStringLiteral("The configuration could not be read"));
    // Refines only while the type equals the built-in one, and queries the database only when some
    // controller has a name.
    if (type == loadFromFileType()) {
      // Without a unit the controllers tell which kind of unit the configuration is for.
      const auto& controllers = configuration->controllerFactory().controllers();
      const bool anyNamed = std::any_of(controllers.begin(), controllers.end(),
                                        [](const auto& c) { return c && !c->name().isEmpty(); });
      if (anyNamed) {
        const QList<ConfigDeviceType> types = co_await DatabaseHelper().getDeviceList();
        // No match keeps the built-in type.
        if (const auto matched = deviceTypeFromControllers(types, configuration->controllerFactory()))
          configuration->deviceType = *matched;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The outcome is published after the try, so a caught failure and a success end the same way;
  // nothing is published if the cubit is gone.
  if (self) self->publishLoadOutcome(failure, std::move(configuration), std::move(configName));
}

void ConfigurationCubit::publishLoadOutcome(const std::exception_ptr& failure,
                                            std::shared_ptr<ConfigDeserialize> configuration, QString name) {
  // A failure wins even when a configuration was read; success publishes the loaded state under
  // the given name.
  if (failure)
    emitError(failureText(failure));
  else
    emitState(ConfigurationLoaded{std::move(configuration), std::move(name)});
}

QCoro::Task<> ConfigurationCubit::createNewConfiguration(ConfigDeviceType type) {
  QPointer<ConfigurationCubit> self(this);
  // Loading is published before the database await, with no parse delay here.
  emitState(ConfigurationLoading{});
  std::exception_ptr failure;
  std::shared_ptr<ConfigDeserialize> configuration;
  try {
    // A failure to open the database becomes the error state before any configuration is built.
    co_await DatabaseHelper::database();  // the presets of the new configuration come from it
    configuration = ConfigDeserialize::createNew(std::move(type));
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) self->publishLoadOutcome(failure, std::move(configuration), kNewConfigName);
}

void ConfigurationCubit::updateConfig(std::shared_ptr<ConfigDeserialize> configuration) {
  // Loading in between keeps the loaded state from being dropped as equal when the same
  // configuration is published again.
  emitState(ConfigurationLoading{});
  emitState(ConfigurationLoaded{std::move(configuration), kNewConfigName});
}

void ConfigurationCubit::refreshLoadedConfig() {
  const auto* loaded = std::get_if<ConfigurationLoaded>(&state_);
  if (!loaded) return;
  // Copied first, because publishing loading replaces state_.
  ConfigurationLoaded again = *loaded;
  emitState(ConfigurationLoading{});
  emitState(std::move(again));
}

QCoro::Task<> ConfigurationCubit::createController(QString label) {
  QPointer<ConfigurationCubit> self(this);
  // Taken before publishing loading, which would otherwise replace the state holding the
  // configuration.
  const std::shared_ptr<ConfigDeserialize> configuration = ConfigurationStateX::config(state_);
  emitState(ConfigurationLoading{});
  co_await timing::sleep(kCreateControllerDelay);
  if (!self) co_return;
  if (!configuration) {
    // With nothing loaded, the error follows the loading state after the full delay.
    emitError(createControllerFailure());
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await configuration->controllerFactory().createController(label);
  } catch (...) {
    failure = std::current_exception();
  }
  // Published under "New Config" whatever the configuration was named before; a failure from the
  // factory becomes the error state.
  if (self) self->publishLoadOutcome(failure, configuration, kNewConfigName);
}

void ConfigurationCubit::removeController(const QString& name) {
  const auto* loaded = std::get_if<ConfigurationLoaded>(&state_);
  // Loading before the error makes a repeated identical error publish again instead of being
  // dropped.
  if (!loaded || !loaded->device) {
    emitState(ConfigurationLoading{});
    emitError(createControllerFailure());
    return;
  }
  ConfigurationLoaded again = *loaded;
  auto& controllers = again.device->controllerFactory().controllers();
  // Removes every controller with that name, none when no name matches; null entries are kept.
  std::erase_if(controllers, [&](const auto& c) { return c && c->name() == name; });
  emitState(ConfigurationLoading{});
  emitState(std::move(again));
}

int ConfigurationCubit::autoConnectControllerInputs() {
  const auto* loaded = std::get_if<ConfigurationLoaded>(&state_);
  // Unlike removeController, no loading state precedes this error.
  if (!loaded || !loaded->device) {
    emitError(autoConnectFailure());
    return 0;
  }
  ConfigurationLoaded again = *loaded;
  // Inputs are connected before republishing, so listeners see the connections together with the
  // returned count.
  const int count = again.device->controllerFactory().autoConnect().connectAllInputs();
  emitState(ConfigurationLoading{});
  emitState(std::move(again));
  return count;
}

QCoro::Task<> ConfigurationCubit::saveConfigFile(std::shared_ptr<ConfigDeserialize> configuration) {
  QPointer<ConfigurationCubit> self(this);
  std::exception_ptr failure;
  try {
    // Encoding comes before the picker, so a configuration that cannot be encoded is reported
    // without asking for a path.
    if (!configuration) throw ConfigurationFileError(QStringLiteral("No configuration to save"));
    const QByteArray bytes = ConfigSerializer(*configuration).encrypt();
    const auto picker = dialogs();
    const QStringList extensions{QStringLiteral("conf")};
    const auto path = co_await picker->pickSavePath(generateFileName(), getZelvoDocumentsDir(), extensions);
    // A cancelled picker or a destroyed cubit ends silently, publishing nothing.
    if (!self || !path) co_return;
    // Exceptions from writeFileAtomically are caught below and reported as a save failure.
    writeFileAtomically(*path, bytes);
  } catch (...) {
    failure = std::current_exception();
  }
  // A successful save publishes no state.
  if (!self || !failure) co_return;
  self->publishSaveFailure(failureText(failure));
}

void ConfigurationCubit::publishSaveFailure(const QString& message) {
  // The screens get the configuration back a moment after the failure was shown, unless
  // something newer was published meanwhile. A failure shown over an earlier one that is
  // still waiting gives back what the earlier one would have.
  const bool earlierPending = restoreAfterSaveFailure_ && published_ == saveFailurePublished_;
  // With an earlier restore still pending, state_ is that earlier error, so taking a new snapshot
  // would lose the configuration; the pending one is kept.
  if (!earlierPending) {
    const auto* loaded = std::get_if<ConfigurationLoaded>(&state_);
    // Any state other than loaded, such as an error or loading, is restored as the initial state.
    restoreAfterSaveFailure_ = loaded ? ConfigurationState(*loaded) : ConfigurationState(ConfigurationInitial{});
  }
  emitError(message);
  // Records the count after the error; an error equal to the current state is dropped without
  // counting.
  saveFailurePublished_ = published_;
  const quint64 failurePublished = published_;
  // Trace: loaded L, failure E1 at count n; a second, different failure E2 before the timer keeps
  // L and counts n+1, so the first timer sees n+1 and returns while the second restores L. With
  // this as the context object, the timer is dropped if the cubit is destroyed.
  QTimer::singleShot(timing::scaledMs(kRestoreAfterSaveFailure), this, [this, failurePublished] {
    // Anything published after the error, or a restore already done, cancels this one.
    if (published_ != failurePublished || !restoreAfterSaveFailure_) return;
    ConfigurationState previous = std::move(*restoreAfterSaveFailure_);
    restoreAfterSaveFailure_.reset();
    emitState(std::move(previous));
  });
}

QCoro::Task<> ConfigurationCubit::pickAndLoadFile(std::optional<QString> identity) {
  QPointer<ConfigurationCubit> self(this);
  std::exception_ptr failure;
  QString name;
  QByteArray content;
  try {
    const auto picker = dialogs();
    // Opening offers both .zoz and .conf files, while saving offers only .conf.
    const QStringList extensions{QStringLiteral("zoz"), QStringLiteral("conf")};
    const auto path = co_await picker->pickOpenPath(extensions);
    if (!self || !path) co_return;
    // Open and read failures become the error state with the path and the system's reason.
    content = readWholeFile(*path);
    name = fileNameOf(*path);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    self->emitError(failureText(failure));
    co_return;
  }
  // An empty file publishes nothing and is not parsed.
  if (content.isEmpty()) co_return;
  // self was checked just above; the file's name becomes the configuration name, and fromDevice is
  // false.
  co_await self->parseConfig(std::move(content), std::move(identity), std::move(name), false);
}

}  // namespace oskro
