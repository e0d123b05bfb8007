#pragma once

#include <memory>

class QWidget;

namespace oskro {

class ContentDialog;
class SerialPortEnumerator;

// Opens the modal "UDS Parameters" dialog (at most 1200 x 860, with "Close") holding a new
// UDS page, with a new cable adapter and a new UDS repository on the data source registered
// now (none while no unit is connected: the unit's route then stays silent). The page goes with
// the dialog when it closes. Cable ports are listed by the enumerator (libserialport without one).
ContentDialog* showUdsParametersDialog(QWidget* parent, std::shared_ptr<SerialPortEnumerator> enumerator = nullptr);

}  // namespace oskro
