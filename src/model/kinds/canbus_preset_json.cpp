/*
 * Reads a CAN preset's JSON description into a PresetPlan, which holds parameter nodes plus a flat
 * message layout from field number to type. It then builds a CanbusPresetJson's parameter tree
 * from that plan and converts between the tree and the message bytes it is stored as. readPlan
 * checks every key first, so TreeBuilder only creates nodes, preset devices and auto-connect
 * registrations, and it removes the devices it made if anything still throws. A shared description
 * is read into a plan once through planCache, keyed by the address of the parsed JSON.
 * serializeConfig and deserializeConfig map each tagged node to its field number. Decoding records
 * the options it could not restore and then fills empty input and output fields with new preset
 * devices.
 */
#include "model/kinds/canbus_preset_json.h"

#include <QDebug>
#include <QPointer>
#include <cmath>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>

#include "core/storage/asset_path.h"
#include "core/storage/json_asset.h"
#include "core/utils/shared_plan_cache.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/conversions.h"
#include "model/io_device_model.h"
#include "model/kinds/preset_input.h"
#include "model/kinds/preset_output.h"

namespace oskro {

namespace {

using Json = nlohmann::ordered_json;

// The largest field number a message can carry.
constexpr double kMaxFieldNumber = 536870911.0;

// Every description error goes through here, so each message names the file; [[noreturn]] lets
// callers such as wholeNumber end without a return after it.
[[noreturn]] void fail(const QString& file, const QString& text) {
  throw PresetDescriptionError(QStringLiteral("CAN preset description %1: %2").arg(file, text).toStdString());
}

// Callers must have checked is_string first, since get<std::string> throws on any other JSON type.
QString fromJsonText(const Json& value) { return QString::fromStdString(value.get<std::string>()); }

// The text form of a description value: a text as it is, anything else as JSON
// ("10", "1.5", "true"); null counts as absent.
QString textForm(const Json& value) {
  if (value.is_string()) return fromJsonText(value);
  if (value.is_null()) return {};
  // dump writes numbers and booleans in JSON form, so an enum value 10 becomes the option "10",
  // which decimalOf later reads back as the number 10 during encoding and decoding.
  return QString::fromStdString(value.dump());
}

// An optional text key: the default when absent or null, a type error otherwise.
QString textKey(const Json& object, const char* key, const QString& fallback, const QString& file) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  // A present, non-null key of another type is rejected rather than defaulted, unlike numberKey.
  if (!it->is_string()) fail(file, QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
  return fromJsonText(*it);
}

// A number key read as a real; the default when absent or not a number.
double numberKey(const Json& object, const char* key, double fallback) {
  const auto it = object.find(key);
  // A value of the wrong type silently falls back; for example "min": "5" gives the default
  // minimum, not an error.
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

qint64 wholeNumber(double value, const QString& file, const char* key) {
  try {
    // truncateToInt reports an out-of-range value as DeviceConfigError; here that becomes a
    // description error that names the key.
    return conversion::truncateToInt(value);
  } catch (const DeviceConfigError&) {
    fail(file, QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
  }
}

// "protoTag" truncated to an integer; -1 when absent. Present but not a number, or
// beyond the largest field number, fails.
int protoTagOf(const Json& field, const QString& file) {
  const auto it = field.find("protoTag");
  if (it == field.end() || it->is_null()) return -1;
  if (!it->is_number()) fail(file, QStringLiteral("\"protoTag\" is not a number"));
  const double tag = std::trunc(it->get<double>());
  if (tag > kMaxFieldNumber) fail(file, QStringLiteral("\"protoTag\" %1 is beyond the largest field number").arg(tag));
  // Non-positive tags collapse to 0 or -1 (for example -7 gives -1 and -0.4 gives 0); encoding and
  // decoding use only tags above 0, so both values mean untagged.
  return tag <= 0 ? static_cast<int>(std::max(tag, -1.0)) : static_cast<int>(tag);
}

// The list under "fields": none when absent; a type error when it is something else.
const Json* fieldList(const Json& object, const QString& file) {
  const auto it = object.find("fields");
  if (it == object.end() || it->is_null()) return nullptr;
  if (!it->is_array()) fail(file, QStringLiteral("\"fields\" is not a list"));
  return &*it;
}

// The flat message layout: every described field with a positive tag and a text
// "protoType", depth first; a later field of the same number replaces the earlier one.
void collectFields(const Json& list, DynMessageDescriptor& descriptor, const QString& file) {
  for (const Json& field : list) {
    // Entries of a list that are not objects are skipped silently, here and in PlanReader::read.
    if (!field.is_object()) continue;
    const int tag = protoTagOf(field, file);
    const auto protoType = field.find("protoType");
    // This check also applies to fields without a positive tag, so a wrongly typed "protoType"
    // fails even where it would not be used.
    if (protoType != field.end() && !protoType->is_null() && !protoType->is_string())
      fail(file, QStringLiteral("\"protoType\" is not a text"));
    // Message fields get generated names "field<tag>"; an unknown type text makes
    // parseDynFieldType throw DynMessageError before any device is created.
    if (tag > 0 && protoType != field.end() && protoType->is_string())
      descriptor.fields[tag] = DynFieldDescriptor{QStringLiteral("field%1").arg(tag),
                                                  parseDynFieldType(fromJsonText(*protoType))};
    // Nested fields share one flat number space with their parents, so a nested field with the
    // same tag replaces a top-level one.
    if (const Json* children = fieldList(field, file)) collectFields(*children, descriptor, file);
  }
}

// A decimal integer text, as the encoder reads a text field.
std::optional<qint64> decimalOf(const QString& text) {
  bool ok = false;
  // Surrounding spaces are accepted, but "1.5", "0x10" or "Off" give no number.
  const qint64 n = text.trimmed().toLongLong(&ok, 10);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

// A stored field value as a whole number: an integer, or a real truncated toward zero.
std::optional<qint64> storedWholeNumber(const DynValue& value) {
  if (const auto* n = std::get_if<qint64>(&value)) return *n;
  if (const auto* r = std::get_if<double>(&value)) {
    // Non-finite or too-large reals give no number instead of reaching the cast.
    if (!std::isfinite(*r) || std::fabs(*r) >= 9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(std::trunc(*r));
  }
  return std::nullopt;
}

std::optional<double> storedReal(const DynValue& value) {
  // Both integer and real storage are accepted, so a real field decodes whichever form the message
  // holds.
  if (const auto* n = std::get_if<qint64>(&value)) return static_cast<double>(*n);
  if (const auto* r = std::get_if<double>(&value)) return *r;
  return std::nullopt;
}

// A stored value as the value of a node of the given kind.
ParameterValue storedValueFor(ParameterKind kind, const DynValue& value) {
  // Integer nodes also take a stored bool as 0 or 1, and flag nodes take any non-zero integer as
  // true; anything else falls through and keeps the stored alternative's own type.
  if (kind == ParameterKind::integer) {
    if (const auto n = storedWholeNumber(value)) return *n;
    if (const auto* b = std::get_if<bool>(&value)) return qint64{*b ? 1 : 0};
  }
  if (kind == ParameterKind::flag) {
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    if (const auto* n = std::get_if<qint64>(&value)) return *n != 0;
  }
  if (const auto* n = std::get_if<qint64>(&value)) return *n;
  if (const auto* r = std::get_if<double>(&value)) return *r;
  if (const auto* b = std::get_if<bool>(&value)) return *b;
  if (const auto* t = std::get_if<QString>(&value)) return *t;
  // Bytes become hex text, for example the bytes 0x01 0xab become "01ab".
  if (const auto* bytes = std::get_if<QByteArray>(&value)) return QString::fromLatin1(bytes->toHex());
  // A stored value of no other alternative, such as monostate, gives an empty value.
  return {};
}

}  // namespace

// What a description says, read into the parts a preset is built from: building a
// preset from it reads no JSON. It holds no device of any model: the preset's own
// inputs and outputs, and the connections of its fields, are made when a preset is
// built.
struct PresetPlan {
  enum class OwnDevice { none, input, output };
  struct Node {
    ParameterKind kind = ParameterKind::untyped;
    QString name;
    ParameterOptions options;
    OwnDevice device = OwnDevice::none;  // an input or output field: a new preset creates its device
    // The key under which the node is registered with the auto-connector when a tree is built from
    // this plan.
    std::optional<QString> connectTo;
    std::vector<Node> children;
  };

  QString name;
  std::vector<Node> fields;
  // Shared, so every preset built from one cached plan uses the same layout object.
  std::shared_ptr<const DynMessageDescriptor> descriptor;
};

namespace {

// Reads the fields of a description into plan nodes; every key is checked here, so a
// description that reads builds without failing.
class PlanReader {
 public:
  // Only a reference to the file name is kept, so a reader must not outlive the string it was
  // given, as in readPlan, where it is a temporary.
  explicit PlanReader(const QString& file) : file_(file) {}

  void read(const Json& list, std::vector<PresetPlan::Node>& into) const {
    for (const Json& field : list) {
      if (!field.is_object()) continue;
      PresetPlan::Node node = nodeOf(field);
      const auto connectTo = field.find("connectTo");
      // A "connectTo" that is not a text is ignored rather than rejected.
      if (connectTo != field.end() && connectTo->is_string()) node.connectTo = fromJsonText(*connectTo);
      // Children become child nodes mirroring the JSON nesting, even though collectFields
      // flattened their tags.
      if (const Json* children = fieldList(field, file_)) read(*children, node.children);
      into.push_back(std::move(node));
    }
  }

 private:
  PresetPlan::Node nodeOf(const Json& field) const {
    const QString& file = file_;
    PresetPlan::Node node;
    node.name = textKey(field, "name", QString(), file);
    // A missing type becomes "invalid" and then an untyped node; any unknown type text becomes a
    // text node.
    const QString type = textKey(field, "type", QStringLiteral("invalid"), file);
    ParameterOptions& options = node.options;
    options.tag = protoTagOf(field, file);
    options.parameterPrefix = textKey(field, "prefix", QString(), file);
    options.parameterSuffix = textKey(field, "sufix", QString(), file);
    const auto def = field.find("default");
    const bool hasDefault = def != field.end() && !def->is_null();

    if (type == QLatin1String("int")) {
      node.kind = ParameterKind::integer;
      // A default that is not a number is ignored and 0 is used; a numeric default is truncated,
      // so 2.7 gives 2, and an out-of-range one throws.
      options.value = hasDefault && def->is_number() ? wholeNumber(def->get<double>(), file, "default") : qint64{0};
      options.intMinValue = wholeNumber(numberKey(field, "min", double(kParameterIntMin)), file, "min");
      options.intMaxValue = wholeNumber(numberKey(field, "max", double(kParameterIntMax)), file, "max");
      const qint64 base = wholeNumber(numberKey(field, "base", 10), file, "base");
      // A base outside 2 to 36 silently becomes 10; for example 1 or 40 both give 10.
      options.intBase = base >= 2 && base <= 36 ? static_cast<int>(base) : 10;
    } else if (type == QLatin1String("double")) {
      node.kind = ParameterKind::real;
      options.value = hasDefault && def->is_number() ? def->get<double>() : 0.0;
      options.doubleMinValue = numberKey(field, "min", kParameterDoubleMin);
      options.doubleMaxValue = numberKey(field, "max", kParameterDoubleMax);
      // Decoding divides the stored number by this scaling; for example, a stored 15 with scaling
      // 10 becomes 1.5.
      options.doubleScaling = numberKey(field, "scaling", 1.0);
    } else if (type == QLatin1String("enum")) {
      node.kind = ParameterKind::text;
      const auto values = field.find("values");
      if (values != field.end() && values->is_array())
        for (const Json& v : *values) options.parameterValues << textForm(v);
      // Only a text default counts; otherwise the first option is used, or empty text when there
      // are no options.
      if (hasDefault && def->is_string())
        options.value = fromJsonText(*def);
      else
        options.value = options.parameterValues.isEmpty() ? QString() : options.parameterValues.first();
    } else if (type == QLatin1String("bool")) {
      node.kind = ParameterKind::flag;
      options.value = hasDefault && def->is_boolean() ? def->get<bool>() : false;
    } else if (type == QLatin1String("input") || type == QLatin1String("output")) {
      const bool input = type == QLatin1String("input");
      node.kind = input ? ParameterKind::inputDevice : ParameterKind::outputDevice;
      node.device = input ? PresetPlan::OwnDevice::input : PresetPlan::OwnDevice::output;
      // Device fields keep only their tag; prefix, suffix and any default are dropped.
      options = ParameterOptions{.tag = options.tag};
    } else if (type == QLatin1String("outputList")) {
      node.kind = ParameterKind::outputList;
      // An output list starts as an empty device list whatever the description's default says.
      options = ParameterOptions{.tag = options.tag, .value = DeviceRefList{}};
    } else {
      node.kind = type == QLatin1String("invalid") ? ParameterKind::untyped : ParameterKind::text;
      // A non-text default keeps its JSON form, so a default of 5 becomes "5".
      options.value = hasDefault ? textForm(*def) : QString();
    }
    return node;
  }

  const QString& file_;
};

// The root must be an object; a description without "fields" gives an empty plan with an empty
// layout.
PresetPlan readPlan(const Json& json, const QString& file) {
  if (!json.is_object()) fail(file, QStringLiteral("the description is not an object"));
  PresetPlan plan;
  plan.name = textKey(json, "name", QStringLiteral("INVALID"), file);
  const Json* fields = fieldList(json, file);
  DynMessageDescriptor layout;
  if (fields) {
    // The layout is collected before the nodes are read, so a type error in the layout pass is
    // reported before PlanReader runs.
    collectFields(*fields, layout, file);
    PlanReader(file).read(*fields, plan.fields);
  }
  // The layout is never null, even when empty, so after a successful build serializeConfig and
  // deserializeConfig do not return early.
  plan.descriptor = std::make_shared<const DynMessageDescriptor>(std::move(layout));
  return plan;
}

SharedPlanCache<Json, PresetPlan>& planCache() {
  // A function-local static gives one cache for the process, created on first use.
  static SharedPlanCache<Json, PresetPlan> cache;
  return cache;
}

// Builds the parameter tree of a plan, creating the preset's own devices.
class TreeBuilder {
 public:
  // The caller owns the created list; QPointer lets devices removed in the meantime read as null.
  TreeBuilder(CanbusPresetJson& preset, std::vector<QPointer<IODevice>>& created)
      : preset_(preset), created_(created) {}

  void build(const std::vector<PresetPlan::Node>& nodes, DeviceParameter& parent) {
    for (const PresetPlan::Node& planned : nodes) {
      DeviceParameter* node = parent.addChildParameter(planned.kind, planned.name, planned.options);
      // A rebuilt preset (createDevices false) gets device fields without devices, which
      // deserializeConfig later fills by object id or through addMissingIO.
      if (planned.device != PresetPlan::OwnDevice::none && preset_.createDevices) {
        std::unique_ptr<IODevice> device;
        if (planned.device == PresetPlan::OwnDevice::input)
          device = std::make_unique<PresetInput>();
        else
          device = std::make_unique<PresetOutput>();
        // A field without a name leaves the device its default name.
        if (!planned.name.isEmpty()) device->setItemName(planned.name);
        IODevice* added = preset_.model.addDevice(std::move(device));
        // Each device is recorded as soon as the model holds it, so build's catch can remove it
        // even if a later node throws.
        created_.emplace_back(added);
        node->setValue(added);
      }
      if (planned.connectTo) {
        // Both new and rebuilt presets register the node, but only a new preset connects at once.
        preset_.autoConnect.presetRegisterIO().insert(*planned.connectTo, node);
        if (preset_.createDevices) preset_.autoConnect.connectIO(*planned.connectTo);
      }
      // Children are built after their parent is registered, in the same depth-first order as the
      // plan.
      build(planned.children, *node);
    }
  }

 private:
  CanbusPresetJson& preset_;
  std::vector<QPointer<IODevice>>& created_;
};

}  // namespace

QString presetDescriptionAsset(const QString& file) {
  QString relative = file;
  // Every occurrence is replaced, so "data/x.json" becomes "assets/config-oskro-jsons/x.json"; a
  // name without "data/" must already start with "assets/".
  relative.replace(QStringLiteral("data/"), QStringLiteral("assets/config-oskro-jsons/"));
  if (!relative.startsWith(QLatin1String("assets/")) || !isAssetName(relative))
    fail(file, QStringLiteral("the path does not lie inside the assets folder"));
  return relative;
}

CanbusPresetJson::CanbusPresetJson(IODeviceModel& model, CanbusPresetAutoConnect& autoConnect, QString file,
                                   qint64 type, qint64 category, bool createDevices)
    : model(model),
      autoConnect(autoConnect),
      file(std::move(file)),
      type(type),
      category(category),
      createDevices(createDevices) {}

QCoro::Task<> CanbusPresetJson::init() {
  // The path is checked before anything is read, so a bad path throws without touching a file.
  const QString asset = presetDescriptionAsset(file);
  std::shared_ptr<const Json> json;
  try {
    // Only parse errors are converted here; any other exception from readJsonAsset propagates
    // unchanged.
    json = readJsonAsset(asset);
  } catch (const Json::parse_error& e) {
    fail(file, QStringLiteral("not JSON: %1").arg(QString::fromUtf8(e.what())));
  }
  // A null result means the file could not be read.
  if (!json) fail(file, QStringLiteral("the file %1 cannot be read").arg(assetPath(asset)));
  // The shared-pointer overload is used, so a description read through readJsonAsset goes through
  // the plan cache.
  initFromJson(std::move(json));
  co_return;
}

void CanbusPresetJson::initFromText(const QByteArray& text) {
  Json json;
  try {
    json = Json::parse(text.constData(), text.constData() + text.size());
  } catch (const Json::parse_error& e) {
    fail(file, QStringLiteral("not JSON: %1").arg(QString::fromUtf8(e.what())));
  }
  // A plain Json binds to the const reference overload, so text parsed here is never cached and
  // each call reads a fresh plan.
  initFromJson(json);
}

// This overload bypasses the cache: every call rereads the description.
void CanbusPresetJson::initFromJson(const nlohmann::ordered_json& json) { build(readPlan(json, file)); }

void CanbusPresetJson::initFromJson(std::shared_ptr<const nlohmann::ordered_json> json) {
  if (!json) throw std::logic_error("No CAN preset description to read");
  // The cache key is the address of the parsed object, so only the same shared object reuses a
  // plan; a separately parsed copy of the same text is a new key.
  const Json* key = json.get();
  build(*planCache().planFor(key, json, [&] { return readPlan(*json, file); }));
}

void CanbusPresetJson::build(const PresetPlan& plan) {
  // The plan was checked when it was read: building creates the preset's devices
  // only once nothing can reject the description any more.
  root = makeRootParameter(ParameterKind::nothing, plan.name);
  canbusId = root->addChildParameter(ParameterKind::canbusNetwork, QStringLiteral("CanbusId"),
                                     {.tag = -1, .intMinValue = 1, .intMaxValue = 4});
  std::vector<QPointer<IODevice>> created;
  try {
    TreeBuilder(*this, created).build(plan.fields, *root);
  } catch (...) {
    for (const auto& device : created)
      if (device) model.removeDevice(device.data());
    throw;
  }
  // Assigned only after the whole tree was built.
  presetName = plan.name;
  descriptor = plan.descriptor;
}

qint64 CanbusPresetJson::getPin() const {
  // Before a tree exists, or when "CanbusId" holds nothing, the result is 0.
  if (!canbusId) return 0;
  const IODevice* network = canbusId->deviceValue();
  // A held device without a CAN network id also gives 0.
  return network ? network->canbusNetworkId().value_or(0) : 0;
}

void CanbusPresetJson::setPin(qint64 pin) {
  // Before init there is no "CanbusId" node, and the call does nothing.
  if (canbusId) canbusId->setValue(model.canbusNetworkById(pin));
}

QByteArray CanbusPresetJson::serializeConfig() const {
  // Without a built tree and layout, the stored config is empty.
  if (!root || !descriptor) return {};
  try {
    return encodeParametersToProto(*root, descriptor);
  } catch (const DynMessageError& e) {
    // Layout errors become DeviceConfigError prefixed with the preset's item name.
    throw DeviceConfigError(
        QStringLiteral("%1: %2").arg(itemName(), QString::fromUtf8(e.what())).toStdString());
  }
}

void CanbusPresetJson::deserializeConfig(const QByteArray& bytes) {
  if (!root || !descriptor) return;
  try {
    decodeParametersFromProto(*root, descriptor, bytes);
  } catch (const DynMessageError& e) {
    throw DeviceConfigError(
        QStringLiteral("%1: %2").arg(itemName(), QString::fromUtf8(e.what())).toStdString());
  }
  // Runs only after decoding succeeded; a rejected message adds no devices.
  addMissingIO(*root);
}

QByteArray CanbusPresetJson::encodeParametersToProto(
    DeviceParameter& parameter, const std::shared_ptr<const DynMessageDescriptor>& layout) const {
  DynMessage message(layout);
  parameter.forEachNode([&](DeviceParameter& node) {
    // Nodes that are untagged (including "CanbusId"), absent from the layout, or without a value
    // are not written; two nodes with the same tag leave the later-visited value.
    if (node.tag() <= 0 || !layout->byNumber(node.tag()) || !node.hasValue()) return;
    const ParameterValue& value = node.value();
    if (node.parameterType() == ParameterKind::inputDevice || node.parameterType() == ParameterKind::outputDevice) {
      IODevice* device = node.deviceValue();
      if (!device) return;
      // Only the preset's own devices have a CAN object id the unit can use.
      const auto objectId = device->presetObjectId();
      // A device without a preset object id, such as one that is not a preset input or output,
      // cannot be stored and stops the whole encoding.
      if (!objectId)
        throw DeviceConfigError(QStringLiteral("%1: \"%2\" holds %3, which is not a preset input or output")
                                    .arg(itemName(), node.name(), device->itemName())
                                    .toStdString());
      message.values[node.tag()] = *objectId;
    } else if (const auto* real = std::get_if<double>(&value); real && node.parameterType() == ParameterKind::real) {
      // A real node's value goes through its scaling into an integer field.
      message.values[node.tag()] = conversion::scaleToInt(*real, node.doubleScaling());
    } else if (node.parameterType() == ParameterKind::text) {
      // A text is stored as its decimal number, or 0 when it has none; for example, option "3"
      // stores 3 and "Off" stores 0.
      if (const auto* text = std::get_if<QString>(&value))
        message.values[node.tag()] = decimalOf(*text).value_or(0);
      else if (const auto* real = std::get_if<double>(&value))
        message.values[node.tag()] = conversion::truncateToInt(*real);
      else if (const auto* whole = std::get_if<qint64>(&value))
        message.values[node.tag()] = *whole;
    } else if (const auto* whole = std::get_if<qint64>(&value)) {
      // Other kinds are stored as the alternative their value holds.
      message.values[node.tag()] = *whole;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      message.values[node.tag()] = *flag;
    } else if (const auto* r = std::get_if<double>(&value)) {
      message.values[node.tag()] = *r;
    } else if (const auto* text = std::get_if<QString>(&value)) {
      message.values[node.tag()] = *text;
    }
  });
  return message.writeToBuffer();
}

void CanbusPresetJson::decodeParametersFromProto(DeviceParameter& parameter,
                                                 const std::shared_ptr<const DynMessageDescriptor>& layout,
                                                 const QByteArray& bytes) {
  DynMessage message(layout);
  message.mergeFromBuffer(bytes);
  // Cleared on every decode, so decodeProblems describes only the latest one.
  decodeProblems_.clear();
  parameter.forEachNode([&](DeviceParameter& node) {
    // Untagged nodes, including "CanbusId", keep whatever they hold.
    if (node.tag() <= 0) return;
    const auto stored = message.values.find(node.tag());
    if (!layout->byNumber(node.tag()) || stored == message.values.end() ||
        std::holds_alternative<std::monostate>(stored->second)) {
      // A field absent from the layout, absent from the bytes, or stored empty keeps its current
      // value.
      node.setValue(ParameterValue(node.value()));
      return;
    }
    const DynValue& value = stored->second;
    switch (node.parameterType()) {
      case ParameterKind::inputDevice: {
        const qint64 n = storedWholeNumber(value).value_or(0);
        // A stored id of 0 or less, or one that is not a number, leaves the field as it is;
        // addMissingIO fills it later if it stays empty.
        if (n > 0) node.setValue(static_cast<IODevice*>(model.presetInputByObjectId(n)));
        return;
      }
      case ParameterKind::outputDevice: {
        const qint64 n = storedWholeNumber(value).value_or(0);
        if (n > 0) node.setValue(static_cast<IODevice*>(model.presetOutputByObjectId(n)));
        return;
      }
      case ParameterKind::real: {
        const auto real = storedReal(value);
        // A stored value that is neither integer nor real gives 0.0.
        node.setValue(real ? *real / node.doubleScaling() : 0.0);
        return;
      }
      case ParameterKind::text: {
        // The text was stored as its number: the first option of that number is
        // restored. Without one the description's value stays, and the loss is told.
        const auto n = storedWholeNumber(value);
        for (const QString& option : node.parameterValues()) {
          // For example, with options "0", "1" and "Auto", a stored 1 restores "1", while a stored
          // 7 matches nothing and is recorded as a problem.
          if (n && decimalOf(option) == n) {
            node.setValue(option);
            return;
          }
        }
        const QString shown = n ? QString::number(*n) : QStringLiteral("a value that is not a number");
        decodeProblems_ << QStringLiteral("%1: \"%2\" has no option for the stored %3; it keeps %4")
                               .arg(presetName, node.name(), shown, valueToString(node.value()));
        qWarning().noquote() << decodeProblems_.last();
        // The unmatched field keeps its current value rather than taking an option it never had.
        node.setValue(ParameterValue(node.value()));
        return;
      }
      default:
        // Integer, flag and other kinds go through storedValueFor.
        node.setValue(storedValueFor(node.parameterType(), value));
        return;
    }
  });
}

void CanbusPresetJson::addMissingIO(DeviceParameter& tree) {
  // Names come from the tree's own name; for example, a root "Pump" and a field "Flow" give "Pump
  // Flow".
  const QString prefix = tree.name() + QLatin1Char(' ');
  tree.forEachNode([&](DeviceParameter& node) {
    // qobject_cast also rejects a device of the wrong direction, so an input field holding an
    // output device gets a new preset input too.
    if (node.parameterType() == ParameterKind::inputDevice && !qobject_cast<IDevice*>(node.deviceValue())) {
      auto input = std::make_unique<PresetInput>();
      input->setItemName(prefix + node.name());
      node.setValue(static_cast<IODevice*>(model.addDevice(std::move(input))));
    } else if (node.parameterType() == ParameterKind::outputDevice && !qobject_cast<ODevice*>(node.deviceValue())) {
      auto output = std::make_unique<PresetOutput>();
      output->setItemName(prefix + node.name());
      node.setValue(static_cast<IODevice*>(model.addDevice(std::move(output))));
    }
  });
}

}  // namespace oskro
