#pragma once

#include <QString>

class QWidget;

namespace oskro::test {

// Renders the widget and writes it as NAME.png under the build's screenshots folder.
// Returns the path written, or an empty string when writing failed.
QString saveScreenshot(QWidget* widget, const QString& name);

// The window with every visible dialog drawn centred over it on a dimmed backdrop, as the user
// sees them, written as NAME.png. With `fitDialogs` each dialog first takes its preferred size.
// Returns the path written, or an empty string.
QString saveWindowScreenshot(QWidget* window, const QString& name, bool fitDialogs = false);

// The folder screenshots are written to.
QString screenshotDir();

}  // namespace oskro::test
