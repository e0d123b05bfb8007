/*
 * Shows a dialog that edits one bus's number, bit rates, FD switch and termination, and sends them
 * to a CandumpBloc. The text boxes start with the same defaults that CanBusSettings::fromTexts
 * falls back to. So settings() always yields a complete value, even from boxes that are empty or
 * mistyped. Apply reads settings(), adds two events to the bloc, then closes the dialog as
 * accepted.
 */
#include "features/can_dump/presentation/can_settings_dialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "components/controls/toggle_switch.h"
#include "features/can_dump/domain/candump_bloc.h"

namespace oskro {

namespace {

int readInt(const QString& text, int fallback) {
  bool ok = false;
  // Decimal only, after trimming white space: " 250000 " gives 250000, while "abc", "" or "0x10"
  // give the fallback.
  const int value = text.trimmed().toInt(&ok, 10);
  return ok ? value : fallback;
}

QLineEdit* box(const QString& name, const QString& value) {
  auto* edit = new QLineEdit(value);
  edit->setObjectName(name);
  // The placeholder repeats the default, so a cleared box shows the value fromTexts will use in
  // its place.
  edit->setPlaceholderText(value);
  return edit;
}

QHBoxLayout* labeledToggle(const QString& label, ToggleSwitch* toggle) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addWidget(toggle);
  row->addWidget(new QLabel(label));
  return row;
}

}  // namespace

CanBusSettings CanBusSettings::fromTexts(const QString& bus, const QString& baud, bool fd, const QString& fdBaud,
                                         bool termination) {
  // The fallbacks 0, 500000 and 2000000 match the struct's own defaults.
  return {readInt(bus, 0), readInt(baud, 500000), fd, readInt(fdBaud, 2000000), termination};
}

QHBoxLayout* labeledBox(const QString& label, QLineEdit* box, int width) {
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  auto* caption = new QLabel(label);
  // The fixed 90-wide caption lines up the boxes of the stacked rows.
  caption->setFixedWidth(90);
  row->addWidget(caption);
  box->setFixedWidth(width);
  row->addWidget(box);
  row->addStretch(1);
  return row;
}

CanSettingsDialog::CanSettingsDialog(CandumpBloc& bloc, QWidget* parent)
    : ContentDialog(QStringLiteral("CAN Bus Settings"), parent),
      bloc_(bloc),
      bus_(box(QStringLiteral("canBus"), QStringLiteral("0"))),
      baud_(box(QStringLiteral("baud"), QStringLiteral("500000"))),
      fd_(new ToggleSwitch),
      fdBaud_(box(QStringLiteral("fdBaud"), QStringLiteral("2000000"))),
      termination_(new ToggleSwitch) {
  setObjectName(QStringLiteral("canSettingsDialog"));
  fd_->setObjectName(QStringLiteral("fd"));
  termination_->setObjectName(QStringLiteral("termination"));
  auto* rows = new QVBoxLayout;
  rows->setSpacing(10);
  rows->addLayout(labeledBox(QStringLiteral("CAN"), bus_, 96));
  rows->addLayout(labeledBox(QStringLiteral("Baud"), baud_, 200));
  auto* fdRow = new QHBoxLayout;
  fdRow->setSpacing(16);
  fdRow->addLayout(labeledToggle(QStringLiteral("FD"), fd_));
  fdRow->addLayout(labeledBox(QStringLiteral("FD Baud"), fdBaud_, 200));
  fdRow->addStretch(1);
  rows->addLayout(fdRow);
  rows->addLayout(labeledToggle(QStringLiteral("Termination"), termination_));
  // Item 3 is the Termination row; the stretch keeps its toggle and label at the left.
  qobject_cast<QHBoxLayout*>(rows->itemAt(3)->layout())->addStretch(1);
  body()->addLayout(rows);
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Apply"), true, [this] { apply(); });
  // 16777215 is Qt's largest widget size, so only the width is capped.
  setMaximumContentSize(680, 16777215);
}

CanBusSettings CanSettingsDialog::settings() const {
  return CanBusSettings::fromTexts(bus_->text(), baud_->text(), fd_->isChecked(), fdBaud_->text(),
                                   termination_->isChecked());
}

void CanSettingsDialog::apply() {
  const CanBusSettings s = settings();
  // The bit rates go first, then the termination of the same bus, in that order.
  bloc_.add(CandumpSetupBaudrate{s.bus, s.baudrate, s.fd, s.fdBaudrate});
  bloc_.add(CandumpSetupTermination{s.bus, s.termination});
  accept();
}

}  // namespace oskro
