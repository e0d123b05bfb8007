/*
 * Lays out an optional prefix label, a stretching line edit at least 60 pixels wide and an
 * optional suffix label in one row without margins; focus given to the widget passes to the edit.
 */
#include "components/params/affix_line_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace oskro {

AffixLineEdit::AffixLineEdit(const QString& prefix, const QString& suffix, const QString& text, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(text, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  if (!prefix.isEmpty()) {
    prefix_ = new QLabel(prefix, this);
    row->addWidget(prefix_);
  }
  edit_->setMinimumWidth(60);
  row->addWidget(edit_, 1);
  if (!suffix.isEmpty()) {
    suffix_ = new QLabel(suffix, this);
    row->addWidget(suffix_);
  }
  setFocusProxy(edit_);
}

}  // namespace oskro
