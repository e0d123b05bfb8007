#pragma once

#include <QString>

#include "support/screenshot.h"

namespace oskro::test {

// The window with its open dialogs, each at its preferred size, drawn over it dimmed, as the user
// sees it; written as NAME.png under the screenshots folder. True when written.
inline bool saveWindowWithDialogs(QWidget* window, const QString& name) {
  return !saveWindowScreenshot(window, name, true).isEmpty();
}

}  // namespace oskro::test
