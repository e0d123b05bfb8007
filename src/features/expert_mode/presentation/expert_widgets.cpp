/*
 * Two small factories for the expert screens: a card frame whose object name and role property let
 * the style sheet draw its background, and a semi-bold label.
 */
#include "features/expert_mode/presentation/expert_widgets.h"

#include <QFrame>
#include <QLabel>

namespace oskro {

QFrame* expertCard(const char* objectName, const char* role) {
  auto* frame = new QFrame;
  frame->setObjectName(QString::fromLatin1(objectName));
  frame->setProperty("role", role);
  frame->setAttribute(Qt::WA_StyledBackground, true);
  return frame;
}

QLabel* boldLabel(const QString& text, int pixelSize) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  if (pixelSize) font.setPixelSize(pixelSize);
  label->setFont(font);
  return label;
}

}  // namespace oskro
