#pragma once

#include <QString>

class QFrame;
class QLabel;

namespace oskro {

// A styled frame of the look's card (or panel) role.
QFrame* expertCard(const char* objectName, const char* role = "card");
// A label in the semi-bold weight, at the given pixel size (0: the default size).
QLabel* boldLabel(const QString& text, int pixelSize = 0);

}  // namespace oskro
