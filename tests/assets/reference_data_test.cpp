// Checks the shipped reference data as a whole: the reference database built from
// assets/db, every controller and CAN preset description it names, and the pictures.
// The loaders read these files with their own rules; here each file is held against the
// format those loaders accept and against what the screens look for in it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QImage>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include "oskro_test_paths.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Checks the shipped reference data against the rules that its loaders and screens rely on: the
// SQLite database that the build produces, the controller and CAN preset JSON files that the
// database names, and the device and connector pictures. Database wraps read-only SQLite access
// and returns rows as maps keyed by column name. readDeviceList folds the joined device query into
// DeviceType, Connector and Pin trees. ControllerCheck and PresetCheck each walk one parsed
// description and collect error texts rather than stopping at the first. They also expose what
// later tests cross-match, such as protoNames and connectTo. The ReferenceData fixture opens the
// database once per suite, and each test reads it afresh through deviceTypes, controllers or
// presets.
fs::path assetsDir() { return fs::path(OSKRO_SOURCE_ASSETS_DIR); }
// The database lives under the build directory rather than the source tree because the build
// generates it; SetUp fails each test with a hint when the file is absent.
fs::path databasePath() { return fs::path(OSKRO_BINARY_DIR) / "assets" / "config-oskro-jsons" / "data.db"; }

// "data/..." in the database names a file under assets/config-oskro-jsons/.
fs::path describedFile(const std::string& stored) {
  std::string path = stored;
  const std::string from = "data/";
  const std::string to = "assets/config-oskro-jsons/";
  // Every occurrence is rewritten, and the search resumes after the inserted text, so a
  // replacement is never scanned again. Example: "data/ctl/a.json" becomes
  // "assets/config-oskro-jsons/ctl/a.json".
  for (size_t at = path.find(from); at != std::string::npos; at = path.find(from, at + to.size()))
    path.replace(at, from.size(), to);
  // The rewritten text already begins with "assets/", so it is joined to the parent of the assets
  // directory rather than to the assets directory itself.
  return assetsDir().parent_path() / path;
}

std::string lower(std::string s) {
  // Each byte is cast through unsigned char so that std::tolower stays defined for bytes above
  // 127; under the default C locale only ASCII letters change.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  // Each line ends with a newline, so a failure message lists one error per line; an empty list
  // yields an empty string.
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// ------------------------------------------------------------------------------ SQLite

struct Value {
  // type holds the SQLite storage class of the column; only the member that matches it is filled,
  // and the others keep their defaults.
  int type = SQLITE_NULL;
  long long integer = 0;
  double real = 0;
  std::string text;
  bool isNull() const { return type == SQLITE_NULL; }
  bool isNumber() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
  // Integers are widened to double so that callers can compare positions and sizes whether the
  // column stored 12 or 12.0.
  double number() const { return type == SQLITE_INTEGER ? double(integer) : real; }
};

// One row keyed by the name SQLite reports for each column.
using Row = std::map<std::string, Value>;

// Owns one read-only connection for its lifetime; copying is deleted so the handle is closed
// exactly once.
class Database {
 public:
  // On a failed open, SQLite may still hand back a handle that carries the message, so the text is
  // taken from it before the handle is closed and nulled; isOpen then reports false.
  explicit Database(const fs::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "cannot open";
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  // sqlite3_close accepts a null handle, so a failed open needs no special case here.
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  const std::string& error() const { return error_; }

  // Runs one statement and collects its rows. A prepare error is reported as a non-fatal gtest
  // failure and yields no rows, so callers see an empty result rather than a crash.
  std::vector<Row> query(const std::string& sql, std::optional<long long> parameter = std::nullopt) const {
    std::vector<Row> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "SQL error: " << sqlite3_errmsg(db_) << " in " << sql;
      return rows;
    }
    // Only one positional parameter is supported, bound to the first placeholder; statements
    // without a placeholder are called with no parameter.
    if (parameter) sqlite3_bind_int64(stmt, 1, *parameter);
    // Stepping stops at the first result that is not a row, so both SQLITE_DONE and a step error
    // end the loop.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        Value v;
        v.type = sqlite3_column_type(stmt, i);
        if (v.type == SQLITE_INTEGER) v.integer = sqlite3_column_int64(stmt, i);
        if (v.type == SQLITE_FLOAT) v.real = sqlite3_column_double(stmt, i);
        // The text is copied into the std::string here, before the next step, when SQLite may
        // release its buffer.
        if (v.type == SQLITE_TEXT) v.text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // Rows are keyed by the name SQLite reports, which is the AS alias when one is given; if
        // two columns report the same name, only the last value is kept.
        row[sqlite3_column_name(stmt, i)] = v;
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

// The device list as the application reads it: one joined query, folded by device type
// and device connector in order of first appearance.
struct Pin {
  // pinId is the device_pinout row id, not the number printed on the connector.
  long long pinId = 0;
  // pinNumber is the text printed on the connector, and it is what the duplicate check compares.
  std::string pinNumber;
  // Position and marker size on the connector picture's canvas; size is filled from the sizeX
  // column.
  double posX = 0, posY = 0, size = 0, sizeY = 0;
  std::vector<std::pair<std::string, long long>> ioTypes;  // in the order the reader fills them
  std::optional<std::string> specialFunction;

  // Returns the channel of the first entry with that function; readDeviceList adds each function
  // at most once per pin.
  std::optional<long long> channel(const std::string& function) const {
    for (const auto& [f, ch] : ioTypes)
      if (f == function) return ch;
    return std::nullopt;
  }
  bool has(const std::string& function) const { return channel(function).has_value(); }
  // A pin counts as CAN if it carries either wire of a bus.
  bool isCan() const { return has("canHigh") || has("canLow"); }
};

// One connector fitted to a device type, with its picture file name and its pins in pinout order.
struct Connector {
  // The device_connectors id, used to fold consecutive joined rows that belong to the same
  // connector.
  long long deviceConnectorId = 0;
  std::string image;
  std::vector<Pin> pins;
};

// A device type with its connectors in query order and the serial number pattern used to recognise
// units.
struct DeviceType {
  long long id = 0;
  std::string name;
  std::string pattern;
  std::vector<Connector> connectors;
  // rfind from position 0 can only match at the start, so this is a prefix test: "ZOZ.*" passes,
  // and "XZOZ" does not.
  bool isZoz() const { return pattern.rfind("ZOZ", 0) == 0; }
};

// The LEFT JOINs keep a device type without connectors, and a connector without pins, as rows
// holding nulls, which readDeviceList turns into empty lists. The ORDER BY groups the rows so that
// folding by the last element works.
const char* kDeviceListQuery =
    "SELECT deviceType.id AS deviceId, deviceType.name AS deviceName,"
    " deviceType.serialNumberPattern AS pattern, device_connectors.id AS deviceConnectorId,"
    " connectors.id AS connectorId, connectors.connectorImage, device_pinout.id AS pinId,"
    " device_pinout.pin AS pinIndex, connectors_pins.pinNumber, connectors_pins.posX,"
    " connectors_pins.posY, connectors_pins.sizeX, connectors_pins.sizeY,"
    " device_pinout.analogInput, device_pinout.frequencyInput, device_pinout.digitalInput,"
    " device_pinout.analogOutput, device_pinout.digitalOutput, device_pinout.powerOutput,"
    " device_pinout.canbusL, device_pinout.canbusH, device_pinout.specialFunction"
    " FROM deviceType"
    " LEFT JOIN device_connectors ON device_connectors.device = deviceType.id"
    " LEFT JOIN connectors ON connectors.id = device_connectors.connector"
    " LEFT JOIN device_pinout ON device_pinout.connector = device_connectors.id"
    " LEFT JOIN connectors_pins ON connectors_pins.id = device_pinout.pin"
    " ORDER BY deviceType.id, device_connectors.id, device_pinout.pin";

// A new DeviceType starts when deviceId differs from the previous row, a new Connector starts when
// deviceConnectorId differs, and every row with a pin adds one Pin. Type problems are collected in
// errors while the row is still used with default values; only a non-integer device id skips the
// row.
std::vector<DeviceType> readDeviceList(const Database& db, std::vector<std::string>& errors) {
  std::vector<DeviceType> types;
  for (const Row& row : db.query(kDeviceListQuery)) {
    const Value& id = row.at("deviceId");
    if (id.type != SQLITE_INTEGER) {
      errors.push_back("device type id is not an integer");
      continue;
    }
    // Because rows arrive sorted by device id, comparing with the last type is enough; an id that
    // reappeared after another would create a second entry.
    if (types.empty() || types.back().id != id.integer) {
      DeviceType t;
      t.id = id.integer;
      t.name = row.at("deviceName").text;
      t.pattern = row.at("pattern").text;
      types.push_back(t);
    }
    DeviceType& type = types.back();
    const Value& dc = row.at("deviceConnectorId");
    // A null connector id is the LEFT JOIN row of a type without connectors, so the type stays
    // with an empty connector list.
    if (dc.isNull()) continue;
    if (type.connectors.empty() || type.connectors.back().deviceConnectorId != dc.integer) {
      if (row.at("connectorId").type != SQLITE_INTEGER) errors.push_back("connector id is not an integer");
      if (row.at("connectorImage").type != SQLITE_TEXT) errors.push_back("connector picture is not a text");
      type.connectors.push_back({dc.integer, row.at("connectorImage").text, {}});
    }
    Connector& connector = type.connectors.back();
    const Value& pinId = row.at("pinId");
    // A null pin id is the row of a connector without pinout rows.
    if (pinId.isNull()) continue;
    // where uses pinId.integer, which stays 0 when the id is not an integer.
    const std::string where = type.name + " pin id " + std::to_string(pinId.integer);
    if (pinId.type != SQLITE_INTEGER) errors.push_back(where + ": pin id is not an integer");
    if (row.at("pinIndex").type != SQLITE_INTEGER) errors.push_back(where + ": pin reference is not an integer");
    for (const char* key : {"posX", "posY", "sizeX", "sizeY"})
      if (!row.at(key).isNumber()) errors.push_back(where + ": " + key + " is not a number");
    if (row.at("pinNumber").type != SQLITE_TEXT) errors.push_back(where + ": pin number is not a text");
    Pin pin;
    pin.pinId = pinId.integer;
    pin.pinNumber = row.at("pinNumber").text;
    pin.posX = row.at("posX").number();
    pin.posY = row.at("posY").number();
    pin.size = row.at("sizeX").number();
    pin.sizeY = row.at("sizeY").number();
    // Maps database columns to the function names used by the rest of the test; only the two CAN
    // columns are renamed. The order of this list fixes the order of ioTypes.
    const std::pair<const char*, const char*> columns[] = {
        {"analogInput", "analogInput"},     {"frequencyInput", "frequencyInput"},
        {"digitalInput", "digitalInput"},   {"analogOutput", "analogOutput"},
        {"digitalOutput", "digitalOutput"}, {"powerOutput", "powerOutput"},
        {"canbusL", "canLow"},              {"canbusH", "canHigh"}};
    for (const auto& [column, function] : columns) {
      const Value& v = row.at(column);
      // A null column means the pin does not offer that function; a non-null column is recorded
      // with its channel number.
      if (v.isNull()) continue;
      if (v.type != SQLITE_INTEGER) errors.push_back(where + ": " + column + " is not an integer");
      pin.ioTypes.emplace_back(function, v.integer);
    }
    const Value& special = row.at("specialFunction");
    if (!special.isNull()) {
      if (special.type != SQLITE_TEXT) errors.push_back(where + ": special function is not a text");
      pin.specialFunction = special.text;
    }
    connector.pins.push_back(pin);
  }
  return types;
}

// ------------------------------------------------------------------------------ descriptions

std::optional<Json> readJson(const fs::path& path, std::string& error) {
  // Opened in binary mode so that the parser sees the bytes exactly as stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  try {
    // Any parse exception becomes the error text, so a broken file fails its own test with the
    // file name and the parser message instead of aborting the suite.
    return Json::parse(in);
  } catch (const std::exception& e) {
    error = path.string() + ": " + e.what();
    return std::nullopt;
  }
}

// The scalar protobuf field types that the checks accept; the integer and signed sets below are
// subsets of it.
const std::set<std::string> kProtoTypes = {"int32", "sint32", "uint32", "int64", "sint64", "uint64",
                                           "float", "double", "bool",  "string", "bytes"};
// Integer encodings: every stored value except a preset bool must declare one of these.
const std::set<std::string> kIntegerTypes = {"int32", "sint32", "uint32", "int64", "sint64", "uint64"};
const std::set<std::string> kSignedTypes = {"int32", "sint32", "int64", "sint64"};

// The stored number of a value must fit the field it is written to.
bool fitsField(const std::string& protoType, double stored) {
  // Infinity and NaN never fit.
  if (!std::isfinite(stored)) return false;
  // Only the 32-bit types and uint64 are range-checked; int64, sint64 and the non-integer types
  // accept any finite value. Example: uint32 accepts 4294967295 but rejects -1 and 4294967296.
  if (protoType == "uint32") return stored >= 0 && stored <= 4294967295.0;
  if (protoType == "int32" || protoType == "sint32") return stored >= -2147483648.0 && stored <= 2147483647.0;
  // uint64 rejects only negatives; values beyond its upper bound are not checked.
  if (protoType == "uint64") return stored >= 0;
  return true;
}

// Accepts any JSON integer, signed or unsigned; a number written with a fraction or exponent, such
// as 3.0, parses as a float and fails.
bool isJsonInteger(const Json& v) { return v.is_number_integer() || v.is_number_unsigned(); }

// Records which entry first claimed each protoTag. Each checker owns one, so tags must be unique
// within a file but not across files.
struct TagUse {
  std::map<long long, std::string> owners;
  void claim(long long tag, const std::string& who, std::vector<std::string>& errors) {
    // emplace keeps the first owner on a clash, so every later claimant is reported against that
    // first entry.
    auto [it, fresh] = owners.emplace(tag, who);
    if (!fresh) errors.push_back(who + ": protoTag " + std::to_string(tag) + " is already used by " + it->second);
  }
};

// A controller description: the parameter tree ("fields"), the map tree ("maps") and the
// axis templates, checked against the format the controller loader reads.
class ControllerCheck {
 public:
  // doc_ is kept by reference, so the parsed document must outlive the check.
  ControllerCheck(const std::string& file, const Json& doc) : file_(file), doc_(doc) {}

  // Collects every problem instead of stopping. Templates are read first because axis() looks them
  // up in templates_. Fields come before maps, so parameters claim their tags in the shared TagUse
  // before any map does.
  std::vector<std::string> run() {
    // A non-object top level returns at once, since every later step indexes it as an object.
    if (!doc_.is_object()) return {file_ + ": top level is not an object"};
    for (const auto& [key, _] : doc_.items())
      if (!std::set<std::string>{"version", "name", "mapAxisTemplates", "maps", "fields"}.count(key))
        err(file_, "unknown top-level key \"" + key + "\"");
    if (!doc_.contains("name") || !doc_["name"].is_string()) err(file_, "\"name\" must be a text");
    if (doc_.contains("mapAxisTemplates")) checkTemplates(doc_["mapAxisTemplates"]);
    if (!doc_.contains("fields") || !doc_["fields"].is_array()) err(file_, "\"fields\" must be an array");
    else checkFields(doc_["fields"], "");
    if (doc_.contains("maps")) {
      if (!doc_["maps"].is_array()) err(file_, "\"maps\" must be an array");
      else checkMaps(doc_["maps"], "");
    }
    return errors_;
  }

  // protoName -> parameter kind, of every field that registers for auto-connect
  const std::map<std::string, std::string>& protoNames() const { return protoNames_; }

 private:
  // Every message is prefixed with the file name and the entry path, so a joined list points at
  // each offending entry.
  void err(const std::string& where, const std::string& what) { errors_.push_back(file_ + " " + where + ": " + what); }

  // Checks each template's keys and types, then stores the template by name even when it had
  // errors, so maps that use it are still checked.
  void checkTemplates(const Json& templates) {
    if (!templates.is_object()) return err("mapAxisTemplates", "must be an object");
    for (const auto& [name, t] : templates.items()) {
      const std::string where = "template " + name;
      if (!t.is_object()) {
        err(where, "is not an object");
        continue;
      }
      for (const auto& [key, v] : t.items()) {
        if (key == "label") {
          if (!v.is_string()) err(where, "label must be a text");
        } else if (key == "labels") {
          // labels may be null or an array of texts; an empty array passes.
          if (!v.is_null() && !(v.is_array() && std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_string(); })))
            err(where, "labels must be texts or null");
        } else if (key == "values") {
          if (!v.is_null() && !(v.is_array() && std::all_of(v.begin(), v.end(), [](auto& x) { return x.is_number(); })))
            err(where, "values must be numbers or null");
        } else if (std::set<std::string>{"scaling", "decimals", "min", "max", "minCels", "maxCels"}.count(key)) {
          if (!v.is_number()) err(where, key + " must be a number");
        } else {
          err(where, "unknown key \"" + key + "\"");
        }
      }
      templates_[name] = t;
    }
  }

  // Walks the parameter tree depth first; the names of the parents, joined by "/", locate each
  // entry in messages.
  void checkFields(const Json& fields, const std::string& parent) {
    for (const Json& f : fields) {
      if (!f.is_object()) {
        err(parent, "a field entry is not an object");
        continue;
      }
      // A missing name yields an empty text, which is reported below.
      const std::string name = f.value("name", std::string());
      const std::string where = "field \"" + (parent.empty() ? "" : parent + "/") + name + "\"";
      static const std::set<std::string> known = {"name",  "type",   "default",   "min",       "max",
                                                  "scaling", "base", "decimals",  "values",    "prefix",
                                                  "sufix", "protoTag", "protoType", "protoName", "fields"};
      for (const auto& [key, _] : f.items())
        if (!known.count(key)) err(where, "unknown key \"" + key + "\"");
      if (!f.contains("name") || !f["name"].is_string() || name.empty()) err(where, "needs a name");
      // A missing or non-text type becomes empty and falls through to the unknown-type error.
      const std::string type = f.contains("type") && f["type"].is_string() ? f["type"].get<std::string>() : "";
      for (const char* key : {"min", "max", "scaling", "base", "decimals", "protoTag"})
        if (f.contains(key) && !f[key].is_number() && !f[key].is_null()) err(where, std::string(key) + " must be a number");
      if (f.contains("protoType") && !f["protoType"].is_string()) err(where, "protoType must be a text");
      if (f.contains("protoName") && !f["protoName"].is_string()) err(where, "protoName must be a text");
      if (f.contains("fields") && !f["fields"].is_array()) err(where, "fields must be an array");

      // A group is only a container: it needs children and carries no tag or value.
      if (type == "group") {
        if (!f.contains("fields") || f["fields"].empty()) err(where, "a group needs fields");
        if (f.contains("protoTag")) err(where, "a group is not stored");
        if (f.contains("default")) err(where, "a group has no value");
      } else if (std::set<std::string>{"int", "double", "enum", "bool", "input", "output", "outputList"}.count(type)) {
        checkLeaf(f, type, where);
      } else {
        err(where, "unknown type \"" + type + "\"");
      }
      // Children are walked whatever the entry's type, so children under a leaf are still checked
      // in addition to the error that checkLeaf raises.
      if (f.contains("fields") && f["fields"].is_array()) checkFields(f["fields"], (parent.empty() ? "" : parent + "/") + name);
    }
  }

  // Checks one value parameter: a unique name, a positive protoTag not used elsewhere in the file,
  // an integer protoType, a protoName only on inputs, and per-kind rules for range, choices and
  // default. It also fills protoNames_, which the preset test matches preset inputs against.
  void checkLeaf(const Json& f, const std::string& type, const std::string& where) {
    if (f.contains("fields")) err(where, "a value parameter has no children");
    // The transmission setup finds leaves by name (output pins) and by group and name
    // (when it rebuilds a controller): a name stands for one parameter.
    if (!leafNames_.insert(f.value("name", std::string())).second) err(where, "another parameter has the same name");
    // Every value is stored: tag and a field type that fits how the kind is written.
    const long long tag = f.contains("protoTag") && f["protoTag"].is_number() ? f["protoTag"].get<long long>() : -1;
    const std::string protoType = f.value("protoType", std::string());
    // tag is -1 when protoTag is absent or not a number, so both cases fail here together with 0
    // and negative tags.
    if (tag <= 0) err(where, "needs a protoTag above 0");
    else tags_.claim(tag, where, errors_);
    if (!kProtoTypes.count(protoType)) err(where, "unsupported protoType \"" + protoType + "\"");
    // int, double (value x scaling, truncated), enum (its number), bool (1 or 0) and device
    // references (the device's id) are all written as integers.
    if (!kIntegerTypes.count(protoType)) err(where, "a \"" + type + "\" is stored as an integer, not " + protoType);

    // protoNames_ records the kind beside the name; only inputs are accepted, but an offending
    // kind is still recorded.
    if (f.contains("protoName")) {
      if (type != "input") err(where, "only inputs carry a protoName (it binds CAN preset inputs)");
      const std::string key = f["protoName"].get<std::string>();
      if (protoNames_.count(key)) err(where, "protoName \"" + key + "\" is used twice");
      protoNames_[key] = type;
    }

    if (type == "int" || type == "double") {
      // Scaling applies only to doubles; an int is stored unscaled even if its entry carries a
      // scaling key.
      const double scaling = type == "double" ? f.value("scaling", 1.0) : 1.0;
      if (scaling <= 0) err(where, "scaling must be above 0");
      if (!f.contains("min") || !f.contains("max")) {
        err(where, "needs min and max");
        // Without both limits, the remaining range checks have nothing to compare, so the leaf
        // stops here.
        return;
      }
      const double mn = f["min"].get<double>(), mx = f["max"].get<double>();
      if (!(mn < mx)) err(where, "min must be below max");
      if (!f.contains("default") || !f["default"].is_number()) err(where, "needs a number as default");
      else if (f["default"].get<double>() < mn || f["default"].get<double>() > mx) err(where, "default outside min..max");
      if (type == "int" && f.contains("default") && !isJsonInteger(f["default"])) err(where, "default of an int is a whole number");
      // The limits are checked as they would be stored, trunc(value x scaling). Example: a double
      // with min -50, max 150 and scaling 10 is stored as -500..1500 and fits int32; with scaling
      // 1e8, the max becomes 1.5e10 and fails.
      if (!fitsField(protoType, std::trunc(mn * scaling)) || !fitsField(protoType, std::trunc(mx * scaling)))
        err(where, "min or max does not fit " + protoType + " once scaled");
    } else if (type == "enum") {
      if (!f.contains("values") || !f["values"].is_array() || f["values"].empty()) return err(where, "needs values");
      std::map<long long, std::string> choices;
      // A choice without an explicit "v" takes its position in the list as its value, so
      // ["Off","On"] gives 0 and 1, while [{"v":3,"l":"A"},"B"] gives 3 and 1.
      long long index = 0;
      for (const Json& v : f["values"]) {
        long long value = index;
        std::string label;
        if (v.is_object()) {
          if (v.contains("v")) {
            if (!isJsonInteger(v["v"])) err(where, "choice value must be a whole number");
            else value = v["v"].get<long long>();
          }
          if (!v.contains("l") || !v["l"].is_string()) err(where, "choice needs a text \"l\"");
          else label = v["l"].get<std::string>();
        } else if (v.is_string()) {
          label = v.get<std::string>();
        } else {
          err(where, "choice must be a text or an object");
        }
        // A duplicate value is reported, and the later label replaces the earlier one.
        if (choices.count(value)) err(where, "choice value " + std::to_string(value) + " is used twice");
        choices[value] = label;
        if (!fitsField(protoType, double(value))) err(where, "choice value does not fit " + protoType);
        ++index;
      }
      // A text default must equal some label; an integer default must equal some value, and that
      // result overrides the text test. Example: values [{"v":1,"l":"Calc"}] accept the default
      // "Calc" or 1, but not 0.
      bool defaultMatches = false;
      if (f.contains("default") && f["default"].is_string())
        for (const auto& [_, label] : choices) defaultMatches |= label == f["default"].get<std::string>();
      if (f.contains("default") && isJsonInteger(f["default"])) defaultMatches = choices.count(f["default"].get<long long>()) > 0;
      if (!defaultMatches) err(where, "default must name one of the choices");
    } else if (type == "bool") {
      if (!f.contains("default") || !f["default"].is_boolean()) err(where, "needs true or false as default");
    } else {
      // The remaining kinds, input, output and outputList, refer to devices chosen at run time and
      // so take no default.
      if (f.contains("default")) err(where, "a device reference has no default");
    }
  }

  // Map meta as the controller loader derives it (only what the checks need).
  struct Axis {
    std::vector<std::string> labels;
    std::vector<double> values;
    // Defaults when neither the template nor the map sets them: scaling 1, limits wide enough for
    // ordinary values, and 4 to 10 cells.
    double scaling = 1, min = -1e9, max = 1e9;
    long long minCount = 4, maxCount = 10;
  };

  // Derives one axis in layers: defaults, then the named template, then keys on the map itself,
  // each layer overriding the previous one. It then checks the cell count, the agreement between
  // labels and values, rising values, and the stored size of each value.
  Axis axis(const Json& m, const std::string& prefix, const std::string& where) {
    const std::string x = prefix;  // "x" or "y"
    // The count keys speak of rows and columns: the x axis reads minColumns and maxColumns, and
    // the y axis reads minRows and maxRows.
    const std::string countKey = x == "x" ? "Columns" : "Rows";
    Axis a;
    const std::string templateKey = x + "AxisTemplate";
    if (m.contains(templateKey)) {
      if (!m[templateKey].is_string()) {
        err(where, templateKey + " must be a text");
      } else if (!templates_.count(m[templateKey].get<std::string>())) {
        err(where, "unknown axis template \"" + m[templateKey].get<std::string>() + "\"");
        // With an unknown template, the minimum count drops to 2, so a map giving two or three
        // values raises only the unknown-template error.
        a.minCount = 2;
      } else {
        const Json& t = templates_.at(m[templateKey].get<std::string>());
        if (t.contains("labels") && t["labels"].is_array()) a.labels = t["labels"].get<std::vector<std::string>>();
        if (t.contains("values") && t["values"].is_array()) a.values = t["values"].get<std::vector<double>>();
        a.scaling = t.value("scaling", 1.0);
        a.min = t.value("min", -1e9);
        a.max = t.value("max", 1e9);
        a.minCount = t.value("minCels", 4LL);
        a.maxCount = t.value("maxCels", 10LL);
      }
    }
    if (m.contains(x + "Labels") && m[x + "Labels"].is_array()) a.labels = m[x + "Labels"].get<std::vector<std::string>>();
    if (m.contains(x + "Values") && m[x + "Values"].is_array()) a.values = m[x + "Values"].get<std::vector<double>>();
    if (m.contains(x + "Scaling")) a.scaling = m[x + "Scaling"].get<double>();
    if (m.contains(x + "Min")) a.min = m[x + "Min"].get<double>();
    if (m.contains(x + "Max")) a.max = m[x + "Max"].get<double>();
    if (m.contains("min" + countKey)) a.minCount = m["min" + countKey].get<long long>();
    if (m.contains("max" + countKey)) a.maxCount = m["max" + countKey].get<long long>();

    // Without values, the axis is sized by its minimum count, so a value-less axis fails only if
    // its limits are inconsistent. Example: six values with limits 4..10 pass; twelve fail.
    const long long count = a.values.empty() ? a.minCount : (long long)a.values.size();
    if (a.minCount < 1 || a.minCount > a.maxCount) err(where, x + " axis: min count above max count");
    if (count < a.minCount || count > a.maxCount) err(where, x + " axis: " + std::to_string(count) + " entries outside the allowed count");
    if (!a.labels.empty() && !a.values.empty() && a.labels.size() != a.values.size())
      err(where, x + " axis: labels and values differ in count");
    for (size_t i = 0; i < a.values.size(); ++i) {
      if (a.values[i] < a.min || a.values[i] > a.max) err(where, x + " axis value outside its limits");
      // Values must rise strictly: 0, 10, 10 fails at the third entry.
      if (i > 0 && !(a.values[i] > a.values[i - 1])) err(where, x + " axis values must rise");
      // Axis values are checked against sint32 once scaled, whatever protoType the map declares.
      if (!fitsField("sint32", std::trunc(a.values[i] * a.scaling))) err(where, x + " axis value does not fit once scaled");
    }
    return a;
  }

  // Walks categories and maps depth first; a category only groups entries and has no stored value.
  void checkMaps(const Json& maps, const std::string& parent) {
    for (const Json& m : maps) {
      if (!m.is_object()) {
        err(parent, "a map entry is not an object");
        continue;
      }
      const std::string type = m.value("type", std::string());
      const std::string name = m.value("name", std::string());
      const std::string where = type + " \"" + (parent.empty() ? "" : parent + "/") + name + "\"";
      if (name.empty()) err(where, "needs a name");
      if (type == "category") {
        for (const auto& [key, _] : m.items())
          if (!std::set<std::string>{"type", "name", "maps"}.count(key)) err(where, "unknown key \"" + key + "\"");
        if (!m.contains("maps") || !m["maps"].is_array() || m["maps"].empty()) err(where, "a category needs maps");
      } else if (type == "map") {
        checkMap(m, where);
      } else {
        err(where, "unknown map entry type");
      }
      // Nested maps are walked under a path that includes this entry's name, whether the entry is
      // a category or not.
      if (m.contains("maps") && m["maps"].is_array()) checkMaps(m["maps"], (parent.empty() ? "" : parent + "/") + name);
    }
  }

  // Checks one map in two passes: first each key against its expected JSON type, then its meaning.
  // The second pass reads keys with get<> and runs only when the first pass added no error for
  // this map.
  void checkMap(const Json& m, const std::string& where) {
    static const std::set<std::string> integers = {"decimals", "xDecimals", "yDecimals", "minRows",
                                                   "maxRows",  "minColumns", "maxColumns"};
    static const std::set<std::string> numbers = {"scaling", "xScaling", "yScaling", "defaultValue", "xMin",     "xMax",
                                                  "yMin",    "yMax",     "zMin",     "zMax",         "step",     "stepBig",
                                                  "stepSmall", "protoTag"};
    static const std::set<std::string> flags = {"heatmap", "adjustableSize", "flags", "showLastValue"};
    static const std::set<std::string> texts = {"type", "name", "mapId", "protoType", "xLabel", "yLabel",
                                                "xAxisTemplate", "yAxisTemplate"};
    static const std::set<std::string> lists = {"xLabels", "yLabels", "zLabels", "xValues", "yValues", "zValues", "maps"};
    // Counting the errors before the key pass separates this map's type errors from those of
    // earlier entries.
    const size_t errorsBefore = errors_.size();
    for (const auto& [key, v] : m.items()) {
      if (integers.count(key)) {
        if (!isJsonInteger(v)) err(where, key + " must be a whole JSON number");
      } else if (numbers.count(key)) {
        if (!v.is_number()) err(where, key + " must be a number");
      } else if (flags.count(key)) {
        if (!v.is_boolean()) err(where, key + " must be true or false");
      } else if (texts.count(key)) {
        if (!v.is_string()) err(where, key + " must be a text");
      } else if (lists.count(key)) {
        // Elements of a list whose key contains "Labels" must be texts, and elements of one whose
        // key contains "Values" must be numbers; the rule works on the key name, so x, y and z
        // share it.
        if (!v.is_array()) err(where, key + " must be an array");
        else if (key != "maps")
          for (const Json& e : v)
            if ((key.find("Labels") != std::string::npos) != e.is_string() || (key.find("Values") != std::string::npos && !e.is_number()))
              err(where, key + " holds an element of the wrong type");
      } else {
        err(where, "unknown key \"" + key + "\"");
      }
    }
    if (errors_.size() != errorsBefore) return;  // the rest reads the keys by their types

    const std::string mapId = m.value("mapId", std::string());
    if (mapId.empty()) err(where, "needs a mapId");
    else if (!mapIds_.insert(mapId).second) err(where, "mapId \"" + mapId + "\" is used twice");
    const long long tag = m.contains("protoTag") ? m["protoTag"].get<long long>() : -1;
    const std::string protoType = m.value("protoType", std::string());
    if (tag <= 0) err(where, "needs a protoTag above 0 (the map id is stored there)");
    else tags_.claim(tag, where, errors_);
    if (!kIntegerTypes.count(protoType)) err(where, "the map id is stored as an integer, not \"" + protoType + "\"");

    // The derived axes are discarded; axis() is called for its checks.
    axis(m, "x", where);
    axis(m, "y", where);

    // A safety map gets implied defaults: bit values 0, 1, 2, 4, 8 and 16 when zValues is missing,
    // and flags on unless the map says otherwise.
    const bool safety = isModeTransitionsSafetyMap(m);
    std::vector<double> zValues;
    if (m.contains("zValues")) zValues = m["zValues"].get<std::vector<double>>();
    else if (safety) zValues = {0, 1, 2, 4, 8, 16};
    // zValues may be the implied list here, so zLabels on a safety map without zValues must have
    // six entries.
    if (m.contains("zLabels") && m["zLabels"].size() != zValues.size()) err(where, "zLabels must name every zValue");
    const bool isFlags = m.contains("flags") ? m["flags"].get<bool>() : safety;
    if (isFlags && zValues.empty()) err(where, "a flags map needs its bits in zValues");

    const double scaling = m.value("scaling", 1.0);
    double zMin = m.value("zMin", -1e9), zMax = m.value("zMax", 1e9);
    // zMin and zMax widen to cover every zValue, so the limits checked below include the listed
    // cell values. Example: zMin 0, zMax 10 and zValues {0, 16} give 0..16.
    for (double z : zValues) zMin = std::min(zMin, z), zMax = std::max(zMax, z);
    // The -1e9..1e9 fallbacks only keep the arithmetic going; a map lacking either limit is
    // reported.
    if (!m.contains("zMin") || !m.contains("zMax")) err(where, "needs zMin and zMax");
    if (scaling <= 0) err(where, "scaling must be above 0");
    // Cells are stored as sint32 after scaling: zMax 100 with scaling 1e8 gives 1e10, which does
    // not fit.
    if (!fitsField("sint32", std::trunc(zMin * scaling)) || !fitsField("sint32", std::trunc(zMax * scaling)))
      err(where, "cell limits do not fit a stored cell once scaled");
    const double def = m.value("defaultValue", 0.0);
    if (def < zMin || def > zMax) err(where, "defaultValue outside zMin..zMax");
    // These flags accumulate over all maps of the file; the transmission test reads them to prove
    // that each feature appears at least once.
    if (m.value("adjustableSize", false)) adjustable_ = true;
    if (safety) safetyMap_ = true;
    if (m.contains("zLabels")) zLabelled_ = true;
  }

 public:
  // Recognises the safety map by any of three marks: the protoTag value tested here, its mapId in
  // any letter case, or a name containing "mode", "transition" and "safety" in any order and case.
  // Example: "Safety mode transitions" matches.
  static bool isModeTransitionsSafetyMap(const Json& m) {
    if (m.contains("protoTag") && m["protoTag"].is_number() && (long long)m["protoTag"].get<double>() == 296) return true;
    if (lower(m.value("mapId", std::string())) == "mapgearboxsafetymode") return true;
    const std::string n = lower(m.value("name", std::string()));
    return n.find("mode") != std::string::npos && n.find("transition") != std::string::npos &&
           n.find("safety") != std::string::npos;
  }

  // Set by checkMap when any map in the file is adjustable, is a safety map or names its cells;
  // they start false for each new check.
  bool adjustable_ = false, safetyMap_ = false, zLabelled_ = false;

 private:
  std::string file_;
  const Json& doc_;
  std::vector<std::string> errors_;
  // Templates by name, filled by checkTemplates before any map is checked.
  std::map<std::string, Json> templates_;
  // mapId values seen so far in this file.
  std::set<std::string> mapIds_;
  // protoName to parameter kind, exposed through protoNames().
  std::map<std::string, std::string> protoNames_;
  // Names of all value parameters anywhere in the tree, so a name repeated in another group still
  // clashes.
  std::set<std::string> leafNames_;
  // protoTag owners, shared between parameters and maps, so one tag cannot serve both.
  TagUse tags_;
};

// A CAN preset description, checked against the format the preset loader reads.
class PresetCheck {
 public:
  // Like ControllerCheck, keeps doc_ by reference and gathers all problems; run() also fills the
  // public counters and the connectTo list as a side effect.
  PresetCheck(const std::string& file, const Json& doc) : file_(file), doc_(doc) {}

  // The fields array is required outright because everything else walks it; the identifier rule is
  // checked only after the whole tree has been seen.
  std::vector<std::string> run() {
    if (!doc_.is_object()) return {file_ + ": top level is not an object"};
    for (const auto& [key, _] : doc_.items())
      if (key != "name" && key != "fields") err("", "unknown top-level key \"" + key + "\"");
    if (!doc_.contains("name") || !doc_["name"].is_string() || doc_["name"].get<std::string>().empty())
      err("", "\"name\" must be a text");
    if (!doc_.contains("fields") || !doc_["fields"].is_array()) {
      err("", "\"fields\" must be an array");
      return errors_;
    }
    walk(doc_["fields"], "", 0);
    if (!identifier_) err("", "needs an identifier parameter with the prefix \"0x\"");
    return errors_;
  }

  // The names that inputs bind to, in walk order with duplicates kept; the preset test matches
  // them against the controllers' protoNames.
  std::vector<std::string> connectTo;
  // Inputs and outputs counted separately at the top level, depth 0, and inside groups.
  int topInputs = 0, nestedInputs = 0, topOutputs = 0, nestedOutputs = 0;

 private:
  void err(const std::string& where, const std::string& what) { errors_.push_back(file_ + " " + where + ": " + what); }

  // Depth first like the controller walk, but it passes the nesting depth so that leaves can be
  // counted as top-level or nested.
  void walk(const Json& fields, const std::string& parent, int depth) {
    for (const Json& f : fields) {
      if (!f.is_object()) {
        err(parent, "a field entry is not an object");
        continue;
      }
      const std::string name = f.value("name", std::string());
      const std::string where = "field \"" + (parent.empty() ? "" : parent + "/") + name + "\"";
      static const std::set<std::string> known = {"name",  "type",   "default", "min",   "max",       "base",     "scaling",
                                                  "prefix", "sufix", "values",  "connectTo", "protoTag", "protoType",
                                                  "decimals", "fields"};
      for (const auto& [key, _] : f.items())
        if (!known.count(key)) err(where, "unknown key \"" + key + "\"");
      // The loader adds the network reference itself as the first child of the root.
      if (lower(name) == "canbusid") err(where, "descriptions must not define \"CanbusId\"");
      if (name.empty()) err(where, "needs a name");
      // Unlike the controller check, null is not accepted for these numeric keys.
      for (const char* key : {"min", "max", "base", "scaling", "protoTag", "decimals"})
        if (f.contains(key) && !f[key].is_number()) err(where, std::string(key) + " must be a number");
      for (const char* key : {"prefix", "sufix", "connectTo", "protoType", "type"})
        if (f.contains(key) && !f[key].is_string()) err(where, std::string(key) + " must be a text");
      const std::string type = f.value("type", std::string());

      if (type == "group") {
        if (!f.contains("fields") || !f["fields"].is_array() || f["fields"].empty()) err(where, "a group needs fields");
        if (f.contains("protoTag")) err(where, "a group is not stored");
      } else if (std::set<std::string>{"int", "double", "enum", "bool", "input", "output"}.count(type)) {
        checkLeaf(f, type, where, depth);
      } else {
        err(where, "unknown type \"" + type + "\"");
      }
      if (f.contains("fields") && f["fields"].is_array()) walk(f["fields"], (parent.empty() ? "" : parent + "/") + name, depth + 1);
    }
  }

  void checkLeaf(const Json& f, const std::string& type, const std::string& where, int depth) {
    if (f.contains("fields")) err(where, "a value parameter has no children");
    // The tag is read as a double and truncated, so 12.9 is claimed as 12.
    const long long tag = f.contains("protoTag") && f["protoTag"].is_number() ? (long long)f["protoTag"].get<double>() : -1;
    const std::string protoType = f.value("protoType", std::string());
    if (tag <= 0) err(where, "needs a protoTag above 0");
    else tags_.claim(tag, where, errors_);
    if (!kProtoTypes.count(protoType)) err(where, "unsupported protoType \"" + protoType + "\"");
    // A flag is written as itself; numbers, choices (their decimal text) and device
    // references (CAN object ids) are written as integers.
    if (type == "bool" && protoType != "bool") err(where, "a \"bool\" is stored as bool, not " + protoType);
    if (type != "bool" && !kIntegerTypes.count(protoType)) err(where, "a \"" + type + "\" is stored as an integer, not " + protoType);

    if (f.contains("connectTo")) {
      if (type != "input") err(where, "only inputs connect to controller parameters");
      connectTo.push_back(f["connectTo"].get<std::string>());
    }
    // Depth 0 means the entry sits directly in the root fields array.
    if (type == "input") (depth == 0 ? topInputs : nestedInputs)++;
    if (type == "output") (depth == 0 ? topOutputs : nestedOutputs)++;

    const std::string prefix = f.value("prefix", std::string());
    // The first "0x" entry satisfies the identifier requirement of run(); a "0x" entry of the
    // wrong kind still sets it, alongside its own error.
    if (prefix == "0x") {
      // base defaults to 10 when absent, so a "0x" prefix without base 16 fails.
      if (type != "int" || f.value("base", 10) != 16) err(where, "a \"0x\" parameter is an int shown in base 16");
      if (!identifier_) identifier_ = true;
    }

    if (type == "int" || type == "double") {
      const double scaling = type == "double" ? f.value("scaling", 1.0) : 1.0;
      if (scaling <= 0) err(where, "scaling must be above 0");
      if (!f.contains("min") || !f.contains("max")) return err(where, "needs min and max");
      const double mn = f["min"].get<double>(), mx = f["max"].get<double>();
      if (!(mn < mx)) err(where, "min must be below max");
      if (!f.contains("default") || !f["default"].is_number()) err(where, "needs a number as default");
      else if (f["default"].get<double>() < mn || f["default"].get<double>() > mx) err(where, "default outside min..max");
      if (!fitsField(protoType, std::trunc(mn * scaling)) || !fitsField(protoType, std::trunc(mx * scaling)))
        err(where, "min or max does not fit " + protoType + " once scaled");
    } else if (type == "enum") {
      // The chosen text is stored as the integer it reads as: every choice is a number.
      if (!f.contains("values") || !f["values"].is_array() || f["values"].empty()) return err(where, "needs values");
      // Choices are held as written: a number 5 becomes "5" through dump(), and a string stays
      // itself. Example: values [0, 1, 2] with the default "1" pass; a numeric default 1 fails
      // because the default must be a text.
      std::set<std::string> texts;
      for (const Json& v : f["values"]) {
        const std::string text = v.is_string() ? v.get<std::string>() : v.dump();
        if (!isJsonInteger(v)) err(where, "choice " + text + " is not a whole number");
        else if (!fitsField(protoType, v.get<double>())) err(where, "choice " + text + " does not fit " + protoType);
        texts.insert(text);
      }
      if (!f.contains("default") || !f["default"].is_string() || !texts.count(f["default"].get<std::string>()))
        err(where, "default must be the text of one of the choices");
    } else if (type == "bool") {
      if (!f.contains("default") || !f["default"].is_boolean()) err(where, "needs true or false as default");
    } else if (f.contains("default")) {
      err(where, "a device reference has no default");
    }
  }

  std::string file_;
  const Json& doc_;
  std::vector<std::string> errors_;
  TagUse tags_;
  bool identifier_ = false;
};

// ------------------------------------------------------------------------------ helpers on trees

const Json* child(const Json& fields, const std::string& name) {
  // Returns the first object in the array whose name matches exactly, or null; a non-array input
  // yields null without iterating.
  if (!fields.is_array()) return nullptr;
  for (const Json& f : fields)
    if (f.is_object() && f.value("name", std::string()) == name) return &f;
  return nullptr;
}

// Visits every entry that has no non-empty children array, depth first in file order. Groups are
// descended, and an empty group is visited as if it were a leaf.
void leaves(const Json& fields, const std::function<void(const Json&)>& visit) {
  for (const Json& f : fields) {
    if (!f.is_object()) continue;
    if (f.contains("fields") && f["fields"].is_array() && !f["fields"].empty()) leaves(f["fields"], visit);
    else visit(f);
  }
}

// Visits every map entry, categories included, parent before children; unlike leaves, it also
// calls visit on entries that have children.
void mapEntries(const Json& maps, const std::function<void(const Json&)>& visit) {
  if (!maps.is_array()) return;
  for (const Json& m : maps) {
    if (!m.is_object()) continue;
    visit(m);
    // contains alone decides the descent; the is_array check at the top of the next call skips a
    // non-array maps value.
    if (m.contains("maps")) mapEntries(m["maps"], visit);
  }
}

// ------------------------------------------------------------------------------ fixture

class ReferenceData : public ::testing::Test {
 protected:
  // One connection serves every test in the suite. It is created even when the file is missing,
  // and SetUp reports that per test.
  static void SetUpTestSuite() {
    db_ = std::make_unique<Database>(databasePath());
  }
  static void TearDownTestSuite() { db_.reset(); }

  // ASSERT in SetUp stops the test body from running against a missing or unopened database.
  void SetUp() override {
    ASSERT_TRUE(fs::exists(databasePath())) << databasePath() << " is missing: the build makes it from assets/db";
    ASSERT_TRUE(db_->isOpen()) << db_->error();
  }

  // Reads the device list afresh on each call. Reader errors fail the calling test non-fatally,
  // and the partly filled list is still returned.
  static std::vector<DeviceType> deviceTypes() {
    std::vector<std::string> errors;
    auto types = readDeviceList(*db_, errors);
    EXPECT_TRUE(errors.empty()) << joined(errors);
    return types;
  }

  // One catalogue row: its type number, label, resolved file path and parsed document, which stays
  // JSON null when reading failed.
  struct Described {
    long long type;
    std::string label;
    fs::path path;
    Json doc;
  };

  // Expects the query to return columns named type, label and file. A description that cannot be
  // read fails the test, but its row is kept, so the caller still sees every catalogue row.
  static std::vector<Described> described(const std::string& sql) {
    std::vector<Described> out;
    for (const Row& row : db_->query(sql)) {
      // std::map::at throws on a missing column, so every query passed here must select exactly
      // these names.
      Described d{row.at("type").integer, row.at("label").text, describedFile(row.at("file").text), {}};
      std::string error;
      auto doc = readJson(d.path, error);
      EXPECT_TRUE(doc.has_value()) << error;
      if (doc) d.doc = std::move(*doc);
      out.push_back(std::move(d));
    }
    return out;
  }
  static std::vector<Described> controllers() { return described("SELECT type, label, file FROM controllers ORDER BY type"); }
  static std::vector<Described> presets() { return described("SELECT type, label, file FROM presets ORDER BY type"); }

  // Every controller parameter that CAN preset inputs can bind to: protoName -> kind.
  static std::map<std::string, std::string> controllerProtoNames() {
    std::map<std::string, std::string> names;
    for (const auto& c : controllers()) {
      ControllerCheck check(c.path.filename().string(), c.doc);
      // run() is called for its side effect of filling protoNames; its errors are left to the
      // format test.
      check.run();
      // insert keeps the first controller's kind when two controllers share a protoName.
      names.insert(check.protoNames().begin(), check.protoNames().end());
    }
    return names;
  }

  // Static so that SetUpTestSuite can fill it before any test object exists.
  static std::unique_ptr<Database> db_;
};

// Out-of-class definition of the static member; it stays empty until SetUpTestSuite runs.
std::unique_ptr<Database> ReferenceData::db_;

// ------------------------------------------------------------------------------ device types

TEST_F(ReferenceData, DeviceTypeChoiceFindsTheTransmissionUnitAndTheIoCanUnit) {
  // deviceTypes() already fails the test on reader errors; here the list must also come back in id
  // order.
  const auto types = deviceTypes();
  ASSERT_FALSE(types.empty());
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end(), [](auto& a, auto& b) { return a.id < b.id; }));

  // An identity holding "ZOZ" takes the first type whose name is a leading part of "ZOZ".
  const auto zoz = std::find_if(types.begin(), types.end(),
                                [](const DeviceType& t) { return std::string("ZOZ").rfind(t.name, 0) == 0; });
  // Any type whose name is a prefix of "ZOZ" matches, so a type named "Z" listed earlier would
  // win; the test pins the choice to id 1.
  ASSERT_NE(zoz, types.end());
  EXPECT_EQ(zoz->id, 1);
  EXPECT_EQ(zoz->name, "ZOZ");
  EXPECT_TRUE(zoz->isZoz()) << zoz->pattern;

  // Any other identity: "DAV" becomes "DUV", then the first pattern matching the whole text.
  auto byPattern = [&](std::string identity) -> std::optional<long long> {
    // Each "DAV" is replaced, resuming after the three inserted letters; the pattern is then
    // anchored at both ends, so it must match the whole identity. Example: "DAV0042A7" becomes
    // "DUV0042A7" and is tried against each type's pattern in id order.
    for (size_t at = identity.find("DAV"); at != std::string::npos; at = identity.find("DAV", at + 3))
      identity.replace(at, 3, "DUV");
    for (const DeviceType& t : types) {
      // An invalid pattern fails the test and cannot match.
      QRegularExpression re("^" + QString::fromStdString(t.pattern) + "$");
      EXPECT_TRUE(re.isValid()) << t.pattern;
      if (re.match(QString::fromStdString(identity)).hasMatch()) return t.id;
    }
    return std::nullopt;
  };
  // The type found for this sample identity becomes the expected answer for the other cases.
  const std::optional<long long> ioCan = byPattern("DAV-1");
  ASSERT_TRUE(ioCan.has_value());
  struct Case {
    const char* identity;
    std::optional<long long> type;
  };
  // The cases pin anchoring and letter case: a leading letter before "DUV" and a lower-case
  // identity must match no type.
  for (const Case& c : {Case{"DAV-1", ioCan}, Case{"DAV0042A7", ioCan}, Case{"DUV0042A7", ioCan},
                        Case{"XDUV0042", std::nullopt}, Case{"duv0042", std::nullopt}})
    EXPECT_EQ(byPattern(c.identity), c.type) << c.identity;

  // The device-type picker shows zoz.png for the transmission unit and duv.png for the other.
  auto picture = [](const DeviceType& t) -> std::string {
    // Name and pattern are searched together in lower case, and "zoz" is checked before the I/O
    // words; no match yields an empty file name.
    const std::string text = lower(t.name + " " + t.pattern);
    if (text.find("zoz") != std::string::npos) return "zoz.png";
    for (const char* word : {"iocan", "io can", "canbus gateway", "can bus gateway", "duv"})
      if (text.find(word) != std::string::npos) return "duv.png";
    return "";
  };
  for (const DeviceType& t : types) {
    // Only the transmission type and the type found for "DAV-1" have a fixed picture; every other
    // type is compared with its own result.
    EXPECT_EQ(picture(t), t.id == 1 ? "zoz.png" : (t.id == *ioCan ? "duv.png" : picture(t))) << t.name;
    EXPECT_FALSE(t.connectors.empty()) << t.name << " has no connector";
  }
}

TEST_F(ReferenceData, ConnectorPicturesAndDevicePicturesExistAndLoad) {
  for (const DeviceType& t : deviceTypes())
    for (const Connector& c : t.connectors) {
      // c.image is the connectorImage column as stored, resolved under the source assets.
      const fs::path picture = assetsDir() / "config-oskro-jsons" / "connectors" / c.image;
      ASSERT_TRUE(fs::exists(picture)) << picture;
      const QImage image(QString::fromStdString(picture.string()));
      // A null image means Qt could not decode the file. Example for the shape check below: 1486 x
      // 750 gives 1.981 and passes, while 1486 x 760 gives 1.955 and fails.
      ASSERT_FALSE(image.isNull()) << picture;
      // Pin places are given on a 743 x 375 canvas: the picture keeps that shape.
      EXPECT_NEAR(double(image.width()) / image.height(), 743.0 / 375.0, 0.01) << picture;
    }
  // Device pictures must be square, at least 36 pixels wide and have an alpha channel.
  for (const char* name : {"zoz.png", "duv.png"}) {
    const fs::path picture = assetsDir() / "images" / "devices" / name;
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << picture;
    EXPECT_GE(image.width(), 36);
    EXPECT_EQ(image.width(), image.height()) << picture;
    EXPECT_TRUE(image.hasAlphaChannel()) << picture;
    // Only the top-left pixel is sampled for transparency.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << picture << ": the corners are transparent";
  }
}

// ------------------------------------------------------------------------------ pins

TEST_F(ReferenceData, PinsLieOnThePictureAndCarryChannelsTheDeviceKindsAccept) {
  // Channel limits of the kinds a pin function configures (CAN: the bus numbers 1 to 4).
  const std::map<std::string, std::pair<long long, long long>> limits = {
      {"analogInput", {1, 12}},   {"digitalInput", {1, 4}}, {"digitalOutput", {1, 6}},
      {"frequencyInput", {1, 8}}, {"powerOutput", {1, 16}}, {"analogOutput", {1, 4}},
      {"canHigh", {1, 4}},        {"canLow", {1, 4}}};
  for (const DeviceType& t : deviceTypes()) {
    for (const Connector& c : t.connectors) {
      const std::string where = t.name + " " + c.image;
      ASSERT_FALSE(c.pins.empty()) << where;
      std::set<std::string> numbers;
      std::set<std::pair<std::string, long long>> used;
      std::map<std::string, std::vector<long long>> inPinOrder;
      for (const Pin& p : c.pins) {
        const std::string pin = where + " pin " + p.pinNumber;
        // pinNumber texts must be unique within a connector; pins on different connectors may
        // share numbers.
        EXPECT_TRUE(numbers.insert(p.pinNumber).second) << pin << " is listed twice";
        EXPECT_GT(p.size, 0) << pin;
        EXPECT_EQ(p.size, p.sizeY) << pin << ": markers are round";
        // The marker's bounding square must lie inside the 743 x 375 canvas. Example: posX 730
        // with size 15 ends at 745 and fails.
        EXPECT_TRUE(p.posX >= 0 && p.posY >= 0 && p.posX + p.size <= 743 && p.posY + p.size <= 375) << pin;
        for (const auto& [function, channel] : p.ioTypes) {
          // limits.at throws for a function missing from the table; readDeviceList yields only the
          // eight functions listed.
          const auto [lo, hi] = limits.at(function);
          EXPECT_TRUE(channel >= lo && channel <= hi) << pin << " " << function << " " << channel;
          // Each function and channel pair may appear on only one pin of a connector, so two pins
          // on analogInput 3 fail.
          EXPECT_TRUE(used.insert({function, channel}).second) << pin << ": " << function << " " << channel << " twice";
          inPinOrder[function].push_back(channel);
        }
        if (p.specialFunction) {
          EXPECT_TRUE(p.ioTypes.empty()) << pin << ": supply pins take no I/O function";
        }
      }
      // The configuration screen numbers input pins by their place in the pin list; the
      // channels follow that order, so the pin page shows what the screen configured.
      for (const char* function : {"analogInput", "digitalInput", "digitalOutput", "powerOutput", "frequencyInput"}) {
        // operator[] creates an empty list for a function that the connector lacks, which then
        // passes. Example: analogInput channels 1, 2, 3 in pin order pass, while 1, 3, 2 fail at
        // the second pin.
        const auto& channels = inPinOrder[function];
        for (size_t i = 0; i < channels.size(); ++i) EXPECT_EQ(channels[i], (long long)i + 1) << where << " " << function;
      }
      // Every bus has its pair of wires.
      std::map<long long, int> high, low;
      // Counts wires per bus. Comparing the two maps catches a high wire without its low wire, and
      // the count check requires exactly one of each.
      for (const Pin& p : c.pins) {
        if (auto ch = p.channel("canHigh")) ++high[*ch];
        if (auto ch = p.channel("canLow")) ++low[*ch];
      }
      EXPECT_FALSE(high.empty()) << where << " has no CAN bus";
      EXPECT_EQ(high, low) << where;
      for (const auto& [bus, count] : high) EXPECT_EQ(count, 1) << where << " bus " << bus;
      // The pin page colours supply pins by these texts.
      for (const char* text : {"KL30 IN", "KL31", "Sensors 5V", "KL15 IN", "KL30B OUT"})
        EXPECT_TRUE(std::any_of(c.pins.begin(), c.pins.end(),
                                [&](const Pin& p) { return p.specialFunction && p.specialFunction->find(text) != std::string::npos; }))
            << where << " lacks " << text;
      // Each connector must offer at least one analog input, one digital input and one switched
      // output of either kind.
      EXPECT_TRUE(std::any_of(c.pins.begin(), c.pins.end(), [](const Pin& p) { return p.has("analogInput"); })) << where;
      EXPECT_TRUE(std::any_of(c.pins.begin(), c.pins.end(), [](const Pin& p) { return p.has("digitalInput"); })) << where;
      EXPECT_TRUE(std::any_of(c.pins.begin(), c.pins.end(),
                              [](const Pin& p) { return p.has("digitalOutput") || p.has("powerOutput"); }))
          << where;
    }
  }
}

// ------------------------------------------------------------------------------ controllers

TEST_F(ReferenceData, ControllerCatalogueNamesItsDescriptionsPerDeviceType) {
  const auto types = deviceTypes();
  const auto all = controllers();
  // The catalogue must hold at least two controller descriptions.
  ASSERT_GE(all.size(), 2u);
  std::set<long long> seen;
  // Controller type numbers must be unique in the catalogue.
  for (const auto& c : all) EXPECT_TRUE(seen.insert(c.type).second) << "controller type " << c.type << " twice";

  for (const DeviceType& t : types) {
    // The LEFT JOIN keeps an affiliation whose controller row is missing; its type then comes back
    // null, and the assertion below names the device type.
    const auto rows = db_->query(
        "SELECT deviceType, controllers.* FROM controlerAfiliation left join controllers on controler = "
        "controllers.type WHERE deviceType = ?",
        t.id);
    EXPECT_FALSE(rows.empty()) << t.name << " allows no controller";
    for (const Row& row : rows) {
      ASSERT_TRUE(row.at("type").isNumber()) << t.name << ": an affiliation names no controller";
      ASSERT_EQ(row.at("label").type, SQLITE_TEXT) << t.name;
      const std::string label = row.at("label").text;
      // The screen of a unit that is not a ZOZ drops controllers labelled with "zoz".
      if (!t.isZoz()) {
        EXPECT_EQ(lower(label).find("zoz"), std::string::npos) << label;
      }
      // A configuration opened without a unit finds its device type by the controller's name.
      const auto c = std::find_if(all.begin(), all.end(), [&](auto& d) { return d.type == row.at("type").integer; });
      ASSERT_NE(c, all.end());
      // rfind at 0 is a prefix test: for the device type "ZOZ", a controller named "ZOZ gearbox"
      // passes and "Gearbox ZOZ" fails.
      EXPECT_EQ(c->doc.value("name", std::string()).rfind(t.name, 0), 0u)
          << "controller \"" << c->doc.value("name", std::string()) << "\" does not begin with " << t.name;
    }
  }
}

// Runs the full format check on every catalogued controller; a file that failed to parse holds
// null and fails at the top-level object test.
TEST_F(ReferenceData, ControllerDescriptionsFollowTheFormatAndStoreEveryValueAsItsKindNeeds) {
  for (const auto& c : controllers()) {
    ControllerCheck check(c.path.filename().string(), c.doc);
    const auto errors = check.run();
    EXPECT_TRUE(errors.empty()) << joined(errors);
  }
}

// The transmission unit is device type 1; the first controller affiliated with it in query order
// is the one examined.
TEST_F(ReferenceData, TransmissionControllerHoldsWhatTheScreensLookFor) {
  const auto rows = db_->query("SELECT controler FROM controlerAfiliation WHERE deviceType = 1");
  ASSERT_FALSE(rows.empty());
  const auto all = controllers();
  const auto it = std::find_if(all.begin(), all.end(), [&](auto& d) { return d.type == rows.front().at("controler").integer; });
  ASSERT_NE(it, all.end());
  const Json& doc = it->doc;
  const Json& fields = doc["fields"];

  for (const char* group : {"Inputs", "Outputs", "Parameters", "Speed calculation"})
    ASSERT_NE(child(fields, group), nullptr) << "no top-level group " << group;
  // The status bar reads the gear count from Parameters / "max gear" as an integer.
  const Json* maxGear = nullptr;
  // Only direct children of Parameters are searched, and names are matched in lower case.
  for (const Json& f : (*child(fields, "Parameters"))["fields"])
    if (lower(f.value("name", std::string())) == "max gear") maxGear = &f;
  ASSERT_NE(maxGear, nullptr);
  EXPECT_EQ((*maxGear)["type"], "int");
  EXPECT_EQ((*maxGear)["default"], 8);
  // The transmission setup reads and writes the wheel diameter and the axle ratio.
  const Json& speed = (*child(fields, "Speed calculation"))["fields"];
  ASSERT_NE(child(speed, "Wheel diameter"), nullptr);
  ASSERT_NE(child(speed, "Diff ratio"), nullptr);
  EXPECT_EQ((*child(speed, "Diff ratio"))["type"], "double");

  std::map<std::string, const Json*> leafByName;
  // Keys are lower case, and emplace keeps the first leaf of each name, so later leaves of the
  // same name in other groups are ignored here.
  leaves(fields, [&](const Json& f) { leafByName.emplace(lower(f.value("name", std::string())), &f); });
  // Choice 1 of the torque calculation method means "torque is calculated".
  ASSERT_TRUE(leafByName.count("torque calculation method"));
  const Json& method = *leafByName["torque calculation method"];
  EXPECT_EQ(method["type"], "enum");
  // v.value("v", -1) gives -1 for a choice without an explicit value, so only an explicit "v": 1
  // satisfies this.
  EXPECT_TRUE(std::any_of(method["values"].begin(), method["values"].end(),
                          [](const Json& v) { return v.is_object() && v.value("v", -1) == 1; }));
  ASSERT_TRUE(leafByName.count("rev limiter"));
  EXPECT_EQ((*leafByName["rev limiter"])["type"], "int");

  // Every capture name the live views bind, spelled as they spell it, is a device reference.
  for (const char* name : {"Engine torque", "Current gear", "Gearbox mode", "Transmission temperature", "Takeup status",
                           "Adaptation status", "Clutch pressure A", "Clutch pressure B", "Vechicle speed", "Engine RPM",
                           "Brake", "Clutch by wire", "Pedal position", "Adaptation Gear", "No Intervertion"}) {
    const Json* leaf = nullptr;
    // Names are matched exactly, case and spelling included, and the first leaf in file order
    // wins.
    leaves(fields, [&](const Json& f) {
      if (!leaf && f.value("name", std::string()) == name) leaf = &f;
    });
    ASSERT_NE(leaf, nullptr) << "no parameter named " << name;
    EXPECT_TRUE(std::set<std::string>({"input", "output", "outputList"}).count((*leaf)["type"].get<std::string>())) << name;
  }

  // The inputs and outputs the configuration screen offers for pins.
  int inputLeaves = 0, outputLeaves = 0;
  // Only leaves of kind input are counted; other kinds under Inputs are allowed but not counted.
  leaves((*child(fields, "Inputs"))["fields"], [&](const Json& f) { inputLeaves += f["type"] == "input"; });
  // Every leaf under Outputs must be an output, and every leaf is counted whatever its kind.
  leaves((*child(fields, "Outputs"))["fields"], [&](const Json& f) {
    EXPECT_EQ(f["type"], "output") << f.value("name", std::string()) << ": pin outputs hold output devices";
    ++outputLeaves;
  });
  EXPECT_GT(inputLeaves, 0);
  EXPECT_GT(outputLeaves, 0);

  ControllerCheck check(it->path.filename().string(), doc);
  const auto errors = check.run();
  EXPECT_TRUE(errors.empty()) << joined(errors);
  // protoNames is filled during run(), so it is read only after the check.
  EXPECT_EQ(check.protoNames().count("inWakeup"), 1u) << "no input registered as inWakeup";
  EXPECT_EQ(check.protoNames().at("inWakeup"), "input");

  // Kinds the parameter editor offers, all present.
  std::set<std::string> kinds;
  leaves(fields, [&](const Json& f) { kinds.insert(f.value("type", std::string())); });
  for (const char* kind : {"int", "double", "enum", "bool", "input", "output", "outputList"}) EXPECT_TRUE(kinds.count(kind)) << kind;
  bool scaledDouble = false;
  // A double counts as scaled when its scaling key differs from 1; a missing key counts as 1.
  leaves(fields, [&](const Json& f) { scaledDouble |= f["type"] == "double" && f.value("scaling", 1.0) != 1.0; });
  EXPECT_TRUE(scaledDouble);

  // Maps: categories, axis templates, cell names, one adjustable map and the safety map.
  ASSERT_TRUE(doc.contains("mapAxisTemplates") && !doc["mapAxisTemplates"].empty());
  int categories = 0, templated = 0;
  // Categories, and entries that name a template on either axis, are counted at all depths.
  mapEntries(doc["maps"], [&](const Json& m) {
    categories += m["type"] == "category";
    templated += m.contains("xAxisTemplate") || m.contains("yAxisTemplate");
  });
  EXPECT_GT(categories, 0);
  EXPECT_GT(templated, 0);
  // These flags come from the check run above on the same document.
  EXPECT_TRUE(check.adjustable_);
  EXPECT_TRUE(check.safetyMap_);
  EXPECT_TRUE(check.zLabelled_);
}

// ------------------------------------------------------------------------------ CAN presets

TEST_F(ReferenceData, PresetCatalogueCoversShiftersEcusAndTransmissions) {
  const auto all = presets();
  std::set<long long> seen;
  for (const auto& p : all) EXPECT_TRUE(seen.insert(p.type).second) << "preset type " << p.type << " twice";
  // Each of these preset category ids must hold at least one preset with a text label and a
  // numeric type.
  for (long long category : {4, 5, 7}) {
    // The category id is bound to the single placeholder.
    const auto rows = db_->query(
        "SELECT label, type FROM presets JOIN presetCategories ON presets.category = presetCategories.id "
        "WHERE presetCategories.id = ?",
        category);
    EXPECT_FALSE(rows.empty()) << "no preset of category " << category;
    for (const Row& row : rows) {
      EXPECT_EQ(row.at("label").type, SQLITE_TEXT);
      EXPECT_TRUE(row.at("type").isNumber());
    }
  }
  // For every label, a second query counts the rows carrying that label; exactly one must come
  // back.
  for (const Row& row : db_->query("SELECT label FROM presets"))
    EXPECT_EQ(db_->query("SELECT type FROM presets WHERE label = '" + row.at("label").text + "'").size(), 1u)
        << "the add dialog creates presets by label: " << row.at("label").text;
}

TEST_F(ReferenceData, PresetDescriptionsFollowTheFormatAndConnectToControllerInputs) {
  // The protoNames of all controllers are pooled, so a preset may bind to an input defined in any
  // controller.
  const auto inputs = controllerProtoNames();
  std::set<std::string> keys;
  int topInputs = 0, nestedInputs = 0, topOutputs = 0, nestedOutputs = 0;
  for (const auto& p : presets()) {
    PresetCheck check(p.path.filename().string(), p.doc);
    const auto errors = check.run();
    EXPECT_TRUE(errors.empty()) << joined(errors);
    for (const std::string& key : check.connectTo) {
      keys.insert(key);
      // ASSERT stops the test at the first unknown binding, so later presets are not checked.
      ASSERT_TRUE(inputs.count(key)) << p.path.filename() << ": connectTo \"" << key << "\" matches no controller input";
      // ControllerCheck accepts a protoName only on inputs, so this agrees unless that check
      // already failed.
      EXPECT_EQ(inputs.at(key), "input") << key;
    }
    // Counts are summed over all presets: each placement must appear somewhere in the catalogue,
    // not in every preset.
    topInputs += check.topInputs, nestedInputs += check.nestedInputs;
    topOutputs += check.topOutputs, nestedOutputs += check.nestedOutputs;
  }
  EXPECT_TRUE(keys.count("inWakeup")) << "no preset input wakes the unit";
  EXPECT_GT(topInputs, 0);
  EXPECT_GT(nestedInputs, 0);
  EXPECT_GT(topOutputs, 0);
  EXPECT_GT(nestedOutputs, 0);
}

// ------------------------------------------------------------------------------ fault texts

TEST_F(ReferenceData, FaultTextsAreReadUnderTheirDeclaredNames) {
  const auto faults = db_->query("SELECT id, description FROM faults");
  ASSERT_FALSE(faults.empty());
  for (const Row& row : faults) {
    // The rows must be keyed "ID" rather than the lower-case "id" written in the query, so the
    // test pins the name that SQLite reports for this column.
    ASSERT_TRUE(row.count("ID")) << "fault rows carry the key \"ID\"";
    EXPECT_EQ(row.at("ID").type, SQLITE_INTEGER);
    EXPECT_EQ(row.at("description").type, SQLITE_TEXT);
  }
  const auto components = db_->query("SELECT id, label FROM faultComponentId");
  ASSERT_FALSE(components.empty());
  for (const Row& row : components) {
    EXPECT_EQ(row.at("id").type, SQLITE_INTEGER);
    // Every component must have a positive integer id and a text label.
    EXPECT_GT(row.at("id").integer, 0) << "component 0 means none";
    EXPECT_EQ(row.at("label").type, SQLITE_TEXT);
  }
}

}  // namespace
