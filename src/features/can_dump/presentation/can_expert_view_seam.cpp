/*
 * Holds the process-wide expert view factory, which by default builds a CanExpertModeView; callers
 * may assign another through the returned reference.
 */
#include "features/can_dump/presentation/can_expert_view_seam.h"

#include "features/can_dump/presentation/can_expert_mode_view.h"

namespace oskro {

CanExpertViewFactory& canExpertViewFactory() {
  static CanExpertViewFactory factory = [](const CanExpertViewArgs& args, QWidget* parent) -> QWidget* {
    return new CanExpertModeView(args, parent);
  };
  return factory;
}

}  // namespace oskro
