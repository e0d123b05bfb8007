#pragma once

// Text typed or pasted into a line edit, as the user gives it.

#include <QLineEdit>
#include <QString>
#include <QTest>

namespace oskro::test {

// Clears the box, then types the text key by key.
inline void typeInto(QLineEdit* edit, const QString& text) {
  edit->clear();
  QTest::keyClicks(edit, text);
}

// The whole text at once, as a paste gives it.
inline void pasteInto(QLineEdit* edit, const QString& text) {
  edit->setText(text);
  emit edit->textEdited(text);
}

}  // namespace oskro::test
