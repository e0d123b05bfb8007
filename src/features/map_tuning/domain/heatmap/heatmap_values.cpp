/*
 * Turns cell values into what the map grid shows: colours on an eight-stop scale, texts for plain
 * numbers, enum labels and bit flags, short legend numbers, cell sizes per grid look, and a strict
 * reader for typed numbers. Every function is stateless apart from the stop list, which is built
 * once. mapColor scales a value into 0..1 and blends the two neighbouring stops. zLabelForValue
 * and zFlagsLabel both get their label values from zEnumValues and fall back to formatValue when
 * no label applies.
 */
#include "features/map_tuning/domain/heatmap/heatmap_values.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace oskro::heatmap {

QString Rgba::name() const {
  // Two upper-case hex digits, zero-padded: 10 gives "0A".
  const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
  // The alpha pair is written only when not opaque: {255,0,16,255} gives "#FF0010", and alpha 128
  // gives "#80FF0010".
  return QStringLiteral("#") + (a == 255 ? QString() : hex(a)) + hex(r) + hex(g) + hex(b);
}

const QList<Rgba>& colorStops() {
  // A function-local static, built on the first call and then shared. Each word is read by fromHex
  // with the alpha byte highest. mapColor needs at least two stops for its index clamp.
  static const QList<Rgba> stops{Rgba::fromHex(0xFF53DD13), Rgba::fromHex(0xFF54CA1D), Rgba::fromHex(0xFF8CC628),
                                 Rgba::fromHex(0xFFC6D632), Rgba::fromHex(0xFFFFEB3B), Rgba::fromHex(0xFFFFAA32),
                                 Rgba::fromHex(0xFFFF7828), Rgba::fromHex(0xFFEE2850)};
  return stops;
}

namespace {
// Per channel, the fraction cut toward zero.
std::uint8_t blend(std::uint8_t a, std::uint8_t b, double t) {
  // The clamp keeps rounding at the ends inside 0..255 before the narrowing cast. For example, 0
  // to 255 at t = 0.5 gives 127.5, which becomes 127.
  return std::uint8_t(std::clamp(double(a) + (double(b) - double(a)) * t, 0.0, 255.0));
}
}  // namespace

Rgba mapColor(double value, double colorMin, double colorMax, bool heatmap) {
  const auto& stops = colorStops();
  if (!heatmap) return stops.first();
  // Equal bounds give the middle of the scale. Otherwise, value 30 with bounds 10..50 gives 0.5.
  double t = colorMin == colorMax ? 0.5 : (value - colorMin) / (colorMax - colorMin);
  // A NaN value or an infinite range gives a NaN t, which std::clamp does not remove. Setting t to
  // 0 sends it to the first stop.
  if (std::isnan(t)) t = 0;
  t = std::clamp(t, 0.0, 1.0);
  const int n = int(stops.size());
  // With eight stops, g spans 0..7. For t = 0.5, g is 3.5, so i = 3 and f = 0.5, halfway between
  // stops 3 and 4.
  const double g = t * (n - 1);
  // For t = 1, floor gives 7, which is clamped to 6 so that i + 1 stays in range; f is then 1,
  // which is exactly the last stop.
  const int i = std::clamp(int(std::floor(g)), 0, n - 2);
  const double f = g - i;
  const Rgba& a = stops[i];
  const Rgba& b = stops[i + 1];
  return {blend(a.r, b.r, f), blend(a.g, b.g, f), blend(a.b, b.b, f), blend(a.a, b.a, f)};
}

QString formatValue(double value, int decimals) {
  if (std::isnan(value)) return QStringLiteral("NaN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  if (std::fmod(value, 1.0) == 0.0) {
    // Whole values below about 2^63 print through long long, so 3.0 gives "3". Larger whole values
    // print in fixed notation with no decimals.
    if (std::fabs(value) < 9.2e18) return QString::number(static_cast<long long>(value));
    return QString::number(value, 'f', 0);
  }
  // The precision is clamped to 0..20, so -1 decimals acts as 0.
  return QString::number(value, 'f', std::clamp(decimals, 0, 20));
}

QList<double> zEnumValues(const QStringList& zLabels, const QList<double>& zValues) {
  // Only an exact count match uses zValues. Three labels with two values fall back to 0, 1, 2.
  if (zValues.size() == zLabels.size()) return zValues;
  QList<double> out;
  for (qsizetype i = 0; i < zLabels.size(); ++i) out.append(double(i));
  return out;
}

QString zLabelForValue(double value, const QStringList& zLabels, const QList<double>& zValues, int decimals) {
  if (zLabels.isEmpty()) return formatValue(value, decimals);
  const QList<double> values = zEnumValues(zLabels, zValues);
  qsizetype best = 0;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (qsizetype i = 0; i < values.size(); ++i) {
    const double d = std::fabs(values[i] - value);
    // The strict comparison keeps the earlier index when two distances tie.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  // values has as many entries as zLabels here, so best is already in range.
  return zLabels[std::clamp<qsizetype>(best, 0, zLabels.size() - 1)];
}

std::int64_t truncated(double v) {
  if (std::isnan(v)) return 0;
  // 9.2e18 is just below the int64 maximum. Casting a larger value would be undefined, so it
  // saturates instead.
  if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

QString zFlagsLabel(double value, const QStringList& zLabels, const QList<double>& zValues, int decimals) {
  if (!std::isfinite(value)) return formatValue(value, decimals);
  const QList<double> values = zEnumValues(zLabels, zValues);
  // The cast truncates toward zero, so 5.7 reads as 5, which has bits 1 and 4 set.
  const std::int64_t b = truncated(value);
  if (b != 0) {
    QStringList names;
    for (qsizetype i = 0; i < values.size() && i < zLabels.size(); ++i) {
      if (!std::isfinite(values[i])) continue;
      const std::int64_t c = truncated(values[i]);
      // Labels whose values are 1, 2 and 4, with value 5, give "A | C". A label whose value has
      // several bits matches when any one of them is set. Labels with value 0 never match here.
      if (c != 0 && (b & c) != 0) names << zLabels[i];
    }
    // A value none of whose bits has a label, such as 8 here, shows as "8".
    return names.isEmpty() ? formatValue(value, decimals) : names.join(QStringLiteral(" | "));
  }
  for (qsizetype i = 0; i < values.size() && i < zLabels.size(); ++i)
    if (values[i] == 0) return zLabels[i];
  return QStringLiteral("None");
}

QString legendText(double v) {
  const double a = std::fabs(v);
  const auto scaled = [&](double unit, const char* suffix) {
    const double q = v / unit;
    // Whole multiples drop the decimal: 2000000 gives "2 M" and 1500 gives "1.5 K". 1999 gives
    // "2.0 K" because of rounding.
    const bool whole = std::fmod(v, unit) == 0.0;
    return QString::number(q, 'f', whole ? 0 : 1) + QLatin1Char(' ') + QLatin1String(suffix);
  };
  // The thresholds test the magnitude, so negative values keep their sign: -1500 gives "-1.5 K".
  if (a >= 1e9) return scaled(1e9, "B");
  if (a >= 1e6) return scaled(1e6, "M");
  if (a >= 1000) return scaled(1000, "K");
  if (a >= 100) return QString::number(v, 'f', 0);
  if (a >= 10) return QString::number(v, 'f', 1);
  return QString::number(v, 'f', 2);
}

// Every index of 1 or more picks the new look; 0 and negative indexes pick the old one.
GridTheme gridThemeFromIndex(int index) { return index >= 1 ? GridTheme::zelvoNewGrid : GridTheme::zelvoGrid; }
int cellWidth(GridTheme theme) { return theme == GridTheme::zelvoNewGrid ? 52 : 50; }
int cellHeight(GridTheme theme) { return theme == GridTheme::zelvoNewGrid ? 22 : 24; }

bool parseFiniteNumber(const QString& text, double* value) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // Digits, one point, a sign and an exponent only: no names of special values.
  for (QChar c : t)
    if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E')
      return false;
  bool ok = false;
  // The C locale makes the point the only decimal separator. Text that passes the character filter
  // but is malformed, such as "1.2.3" or "-", is refused through ok.
  const double v = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace oskro::heatmap
