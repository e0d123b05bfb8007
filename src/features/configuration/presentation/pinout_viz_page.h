#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "core/storage/database_models.h"

class QLabel;
class QVBoxLayout;

namespace oskro {

class ConfigurationCubit;

// The connector of the loaded configuration's device type: the picture with a marker per
// pin coloured by its function, and the list of pins with what the configuration puts on
// each. Pointing at a pin highlights it in both places, a click selects it; a focused CAN
// pin also frames the other wire of its bus. It only reads the configuration.
class PinoutVizPage : public QWidget {
  Q_OBJECT
 public:
  explicit PinoutVizPage(ConfigurationCubit& configuration, QWidget* parent = nullptr);

  const QList<ConnectorPin>& pins() const { return pins_; }
  std::optional<qint64> hoveredPin() const { return hovered_; }
  std::optional<qint64> selectedPin() const { return selected_; }
  void setHoveredPin(std::optional<qint64> pin);
  void selectPin(qint64 pin);
  // The list row of a pin, or null.
  QWidget* rowOf(qint64 pin) const;
  // The assigned label shown in a pin's row.
  QString rowLabel(qint64 pin) const;
  QWidget* canvas() const { return canvas_; }

 private:
  void rebuild();
  void refreshRows();

  ConfigurationCubit& configuration_;
  QList<ConnectorPin> pins_;
  QString image_;
  std::optional<qint64> hovered_;
  std::optional<qint64> selected_;
  QWidget* canvas_;
  QWidget* listCard_;
  QVBoxLayout* list_;
  QLabel* empty_;
  friend class PinoutCanvas;
};

}  // namespace oskro
