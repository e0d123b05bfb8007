#pragma once

#include <QWidget>

#include "features/live_data/presentation/transmission_status_bar.h"

namespace oskro {

class ContentDialog;
class LiveDataAlertsDialog;
struct ShellContext;

// The application-wide holders the live views follow, from the shell's context.
LiveDataHolders liveDataHolders(ShellContext& context);

// The transmission bar under the page, with the main window's full scales (the shell's
// makeTransmissionStatusBar slot).
QWidget* makeTransmissionStatusBar(ShellContext& context, QWidget* parent);

// The live data page in its dialog, as the home screens open it.
ContentDialog* openLiveDataDialog(ShellContext& context, QWidget* parent);

// "Alerts" with the enabled log channels of the loaded configuration sorted by name, as the
// status bar opens it.
LiveDataAlertsDialog* openLiveDataAlertsDialog(ShellContext& context, QWidget* parent);

}  // namespace oskro
