#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>

namespace oskro {

// A named axis of a controller description ("mapAxisTemplates"), shared by the maps
// that name it as their "xAxisTemplate" or "yAxisTemplate".
struct MapAxisTemplate {
  QString label;
  QStringList labels;
  QList<double> values;
  double scaling = 1.0;
  int decimals = 0;
  double min = -1e9;
  double max = 1e9;
  int minCels = 4;
  int maxCels = 10;

  bool operator==(const MapAxisTemplate&) const = default;

  // Reads one template entry; throws ControllerError for an entry that is not an
  // object or a key of the wrong type.
  static MapAxisTemplate fromJson(const nlohmann::ordered_json& entry);
  // {"label", "labels", "values", "scaling", "precision", "min", "max", "minCels", "maxCels"}
  nlohmann::ordered_json toJson() const;
};

using MapAxisTemplates = std::map<QString, MapAxisTemplate>;

// The description of one map: axis titles, head texts and initial axis values, the
// scalings between shown and stored numbers, decimals, limits and steps of a cell,
// the allowed numbers of rows and columns, and display switches. Map tuning
// replaces xValues and yValues when the user changes an axis.
struct MapMetaData {
  QString name = QStringLiteral("INVALID");
  QString mapId;
  int protoTag = -1;
  QString xLabel;
  QString yLabel;
  QStringList xLabels;
  QList<double> xValues;
  QStringList yLabels;
  QList<double> yValues;
  QStringList zLabels;
  QList<double> zValues;
  double scaling = 1.0;
  double xScaling = 1.0;
  double yScaling = 1.0;
  int decimals = 0;
  int xDecimals = 0;
  int yDecimals = 0;
  double defaultValue = 0.0;
  double xMin = -1e9;
  double xMax = 1e9;
  double yMin = -1e9;
  double yMax = 1e9;
  double zMin = -1e9;
  double zMax = 1e9;
  double step = 10.0;
  double stepBig = 100.0;
  double stepSmall = 1.0;
  bool heatmap = false;
  bool adjustableSize = false;
  int minRows = 2;
  int maxRows = 10;
  int minColumns = 2;
  int maxColumns = 10;
  bool flags = false;

  bool operator==(const MapMetaData&) const = default;

  // Builds the description from a map entry of a controller description, with the
  // controller's axis templates. Throws ControllerError for a key of the wrong type.
  static MapMetaData fromJson(const nlohmann::ordered_json& entry, const MapAxisTemplates& templates);

  // The map that guards the gearbox mode transitions: its cells are sets of mode bits.
  static bool isModeTransitionsSafetyMap(int protoTag, const QString& mapId, const QString& name);
};

}  // namespace oskro
