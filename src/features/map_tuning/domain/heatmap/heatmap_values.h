#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace oskro::heatmap {

// A plain colour, 8 bits a channel.
struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
  static Rgba fromHex(std::uint32_t argb) {
    return {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb), std::uint8_t(argb >> 24)};
  }
  // "#RRGGBB", or "#AARRGGBB" when not opaque.
  QString name() const;
};

// The eight stops of the value scale, green through yellow to red.
const QList<Rgba>& colorStops();
inline constexpr Rgba kSelectedCell{0x00, 0xB2, 0x94, 0xFF};

// The colour of a value between colorMin and colorMax (the halfway blend when both are
// equal); the first stop for every value when the heat map is off.
Rgba mapColor(double value, double colorMin, double colorMax, bool heatmap);

// A whole number without a point, anything else with exactly `decimals` digits. A value that
// is not finite reads "NaN", "Infinity" or "-Infinity".
QString formatValue(double value, int decimals);

// The values behind the labels: zValues when there are as many as labels, else 0, 1, 2, ...
QList<double> zEnumValues(const QStringList& zLabels, const QList<double>& zValues);
// The label whose value lies nearest (a tie goes to the lower index); without labels the
// formatted value.
QString zLabelForValue(double value, const QStringList& zLabels, const QList<double>& zValues, int decimals);
// The names of every bit set in the value, joined by " | "; for 0 the label of value 0, else
// "None". A value that is not finite has no bits: it shows formatted.
QString zFlagsLabel(double value, const QStringList& zLabels, const QList<double>& zValues, int decimals);

// Truncated toward zero into 64 bits; values beyond saturate, not a number gives 0.
std::int64_t truncated(double value);

struct CellText {
  QStringList zLabels;
  QList<double> zValues;
  bool flags = false;
  int decimals = 0;
  QString operator()(double value) const {
    if (zLabels.isEmpty()) return formatValue(value, decimals);
    return flags ? zFlagsLabel(value, zLabels, zValues, decimals) : zLabelForValue(value, zLabels, zValues, decimals);
  }
  // A cell is drawn bold while its text differs from the text of its initial value.
  bool changed(double value, double initialValue) const { return (*this)(value) != (*this)(initialValue); }
};

// The short number texts of the colour legend: 1.5 K, 2 M, 150, 15.0, 1.50.
QString legendText(double value);

// The grid looks.
enum class GridTheme { zelvoGrid, zelvoNewGrid };
// The stored index, clamped to the two looks.
GridTheme gridThemeFromIndex(int index);
int cellWidth(GridTheme theme);
int cellHeight(GridTheme theme);

// Reads a number typed or pasted by the user, in the C locale: surrounding white space is
// dropped, and text that is no finite number ("nan", "inf", "1e400", "1.2.3") gives nothing.
bool parseFiniteNumber(const QString& text, double* value);

}  // namespace oskro::heatmap
