/*
 * Holds the state behind the heatmap's cell pickers and its editable labels, without widgets.
 * labelPickerItems and FlagsPicker pair each z label with its numeric value from zEnumValues.
 * FlagsPicker keeps the cell value as an integer bit set, toggles a label's bits on choose, then
 * recomputes every checked mark. EditableLabelState keeps the shown text apart from the editor's
 * text and reports the start and end of editing, and each submission, through its optional
 * callbacks.
 */
#include "features/map_tuning/domain/heatmap/heatmap_editors.h"

#include <cmath>

#include "features/map_tuning/domain/heatmap/heatmap_grid.h"
#include "features/map_tuning/domain/heatmap/heatmap_values.h"

namespace oskro::heatmap {

std::vector<PickerItem> labelPickerItems(const QStringList& zLabels, const QList<double>& zValues) {
  const QList<double> values = zEnumValues(zLabels, zValues);
  std::vector<PickerItem> out;
  // QList::value yields 0 for an index past the end, so labels without a matching value get 0.
  for (qsizetype i = 0; i < zLabels.size(); ++i) out.push_back({zLabels[i], values.value(i), false});
  return out;
}

FlagsPicker::FlagsPicker(const QStringList& zLabels, const QList<double>& zValues, double cellValue)
    : current_(truncated(cellValue)) {
  const QList<double> values = zEnumValues(zLabels, zValues);
  for (qsizetype i = 0; i < zLabels.size(); ++i) {
    // A label value that is no finite number names no bits: never checked, choosing it does nothing.
    const double v = values.value(i);
    const std::optional<std::int64_t> bits = std::isfinite(v) ? std::optional(truncated(v)) : std::nullopt;
    bits_.push_back(bits);
    items_.push_back({zLabels[i], bits ? double(*bits) : v, false});
  }
  // Marks are computed once here, so the initial checks already reflect the cell's value.
  check();
}

void FlagsPicker::choose(int index) {
  // An index out of range, or a label without bits, leaves the value unchanged.
  if (index < 0 || std::size_t(index) >= items_.size() || !bits_[std::size_t(index)]) return;
  current_ = HeatmapGrid::toggleFlag(current_, *bits_[std::size_t(index)]);
  check();
}

void FlagsPicker::check() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& bits = bits_[i];
    // A zero label is checked only when no bit is set, and any other label when it shares a bit
    // with current_: for 5, the label 4 is checked, while 2 and 0 are not.
    items_[i].checked = bits && (*bits != 0 ? (*bits & current_) != 0 : current_ == 0);
  }
}

void EditableLabelState::setText(QString text) {
  text_ = std::move(text);
  // While editing, the editor keeps the user's text and is not overwritten.
  if (!editing_) editorText_ = text_;
}

void EditableLabelState::begin() {
  editorText_ = text_;
  if (onEditingChanged) onEditingChanged(true);
  editing_ = true;
}

void EditableLabelState::finish() {
  if (!editing_) return;
  const QString t = editorText_.trimmed();
  // Only non-empty, trimmed text that differs from text_ is submitted; text_ itself stays as it is
  // until setText is called.
  if (!t.isEmpty() && t != text_) {
    if (onSubmitted) onSubmitted(t);
    editorText_ = t;
  }
  // Editing ends whether or not anything was submitted.
  if (onEditingChanged) onEditingChanged(false);
  editing_ = false;
}

}  // namespace oskro::heatmap
