/*
 * Turns a map entry of a controller description into a MapMetaData, and reads and writes the named
 * axis templates. readAxis reads both axes, each with one of the two key tables: the named
 * template, if any, gives the starting values, and the entry's own keys then override them one by
 * one. The cell part follows, and zMin and zMax are then widened to take in every listed z value.
 * Integer keys pass a range check, so a number outside int throws ControllerError naming the key.
 */
#include "model/controllers/map_meta_data.h"

#include <algorithm>
#include <limits>

#include "model/controllers/controller_error.h"
#include "model/controllers/description_json.h"

namespace oskro {

namespace d = description;

namespace {

int toInt(qint64 value, const char* key) {
  // For example 3000000000 under "maxRows" is beyond int and throws "maxRows" is too large. The
  // same message is used for a number below the minimum.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw ControllerError(QStringLiteral("\"%1\" is too large").arg(QLatin1String(key)));
  return static_cast<int>(value);
}

int truncatedInt(const d::Json& object, const char* key, int fallback) {
  const auto value = d::truncated(object, key);
  return value ? toInt(*value, key) : fallback;
}

int integerInt(const d::Json& object, const char* key, int fallback) {
  const auto value = d::integer(object, key);
  return value ? toInt(*value, key) : fallback;
}

bool isArray(const d::Json& object, const char* key) {
  const d::Json* value = d::find(object, key);
  return value != nullptr && value->is_array();
}

// The defaults match MapAxisTemplate's, so an axis without a template key starts from minCount 4
// and maxCount 10 unless its own keys say otherwise.
struct Axis {
  QString label;
  QStringList labels;
  QList<double> values;
  double scaling = 1.0;
  int decimals = 0;
  double min = -1e9;
  double max = 1e9;
  int minCount = 4;
  int maxCount = 10;
};

struct AxisKeys {
  const char* templateKey;
  const char* label;
  const char* labels;
  const char* values;
  const char* scaling;
  const char* decimals;
  const char* min;
  const char* max;
  const char* minCount;
  const char* maxCount;
};

// Because of these two key tables, readAxis serves both axes. The initialiser order must follow
// the field order of AxisKeys.
constexpr AxisKeys kColumns{"xAxisTemplate", "xLabel", "xLabels", "xValues", "xScaling",
                            "xDecimals",     "xMin",   "xMax",    "minColumns", "maxColumns"};
constexpr AxisKeys kRows{"yAxisTemplate", "yLabel", "yLabels", "yValues", "yScaling",
                         "yDecimals",     "yMin",   "yMax",    "minRows", "maxRows"};

Axis readAxis(const d::Json& entry, const MapAxisTemplates& templates, const AxisKeys& keys) {
  Axis axis;
  if (d::find(entry, keys.templateKey)) {
    const d::Json& name = *d::find(entry, keys.templateKey);
    // A template key that is present but not a string throws, even if the axis keys would override
    // every field.
    if (!name.is_string())
      throw ControllerError(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(keys.templateKey)));
    const auto it = templates.find(QString::fromStdString(name.get<std::string>()));
    if (it != templates.end()) {
      const MapAxisTemplate& t = it->second;
      // The fields are taken in the declared order of Axis, so reordering the members of Axis
      // changes which template field lands where.
      axis = Axis{t.label, t.labels, t.values, t.scaling, t.decimals, t.min, t.max, t.minCels, t.maxCels};
    } else {
      // A template the description does not hold leaves the plain defaults.
      axis.minCount = 2;
    }
  }
  if (const d::Json* label = d::find(entry, keys.label); label && label->is_string())
    axis.label = QString::fromStdString(label->get<std::string>());
  // Only an array replaces the template's list, and the optional is dereferenced only after that
  // check.
  if (isArray(entry, keys.labels)) axis.labels = *d::texts(entry, keys.labels);
  if (isArray(entry, keys.values)) axis.values = *d::numbers(entry, keys.values);
  // Each scalar key overrides the template only when present. With a template of scaling 10 and
  // "xScaling": 100, the axis scaling is 100; without the key it stays 10.
  axis.scaling = d::number(entry, keys.scaling).value_or(axis.scaling);
  axis.decimals = integerInt(entry, keys.decimals, axis.decimals);
  axis.min = d::number(entry, keys.min).value_or(axis.min);
  axis.max = d::number(entry, keys.max).value_or(axis.max);
  axis.minCount = integerInt(entry, keys.minCount, axis.minCount);
  axis.maxCount = integerInt(entry, keys.maxCount, axis.maxCount);
  return axis;
}

}  // namespace

MapAxisTemplate MapAxisTemplate::fromJson(const nlohmann::ordered_json& entry) {
  if (!entry.is_object()) throw ControllerError(QStringLiteral("An axis template must be an object"));
  MapAxisTemplate t;
  t.label = d::text(entry, "label").value_or(QString());
  t.labels = d::texts(entry, "labels").value_or(QStringList());
  t.values = d::numbers(entry, "values").value_or(QList<double>());
  t.scaling = d::number(entry, "scaling").value_or(1.0);
  // These defaults equal the member initialisers, so a key left out reads as it would in a
  // default-built template.
  t.decimals = truncatedInt(entry, "decimals", 0);
  t.min = d::number(entry, "min").value_or(-1e9);
  t.max = d::number(entry, "max").value_or(1e9);
  t.minCels = truncatedInt(entry, "minCels", 4);
  t.maxCels = truncatedInt(entry, "maxCels", 10);
  return t;
}

nlohmann::ordered_json MapAxisTemplate::toJson() const {
  nlohmann::ordered_json labelsJson = nlohmann::ordered_json::array();
  // Labels and values are written as arrays, in list order.
  for (const QString& l : labels) labelsJson.push_back(l.toStdString());
  nlohmann::ordered_json valuesJson = nlohmann::ordered_json::array();
  for (double v : values) valuesJson.push_back(v);
  return nlohmann::ordered_json{{"label", label.toStdString()},
                                {"labels", labelsJson},
                                {"values", valuesJson},
                                {"scaling", scaling},
                                {"precision", decimals},
                                {"min", min},
                                {"max", max},
                                {"minCels", minCels},
                                {"maxCels", maxCels}};
}

bool MapMetaData::isModeTransitionsSafetyMap(int protoTag, const QString& mapId, const QString& name) {
  // Any one of three tests is enough: the tag; the mapId compared without regard to case; or a
  // name holding "mode", "transition" and "safety" in any case and order, such as "Safety of mode
  // transitions".
  if (protoTag == 296) return true;
  if (mapId.toLower() == QStringLiteral("mapgearboxsafetymode")) return true;
  const QString lower = name.toLower();
  return lower.contains(QStringLiteral("mode")) && lower.contains(QStringLiteral("transition")) &&
         lower.contains(QStringLiteral("safety"));
}

MapMetaData MapMetaData::fromJson(const nlohmann::ordered_json& entry, const MapAxisTemplates& templates) {
  MapMetaData meta;
  // The name is stored upper-cased, and a missing name becomes "INVALID".
  meta.name = d::text(entry, "name").value_or(QStringLiteral("INVALID")).toUpper();
  meta.mapId = d::text(entry, "mapId").value_or(QString());
  meta.protoTag = truncatedInt(entry, "protoTag", -1);

  const Axis columns = readAxis(entry, templates, kColumns);
  meta.xLabel = columns.label;
  meta.xLabels = columns.labels;
  meta.xValues = columns.values;
  meta.xScaling = columns.scaling;
  meta.xDecimals = columns.decimals;
  meta.xMin = columns.min;
  meta.xMax = columns.max;
  meta.minColumns = columns.minCount;
  meta.maxColumns = columns.maxCount;

  const Axis rows = readAxis(entry, templates, kRows);
  meta.yLabel = rows.label;
  meta.yLabels = rows.labels;
  meta.yValues = rows.values;
  meta.yScaling = rows.scaling;
  meta.yDecimals = rows.decimals;
  meta.yMin = rows.min;
  meta.yMax = rows.max;
  meta.minRows = rows.minCount;
  meta.maxRows = rows.maxCount;

  // The name is upper-cased by now, but the test lower-cases it again, so its case does not
  // matter.
  const bool safetyMap = isModeTransitionsSafetyMap(meta.protoTag, meta.mapId, meta.name);
  if (isArray(entry, "zLabels")) meta.zLabels = *d::texts(entry, "zLabels");
  if (isArray(entry, "zValues"))
    meta.zValues = *d::numbers(entry, "zValues");
  else if (safetyMap)
    meta.zValues = {0, 1, 2, 4, 8, 16};
  // Without a "flags" key, flags takes the result of the safety-map test.
  meta.flags = d::flag(entry, "flags").value_or(safetyMap);

  meta.scaling = d::number(entry, "scaling").value_or(1.0);
  // The cell settings default on their own, apart from the axes: scaling 1, no decimals and a
  // default value of 0.
  meta.decimals = integerInt(entry, "decimals", 0);
  meta.heatmap = d::flag(entry, "heatmap").value_or(false);
  meta.adjustableSize = d::flag(entry, "adjustableSize").value_or(false);
  meta.defaultValue = d::number(entry, "defaultValue").value_or(0.0);
  meta.zMin = d::number(entry, "zMin").value_or(-1e9);
  meta.zMax = d::number(entry, "zMax").value_or(1e9);
  // zMin and zMax only widen, to take in the listed values. With zValues {0, 1, 2, 4, 8, 16} and
  // "zMin": 1, zMin becomes 0, while the default zMax of 1e9 stays.
  if (!meta.zValues.isEmpty()) {
    const auto [low, high] = std::minmax_element(meta.zValues.begin(), meta.zValues.end());
    if (*low < meta.zMin) meta.zMin = *low;
    if (*high > meta.zMax) meta.zMax = *high;
  }

  meta.step = d::number(entry, "step").value_or(10.0);
  meta.stepBig = d::number(entry, "stepBig").value_or(100.0);
  meta.stepSmall = d::number(entry, "stepSmall").value_or(1.0);
  (void)d::flag(entry, "showLastValue");
  return meta;
}

}  // namespace oskro
