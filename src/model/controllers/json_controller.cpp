/*
 * Builds a controller from its JSON description and moves its values to and from a DynMessage.
 * Loading checks the asset path, reads the description and turns it into a ControllerPlan: field
 * tree, map tree, axis templates and message descriptor. Plans are cached per shared description
 * and per new or re-created controller. The parameter and map trees are then built from the plan,
 * and named fields are registered with the preset auto-connect. Encoding walks both trees
 * pre-order, writing each tagged value into a message. Decoding merges stored bytes and assigns
 * values back, resolving device ids through the device model. A description may be loaded only
 * once per controller.
 */
#include "model/controllers/json_controller.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/storage/json_asset.h"
#include "core/utils/shared_plan_cache.h"
#include "model/controllers/controller_error.h"
#include "model/controllers/description_json.h"
#include "model/canbus_preset_auto_connect.h"
#include "model/conversions.h"
#include "model/io_device.h"
#include "model/io_device_model.h"
#include "model/kinds/splitter_output.h"

namespace oskro {

namespace d = description;
using Json = nlohmann::ordered_json;

namespace {

// The largest field number the wire format can carry.
constexpr qint64 kMaxFieldNumber = (1 << 29) - 1;

// Missing, null and negative tags all become -1, meaning untagged, and a real such as 3.9 is
// truncated to 3. Tags above 536870911 throw. A tag of 0 passes through and is then skipped by the
// callers' tag <= 0 checks.
int protoTagOf(const Json& entry) {
  const qint64 tag = d::truncated(entry, "protoTag").value_or(-1);
  if (tag > kMaxFieldNumber) throw ControllerError(QStringLiteral("\"protoTag\" %1 is out of range").arg(tag));
  return tag < 0 ? -1 : static_cast<int>(tag);
}

// A description value taken over as it is.
ParameterValue valueOf(const Json& value) {
  // Integer literals become qint64, reals double, booleans bool and null the empty value. Texts,
  // arrays and objects become their text through textOf, so an array default is kept as its JSON
  // text.
  switch (value.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return d::truncate(value, QStringLiteral("default"));
    case Json::value_t::number_float: return d::finite(value, QStringLiteral("default"));
    default: return d::textOf(value);
  }
}

// Each entry's position is its default value. An object entry may override it with "v" and gives
// its label in "l"; any other entry is its own label. Example: ["off", {"v":5,"l":"on"}, "auto"]
// gives 0 off, 5 on, 2 auto, because the index counts entries, not values.
ParameterChoices readChoices(const Json& values) {
  ParameterChoices choices;
  qint64 index = 0;
  for (const Json& entry : values) {
    if (entry.is_object()) {
      const qint64 value = d::truncated(entry, "v").value_or(index);
      const Json* label = d::find(entry, "l");
      // An object entry without "l" gets an empty label.
      choices.set(value, label ? d::textOf(*label) : QString());
    } else {
      choices.set(index, d::textOf(entry));
    }
    ++index;
  }
  return choices;
}

// An integer literal is the value directly. A text is matched against the labels and gives the
// first matching value. A real, a flag, an unmatched text or an absent default give 0. Example:
// with the choices above, "on" gives 5.
qint64 enumDefault(const Json& value, const ParameterChoices& choices) {
  if (value.is_number_integer()) return d::truncate(value, QStringLiteral("default"));
  if (value.is_string() && !choices.isEmpty()) {
    const QString text = QString::fromStdString(value.get<std::string>());
    for (const auto& [v, label] : choices.entries())
      if (label == text) return v;
  }
  return 0;
}

// Visits the node, then each child subtree in order; encoding and decoding both walk the parameter
// tree in this pre-order.
template <class Fn>
void forEachParameter(ControllerParameters& node, Fn&& fn) {
  fn(node);
  for (const auto& child : node.children()) forEachParameter(*child, fn);
}

// The text names the parameter, so the user sees which value blocked the write.
[[noreturn]] void unstorable(const ControllerParameters& node, const QString& why) {
  throw ControllerError(QStringLiteral("The parameter %1 cannot be stored: %2").arg(node.name(), why));
}

// The number a parameter's value is stored as; none when nothing is to be written.
std::optional<DynValue> storedValue(const ControllerParameters& node, const IODeviceModel& model) {
  const ParameterValue& value = node.value();
  // A device reference is stored as the referenced device's id. The device must match the node's
  // kind, so an input node holding an output device fails instead of writing a wrong id.
  if (const auto* ref = std::get_if<DeviceRef>(&value)) {
    IODevice* device = ref->data();
    if (!device) return std::nullopt;  // the device no longer exists: no value
    bool ofKind = false;
    // Only the three device kinds accept a device; any other parameter type leaves ofKind false
    // and fails below.
    switch (node.parameterType()) {
      case ParameterKind::inputDevice: ofKind = qobject_cast<IDevice*>(device) != nullptr; break;
      case ParameterKind::outputDevice: ofKind = qobject_cast<ODevice*>(device) != nullptr; break;
      case ParameterKind::splitterOutput: ofKind = dynamic_cast<SplitterOutput*>(device) != nullptr; break;
      default: break;
    }
    if (!ofKind) unstorable(node, QStringLiteral("it holds the device %1 of another kind").arg(device->itemName()));
    // A device that the model no longer holds would be written as the id that another
    // device gets after renumbering: it counts as no value.
    const auto id = conversion::referenceId(model, device);
    if (!id) return std::nullopt;
    return DynValue{*id};
  }
  // A node without a value writes nothing, so its field stays absent from the message.
  if (!hasValue(value)) return std::nullopt;
  // A real node, whether it holds a whole number or a double, is stored as an integer from
  // scaleToInt with the node's doubleScaling; decoding divides by the same scaling. A conversion
  // failure is rethrown naming the parameter.
  if (node.parameterType() == ParameterKind::real) {
    const auto* whole = std::get_if<qint64>(&value);
    const auto* real = std::get_if<double>(&value);
    if (whole || real) {
      try {
        return DynValue{conversion::scaleToInt(whole ? static_cast<double>(*whole) : *real, node.doubleScaling())};
      } catch (const DeviceConfigError& e) {
        unstorable(node, QString::fromUtf8(e.what()));
      }
    }
  }
  // A flag node holding a bool is stored as the integer 1 or 0.
  if (node.parameterType() == ParameterKind::flag) {
    if (const auto* flag = std::get_if<bool>(&value)) return DynValue{qint64{*flag ? 1 : 0}};
  }
  // Any other value keeps its own type; a value with no DynValue form falls through to the error.
  if (const auto* v = std::get_if<qint64>(&value)) return DynValue{*v};
  if (const auto* v = std::get_if<double>(&value)) return DynValue{*v};
  if (const auto* v = std::get_if<bool>(&value)) return DynValue{*v};
  if (const auto* v = std::get_if<QString>(&value)) return DynValue{*v};
  if (const auto* v = std::get_if<QByteArray>(&value)) return DynValue{*v};
  unstorable(node, QStringLiteral("its value %1 has no stored form").arg(valueToString(value)));
}

// A stored value as a parameter holds it. A real that is not a finite number is
// unreadable: it is never stored.
ParameterValue parameterValueOf(const DynValue& value, const ControllerParameters& node) {
  // The inverse for plain values; a non-finite double is rejected instead of being stored in the
  // node.
  if (const auto* v = std::get_if<qint64>(&value)) return *v;
  if (const auto* v = std::get_if<double>(&value)) {
    if (!std::isfinite(*v))
      throw ControllerError(QStringLiteral("The stored value of %1 is not a readable number").arg(node.name()));
    return *v;
  }
  if (const auto* v = std::get_if<bool>(&value)) return *v;
  if (const auto* v = std::get_if<QString>(&value)) return *v;
  if (const auto* v = std::get_if<QByteArray>(&value)) return *v;
  // A list of integers becomes bytes that keep only the low 8 bits of each element: 256 gives 0,
  // and -1 gives 0xFF.
  if (const auto* list = std::get_if<QList<qint64>>(&value)) {
    QByteArray bytes;
    for (const qint64 n : *list) bytes.append(static_cast<char>(n & 0xFF));
    return bytes;
  }
  // Any other stored form gives the empty value.
  return {};
}

// Accepts only a relative path made of plain segments: no leading slash, backslash, colon, control
// character, empty segment, "." or "..". Example: "assets/config-oskro-jsons/a.json" passes, while
// "assets/../x.json" fails.
bool segmentsStayInside(const QString& relative) {
  if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\')) ||
      relative.contains(QLatin1Char(':')))
    return false;
  for (const QChar c : relative)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  const QStringList segments = relative.split(QLatin1Char('/'));
  for (const QString& segment : segments)
    if (segment.isEmpty() || segment == QStringLiteral(".") || segment == QStringLiteral("..")) return false;
  // At least two segments are needed and the first must be "assets", so "assets" alone fails.
  return segments.size() >= 2 && segments.first() == QStringLiteral("assets");
}

}  // namespace

// Leaves are nodes without children, collected in pre-order; the result is empty when there is no
// parameter tree.
std::vector<ControllerParameters*> ControllerBase::getLeafParametersFromRoots() const {
  std::vector<ControllerParameters*> leaves;
  if (ControllerParameters* root = parameters())
    forEachParameter(*root, [&](ControllerParameters& node) {
      if (node.children().empty()) leaves.push_back(&node);
    });
  return leaves;
}

JsonController::JsonController(IODeviceModel& ioDeviceModel, CanbusPresetAutoConnect& autoConnect, int type,
                               bool createdNew)
    : model_(ioDeviceModel), autoConnect_(autoConnect), type_(type), createdNew_(createdNew) {}

JsonController::~JsonController() = default;

const DynMessageDescriptor& JsonController::descriptor() const {
  // Before any description is loaded, a static empty descriptor is returned, so callers always get
  // a valid reference.
  static const DynMessageDescriptor empty;
  return descriptor_ ? *descriptor_ : empty;
}

std::shared_ptr<const DynMessageDescriptor> JsonController::shareDescriptor(
    const DynMessageDescriptor& descriptor) const {
  // The controller's own layout is shared as it is; any other is copied for the message.
  if (&descriptor == descriptor_.get()) return descriptor_;
  return std::make_shared<const DynMessageDescriptor>(descriptor);
}

QString JsonController::descriptionAssetPath(const QString& stored) {
  QString relative = stored;
  // QString::replace changes every "data/" occurrence, not only a leading one; for example
  // "data/ecu.json" becomes "assets/config-oskro-jsons/ecu.json".
  relative.replace(QStringLiteral("data/"), QStringLiteral("assets/config-oskro-jsons/"));
  // A stored path that does not start with data/, such as "x.json", has no "assets" segment first
  // and fails here.
  if (!segmentsStayInside(relative))
    throw ControllerError(QStringLiteral("The controller description \"%1\" lies outside the assets folder").arg(stored));
  return relative;
}

namespace {

[[noreturn]] void notJson(const nlohmann::ordered_json::exception& e) {
  throw ControllerError(QStringLiteral("The controller description is not JSON: %1").arg(QString::fromUtf8(e.what())));
}

}  // namespace

// What a description says, read into the parts a controller is built from: building
// a controller from it reads no JSON. It holds no device of any model: the splitter
// outputs of a new controller and the connections of its inputs are made when the
// controller is built.
struct ControllerPlan {
  // One parameter of the plan. Its options already hold the default value, except for a new
  // controller's splitter output, which is made only when a controller is built.
  struct Field {
    QString name;
    ControllerParameterOptions options;
    bool newSplitter = false;  // an "outputList" of a new controller: a new splitter output
    // When set, the built node is registered with the preset auto-connect under this name.
    std::optional<QString> protoName;
    std::vector<Field> children;
  };
  // A map with its table metadata, or a category when meta is none; children nest either kind.
  struct Map {
    QString name;
    std::optional<MapMetaData> meta;  // a map with its table; none for a category
    std::vector<Map> children;
  };

  MapAxisTemplates axisTemplates;
  std::vector<Map> maps;
  std::vector<Field> fields;
  // Shared by every controller built from this plan.
  std::shared_ptr<const DynMessageDescriptor> descriptor;
};

namespace {

// Plans of shared descriptions, one for new controllers and one for re-created ones.
SharedPlanCache<Json, ControllerPlan, std::pair<const Json*, bool>>& planCache() {
  // One cache per process. Its key pairs the description's address with createdNew, because new
  // and re-created controllers read outputList fields differently.
  static SharedPlanCache<Json, ControllerPlan, std::pair<const Json*, bool>> cache;
  return cache;
}

// Entries that are not objects are skipped. Each known "type" sets the parameter kind; an unknown
// or missing type gives a text parameter.
void readFields(std::vector<ControllerPlan::Field>& into, const Json& entries, bool createdNew) {
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    const Json* nameJson = d::find(entry, "name");
    const Json* typeJson = d::find(entry, "type");
    static const Json kNull;
    // A missing default reads as JSON null, so valueOf gives the empty value.
    const Json& defaultJson = d::find(entry, "default") ? *d::find(entry, "default") : kNull;
    const QString type = typeJson ? d::textOf(*typeJson) : QString();

    ControllerPlan::Field field;
    ControllerParameterOptions& options = field.options;
    // protoTagOf fails for a tag above the limit; "protoType" is then read only to check that it
    // is a text when present, and buildUnifiedDescriptor is what uses it.
    options.tag = protoTagOf(entry);
    (void)d::text(entry, "protoType");
    if (const Json* prefix = d::find(entry, "prefix")) options.parameterPrefix = d::textOf(*prefix);
    if (const Json* suffix = d::find(entry, "sufix")) options.parameterSuffix = d::textOf(*suffix);

    if (type == QStringLiteral("int")) {
      options.parameterType = ParameterKind::integer;
      // "min" and "max" accept reals, truncated toward zero. "base" is only checked to be a
      // number, so intBase keeps 10.
      options.intMinValue = d::truncated(entry, "min").value_or(kParameterIntMin);
      options.intMaxValue = d::truncated(entry, "max").value_or(kParameterIntMax);
      (void)d::number(entry, "base");
      // A numeric default is truncated, so 3.7 gives 3; any other default goes through valueOf as
      // it is.
      options.value = defaultJson.is_number() ? ParameterValue{d::truncate(defaultJson, QStringLiteral("default"))}
                                              : valueOf(defaultJson);
    } else if (type == QStringLiteral("double")) {
      options.parameterType = ParameterKind::real;
      options.doubleMinValue = d::number(entry, "min").value_or(kParameterDoubleMin);
      options.doubleMaxValue = d::number(entry, "max").value_or(kParameterDoubleMax);
      // "decimals" is only checked to be a number and is not kept.
      options.doubleScaling = d::number(entry, "scaling").value_or(1.0);
      (void)d::number(entry, "decimals");
      options.value = defaultJson.is_number() ? ParameterValue{d::finite(defaultJson, QStringLiteral("default"))}
                                              : valueOf(defaultJson);
    } else if (type == QStringLiteral("enum")) {
      // An enum is an integer parameter with its choices; a "values" key that is not an array
      // leaves the choices empty.
      options.parameterType = ParameterKind::integer;
      if (const Json* values = d::find(entry, "values"); values && values->is_array())
        options.parameterValues = readChoices(*values);
      options.value = enumDefault(defaultJson, options.parameterValues);
    } else if (type == QStringLiteral("bool")) {
      options.parameterType = ParameterKind::flag;
      // A default that is not true or false gives false.
      options.value = defaultJson.is_boolean() ? defaultJson.get<bool>() : false;
    } else if (type == QStringLiteral("input")) {
      options.parameterType = ParameterKind::inputDevice;
      options.value = valueOf(defaultJson);
    } else if (type == QStringLiteral("output")) {
      options.parameterType = ParameterKind::outputDevice;
      options.value = valueOf(defaultJson);
    } else if (type == QStringLiteral("outputList")) {
      options.parameterType = ParameterKind::splitterOutput;
      // A new controller ignores the default and gets its splitter output at build time; a
      // re-created one keeps the default until the stored bytes are decoded.
      if (createdNew)
        field.newSplitter = true;
      else
        options.value = valueOf(defaultJson);
    } else {
      options.parameterType = ParameterKind::text;
      options.value = valueOf(defaultJson);
    }
    // A field without "name" gets the empty name.
    field.name = nameJson ? d::textOf(*nameJson) : QString();

    // A protoName that is not a text is ignored here, as it is in buildUnifiedDescriptor.
    if (const Json* protoName = d::find(entry, "protoName"); protoName && protoName->is_string())
      field.protoName = QString::fromStdString(protoName->get<std::string>());

    if (const Json* children = d::find(entry, "fields")) {
      // Unlike the typed readers, a null "fields" is not treated as absent here and fails as well.
      if (!children->is_array())
        throw ControllerError(QStringLiteral("\"fields\" of %1 must be an array").arg(field.name));
      readFields(field.children, *children, createdNew);
    }
    into.push_back(std::move(field));
  }
}

// Only entries typed "map" or "category" are kept; any other entry is dropped together with its
// nested maps. Children of both kinds come from "maps", and a value that is not an array is
// ignored.
void readMaps(std::vector<ControllerPlan::Map>& into, const Json& entries, const MapAxisTemplates& templates) {
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    // d::text throws when "type" is present but not a text; a missing type gives none, which
    // matches neither case and skips the entry.
    const std::optional<QString> type = d::text(entry, "type");
    ControllerPlan::Map map;
    if (type == QStringLiteral("map")) {
      map.meta = MapMetaData::fromJson(entry, templates);
      map.name = map.meta->name;
    } else if (type == QStringLiteral("category")) {
      // A category without a name is called "CATEGORY"; names are upper-cased.
      map.name = d::text(entry, "name").value_or(QStringLiteral("CATEGORY")).toUpper();
    } else {
      continue;
    }
    if (const Json* children = d::find(entry, "maps"); children && children->is_array())
      readMaps(map.children, *children, templates);
    into.push_back(std::move(map));
  }
}

ControllerPlan readPlan(const Json& description, bool createdNew) {
  ControllerPlan plan;
  // Templates are read first because MapMetaData::fromJson takes them for each map. Values that
  // are not objects or arrays are skipped here.
  if (const Json* templates = d::find(description, "mapAxisTemplates"); templates && templates->is_object())
    for (const auto& [key, entry] : templates->items())
      plan.axisTemplates[QString::fromStdString(key)] = MapAxisTemplate::fromJson(entry);
  if (const Json* maps = d::find(description, "maps"); maps && maps->is_array())
    readMaps(plan.maps, *maps, plan.axisTemplates);
  if (const Json* fields = d::find(description, "fields"); fields && fields->is_array())
    readFields(plan.fields, *fields, createdNew);
  // The descriptor is built from the same description and throws for a top-level "fields" or
  // "maps" that is not an array.
  plan.descriptor = std::make_shared<const DynMessageDescriptor>(JsonController::buildUnifiedDescriptor(description));
  return plan;
}

// Options are copied per node, so the shared plan stays unchanged.
void buildFields(JsonController& controller, ControllerParameters* parent,
                 const std::vector<ControllerPlan::Field>& fields) {
  for (const ControllerPlan::Field& field : fields) {
    ControllerParameterOptions options = field.options;
    // A new splitter output is requested here for each controller, not kept in the cached plan.
    if (field.newSplitter) options.value = ParameterValue{DeviceRef(controller.ioDeviceModel().splitterOutput(-1))};
    ControllerParameters* node = parent->addChild(field.name, std::move(options));
    if (field.protoName) {
      // connectIO is asked only for new controllers; re-created ones take their devices from the
      // stored bytes when decoded.
      controller.autoConnect().controllerRegisterIO().insert(*field.protoName, node);
      if (controller.createdNew()) controller.autoConnect().connectIO(*field.protoName);
    }
    // Children are built after their parent has been registered, giving the same pre-order that
    // encoding walks.
    buildFields(controller, node, field.children);
  }
}

void buildMaps(JsonController& controller, MapItemData* parent, const std::vector<ControllerPlan::Map>& maps) {
  for (const ControllerPlan::Map& map : maps) {
    MapItemData* node = nullptr;
    if (map.meta) {
      auto table = std::make_unique<MapDataTableModel>();
      table->setMapMetaData(*map.meta);
      // A map node gets a table carrying its metadata, name, text id and tag.
      node = parent->appendChild(std::make_unique<MapItemData>(&controller, map.meta->name, map.meta->mapId,
                                                               std::move(table), map.meta->protoTag));
    } else {
      // A category gets no table and no tag, so encoding and decoding skip it through their
      // mapModel checks.
      node = parent->appendChild(std::make_unique<MapItemData>(&controller, map.name, QString()));
    }
    buildMaps(controller, node, map.children);
  }
}

}  // namespace

QCoro::Task<> JsonController::loadDefinition(QString path) {
  // A path outside the assets folder fails before anything is read.
  const QString relative = descriptionAssetPath(path);
  std::shared_ptr<const Json> description;
  try {
    description = readJsonAsset(relative);
  } catch (const Json::exception& e) {
    // notJson never returns: a syntax error becomes a ControllerError.
    notJson(e);
  }
  // An asset that yields no description fails naming the rewritten path.
  if (!description)
    throw ControllerError(QStringLiteral("Cannot read the controller description \"%1\"").arg(relative));
  loadDescription(std::move(description));
  co_return;
}

void JsonController::loadDefinitionText(const QByteArray& text) {
  // Checked before parsing, so a second load fails without parsing the text.
  if (parameters_ || mapItemsDescription_ || descriptor_)
    throw std::logic_error("A controller's description is loaded only once");
  Json description;
  try {
    description = Json::parse(text.constData(), text.constData() + text.size());
  } catch (const Json::exception& e) {
    notJson(e);
  }
  // The parsed text is a local object, so the reference overload builds a plan that is not cached.
  loadDescription(description);
}

void JsonController::loadDescription(const Json& description) {
  // beginLoad runs first, so a description that is not an object fails before any plan is read,
  // and build finds both roots in place.
  beginLoad(description);
  build(readPlan(description, createdNew_));
}

void JsonController::loadDescription(std::shared_ptr<const Json> description) {
  if (!description) throw std::logic_error("No controller description to load");
  beginLoad(*description);
  // The plan is read only when the cache has none for this key; otherwise the cached plan is
  // reused without reading any JSON.
  const std::shared_ptr<const ControllerPlan> plan = planCache().planFor(
      {description.get(), createdNew_}, description, [&] { return readPlan(*description, createdNew_); });
  build(*plan);
}

void JsonController::beginLoad(const Json& description) {
  // Any of the three being set means a description was already loaded; a second load is a program
  // error (logic_error), not a ControllerError.
  if (parameters_ || mapItemsDescription_ || descriptor_)
    throw std::logic_error("A controller's description is loaded only once");
  if (!description.is_object()) throw ControllerError(QStringLiteral("The controller description is not an object"));

  const Json* nameJson = d::find(description, "name");
  // A name that is missing or not a text becomes "INVALID"; both tree roots take this name.
  name_ = nameJson && nameJson->is_string() ? QString::fromStdString(nameJson->get<std::string>())
                                            : QStringLiteral("INVALID");

  mapItemsDescription_ = std::make_unique<MapItemData>(this, name_, QString());
  parameters_ = std::make_unique<ControllerParameters>(this, name_);
}

void JsonController::build(const ControllerPlan& plan) {
  // The templates are copied per controller, while the descriptor is shared with the plan.
  axisTemplates_ = plan.axisTemplates;
  buildMaps(*this, mapItemsDescription_.get(), plan.maps);
  buildFields(*this, parameters_.get(), plan.fields);
  descriptor_ = plan.descriptor;
}

// Builds one flat table from tag to field. It walks "fields" with their nested "fields", and
// "maps" with their nested "maps"; maps nested inside fields are not visited. A later entry with
// the same tag replaces an earlier one. The name is the protoName, else "field" plus the tag, e.g.
// "field7".
DynMessageDescriptor JsonController::buildUnifiedDescriptor(const Json& description) {
  DynMessageDescriptor result;
  const auto add = [&](const Json& entry) {
    const int tag = protoTagOf(entry);
    const std::optional<QString> protoType = d::text(entry, "protoType");
    // An entry without a protoType or with a tag of 0 or less stays out of the descriptor, so
    // encoding and decoding skip its node.
    if (tag <= 0 || !protoType) return;
    DynFieldType kind;
    try {
      kind = parseDynFieldType(*protoType);
    } catch (const DynMessageError& e) {
      // An unknown protoType becomes a ControllerError with the parser's text.
      throw ControllerError(QString::fromUtf8(e.what()));
    }
    const Json* protoName = d::find(entry, "protoName");
    result.fields[tag] = DynFieldDescriptor{protoName && protoName->is_string()
                                                ? QString::fromStdString(protoName->get<std::string>())
                                                : QStringLiteral("field") + QString::number(tag),
                                            kind};
  };
  const std::function<void(const Json&, const char*)> walk = [&](const Json& entries, const char* key) {
    for (const Json& entry : entries) {
      if (!entry.is_object()) continue;
      add(entry);
      if (const Json* nested = d::find(entry, key); nested && nested->is_array()) walk(*nested, key);
    }
  };
  for (const char* key : {"fields", "maps"}) {
    const Json* top = d::find(description, key);
    // An absent or null top key is skipped; any other value that is not an array throws.
    if (!top || top->is_null()) continue;
    if (!top->is_array()) throw ControllerError(QStringLiteral("\"%1\" must be an array").arg(QLatin1String(key)));
    walk(*top, key);
  }
  return result;
}

QByteArray JsonController::encodeConfigToProto(ControllerParameters* parameters, MapItemData* maps,
                                               const DynMessageDescriptor& descriptor) {
  // Parameters are written first and maps second. Values are keyed by tag, so a map sharing a tag
  // with a parameter overwrites it.
  DynMessage message(shareDescriptor(descriptor));
  if (parameters)
    forEachParameter(*parameters, [&](ControllerParameters& node) {
      // A node is written only when it has a positive tag, a value and a field in the descriptor;
      // storedValue may still give nothing.
      if (node.tag() <= 0 || !node.hasValue() || !descriptor.byNumber(node.tag())) return;
      if (const auto stored = storedValue(node, model_)) message.values[node.tag()] = *stored;
    });
  if (maps)
    maps->forEachNode([&](MapItemData& node) {
      if (node.tag() <= 0 || !node.mapModel() || !descriptor.byNumber(node.tag())) return;
      // A map field holds the table's getMapId.
      message.values[node.tag()] = DynValue{node.mapModel()->getMapId()};
    });
  return message.writeToBuffer();
}

void JsonController::decodeParametersFromProto(ControllerParameters* root, const DynMessageDescriptor& descriptor,
                                               const QByteArray& bytes) {
  DynMessage message(shareDescriptor(descriptor));
  // The bytes are merged before root is checked, so they are parsed even when there is no tree.
  message.mergeFromBuffer(bytes);
  if (!root) return;
  forEachParameter(*root, [&](ControllerParameters& node) {
    if (node.tag() <= 0) return;
    const auto it = message.values.find(node.tag());
    if (!descriptor.byNumber(node.tag()) || it == message.values.end() ||
        std::holds_alternative<std::monostate>(it->second)) {
      // An absent field, or one not in the descriptor, re-sets the node's own value; the node is
      // still published on its change stream.
      node.setValue(node.value());
      return;
    }
    const DynValue& stored = it->second;
    const qint64* number = std::get_if<qint64>(&stored);
    switch (node.parameterType()) {
      case ParameterKind::inputDevice:
        // Only a positive integer resolves a device; 0 or another stored type leaves the node
        // untouched and unpublished.
        if (number && *number > 0) node.setValue(DeviceRef(model_.inputById(*number)));
        return;
      case ParameterKind::outputDevice:
        if (number && *number > 0) node.setValue(DeviceRef(model_.outputById(*number)));
        return;
      case ParameterKind::splitterOutput:
        if (number && *number > 0) {
          // The splitter output is named after the parameter, and applyNewId is called on it
          // before the node refers to it.
          SplitterOutput* splitter = model_.splitterOutput(*number);
          splitter->setItemName(node.name());
          splitter->applyNewId();
          node.setValue(DeviceRef(splitter));
        }
        return;
      case ParameterKind::real: {
        double value = 0.0;
        // A stored integer or double is divided by the scaling, so 125 with scaling 10 gives 12.5;
        // any other form gives 0.0. A scaling of 0 yields an infinite or NaN result, which is
        // rejected below.
        if (number)
          value = static_cast<double>(*number) / node.doubleScaling();
        else if (const auto* real = std::get_if<double>(&stored))
          value = *real / node.doubleScaling();
        if (!std::isfinite(value))
          throw ControllerError(QStringLiteral("The stored value of %1 is not a readable number").arg(node.name()));
        node.setValue(value);
        return;
      }
      case ParameterKind::flag:
        if (const auto* flag = std::get_if<bool>(&stored)) {
          // A stored bool becomes the integer 1 or 0 on a flag node, not a bool.
          node.setValue(qint64{*flag ? 1 : 0});
          return;
        }
        node.setValue(parameterValueOf(stored, node));
        return;
      default: node.setValue(parameterValueOf(stored, node)); return;
    }
  });
}

void JsonController::decodeMapDataFromProto(MapItemData* root, const DynMessageDescriptor& descriptor,
                                            const QByteArray& bytes) {
  DynMessage message(shareDescriptor(descriptor));
  message.mergeFromBuffer(bytes);
  if (!root) return;
  root->forEachNode([&](MapItemData& node) {
    // Only tagged tables that are in the descriptor are touched; categories are skipped.
    if (node.tag() <= 0 || !node.mapModel() || !descriptor.byNumber(node.tag())) return;
    const auto it = message.values.find(node.tag());
    if (it == message.values.end() || std::holds_alternative<std::monostate>(it->second)) return;
    // An integer, else a text spelling a decimal integer (only a text can), else 0.
    qint64 id = 0;
    if (const auto* number = std::get_if<qint64>(&it->second)) {
      id = *number;
    } else if (const auto* text = std::get_if<QString>(&it->second)) {
      bool ok = false;
      // Example: "12" gives 12, and "x" fails to parse and gives 0.
      const qint64 parsed = text->toLongLong(&ok, 10);
      id = ok ? parsed : 0;
    }
    // setMapId notifies the table's listeners; a stored value of any other type sets 0.
    node.mapModel()->setMapId(id);
  });
}

}  // namespace oskro
