#include "features/can_dump/presentation/can_expert_view_seam.h"

#include <QBoxLayout>
#include <QLabel>

namespace oskro {

namespace {

QWidget* placeholderExpertView(const CanExpertViewArgs& args, QWidget* parent) {
  auto* view = new QWidget(parent);
  view->setObjectName(QStringLiteral("canExpertPlaceholder"));
  auto* layout = new QVBoxLayout(view);
  auto* title = new QLabel(args.live ? QStringLiteral("LIVE") : QStringLiteral("%1 frames").arg(args.frames.size()));
  title->setObjectName(QStringLiteral("expertSource"));
  layout->addWidget(title, 0, Qt::AlignHCenter);
  layout->addWidget(new QLabel(QStringLiteral("Signal analysis")), 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return view;
}

}  // namespace

CanExpertViewFactory& canExpertViewFactory() {
  static CanExpertViewFactory factory = placeholderExpertView;
  return factory;
}

}  // namespace oskro
