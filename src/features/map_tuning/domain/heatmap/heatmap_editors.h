#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace oskro::heatmap {

// One line of a value picker: a label, the value behind it and, in the flags picker, whether
// its bits are set.
struct PickerItem {
  QString label;
  double value = 0;
  bool checked = false;
  bool operator==(const PickerItem&) const = default;
};

// The label picker of a cell with named values: every label with the value behind it.
std::vector<PickerItem> labelPickerItems(const QStringList& zLabels, const QList<double>& zValues);

// The flags picker of a cell whose labels name bits. It works on the cell's value as an
// integer: an item of value v toggles v's bits, the item of value 0 clears them all. The
// picker stays open between choices; the edit commits when it closes.
class FlagsPicker {
 public:
  FlagsPicker(const QStringList& zLabels, const QList<double>& zValues, double cellValue);

  // Checked: an item whose value shares a bit with the current one, or the item of value 0
  // while the current value is 0.
  const std::vector<PickerItem>& items() const { return items_; }
  std::int64_t current() const { return current_; }
  // The text the cell editor holds: the current value in decimal digits.
  QString editorText() const { return QString::number(current_); }
  void choose(int index);

 private:
  void check();
  std::vector<PickerItem> items_;
  std::vector<std::optional<std::int64_t>> bits_;
  std::int64_t current_ = 0;
};

// The in-place editor of a header label. Double-clicking opens it with the shown text; a submit
// or the loss of the keyboard focus closes it and hands on the trimmed text when it is not
// empty and differs from the shown one. The header then shows the text its owner passes: an edit
// the owner rejects or ignores shows the old text again.
class EditableLabelState {
 public:
  explicit EditableLabelState(QString text = {}) : text_(text), editorText_(std::move(text)) {}

  const QString& text() const { return text_; }
  bool editing() const { return editing_; }
  const QString& editorText() const { return editorText_; }
  void setEditorText(QString text) { editorText_ = std::move(text); }

  // A new text from the owner; the editor text follows it while no edit is open.
  void setText(QString text);
  void begin();
  // Submitted, or the focus left the editor: nothing when no edit is open.
  void finish();

  std::function<void(const QString&)> onSubmitted;
  std::function<void(bool)> onEditingChanged;

 private:
  QString text_;
  QString editorText_;
  bool editing_ = false;
};

}  // namespace oskro::heatmap
