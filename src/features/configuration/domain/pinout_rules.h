#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "core/storage/database_models.h"

namespace oskro {

class ConfigDeserialize;

// The rules of the pinout page, without widgets: how the connector picture is scaled,
// how pins are coloured and framed, what the configuration puts on each pin, and which
// pins form a CAN pair.
namespace pinout {

// The design canvas of a connector picture; pin places and sizes are in its units.
inline constexpr double kCanvasWidth = 743;
inline constexpr double kCanvasHeight = 375;

// Special functions of a pin, by the text its special function contains (case kept).
bool isPower(const ConnectorPin& pin);      // "KL30 IN"
bool isGround(const ConnectorPin& pin);     // "KL31"
bool is5VOut(const ConnectorPin& pin);      // "Sensors 5V"
bool isWakeUp(const ConnectorPin& pin);     // "KL15 IN"
bool isGroundOut(const ConnectorPin& pin);  // "KL30B OUT"

// The scale of the canvas in an area: the smaller of the two ratios.
double scaleFor(double width, double height);
// The marker's border width at a scale: 2·s kept between 1 and 3.
double borderWidth(double scale);
// The pin number's font size at a scale: 10·s kept between 8 and 14.
double fontSize(double scale);

// The fill of a pin's marker and list circle (ARGB); the first rule that holds decides.
quint32 pinFillColor(const ConnectorPin& pin);

// The pin that the focus is on: the selected pin, else the hovered one.
std::optional<qint64> focusPin(std::optional<qint64> selected, std::optional<qint64> hovered);
// The other wire of a CAN pin's bus among the pins; none when it is missing.
std::optional<ConnectorPin> findCanPair(const ConnectorPin& pin, const QList<ConnectorPin>& pins);
// Whether a pin's marker is framed as part of the focused CAN pair. A focus pin that is
// no longer among the pins highlights nothing.
bool isCanPairHighlighted(qint64 pinId, std::optional<qint64> selected, std::optional<qint64> hovered,
                          const QList<ConnectorPin>& pins);

enum class Border { selected, canPair, hovered, plain };
Border borderOf(qint64 pinId, std::optional<qint64> selected, std::optional<qint64> hovered,
                const QList<ConnectorPin>& pins);
quint32 borderColor(Border border);

// What the configuration puts on the pin: the item name of the first device on the pin's
// channel for the device's function, else "Not Assigned" (also without a configuration).
QString assignedLabelForPin(const ConnectorPin& pin, const ConfigDeserialize* config);

}  // namespace pinout
}  // namespace oskro
