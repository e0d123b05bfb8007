#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "features/can_dump/data/can_frame.h"

namespace oskro {

class CandumpBloc;
class CanSignalListNotifier;

// What a tab hands to its expert signal view: the dump's frames (none for the Live tab), the
// live capture holder (Live tab only), the exit action and the page's shared signal list.
struct CanExpertViewArgs {
  std::vector<CanFrame> frames;
  CandumpBloc* live = nullptr;
  std::function<void()> onClose;
  CanSignalListNotifier* sharedSignals = nullptr;
};

// Makes the expert signal view of a tab (CanExpertModeView; tests may put another in).
using CanExpertViewFactory = std::function<QWidget*(const CanExpertViewArgs& args, QWidget* parent)>;
CanExpertViewFactory& canExpertViewFactory();

}  // namespace oskro
