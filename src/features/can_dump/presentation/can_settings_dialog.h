#pragma once

#include "components/dialogs/content_dialog.h"

class QLineEdit;
class QHBoxLayout;

namespace oskro {

class CandumpBloc;
class ToggleSwitch;

// The bus settings as "Apply" sends them; a box that does not read as a decimal integer gives
// its default.
struct CanBusSettings {
  int bus = 0;
  int baudrate = 500000;
  bool fd = false;
  int fdBaudrate = 2000000;
  bool termination = false;

  static CanBusSettings fromTexts(const QString& bus, const QString& baud, bool fd, const QString& fdBaud,
                                  bool termination);
};

// A label in a 90 wide slot, then a text box of the given width.
QHBoxLayout* labeledBox(const QString& label, QLineEdit* box, int width);

// "CAN Bus Settings": bus, bit rates and termination of one bus. "Apply" sends the bit rates,
// then the termination, to the capture holder, which passes them to the unit.
class CanSettingsDialog : public ContentDialog {
  Q_OBJECT
 public:
  explicit CanSettingsDialog(CandumpBloc& bloc, QWidget* parent = nullptr);

  CanBusSettings settings() const;

 private:
  void apply();

  CandumpBloc& bloc_;
  QLineEdit* bus_;
  QLineEdit* baud_;
  ToggleSwitch* fd_;
  QLineEdit* fdBaud_;
  ToggleSwitch* termination_;
};

}  // namespace oskro
