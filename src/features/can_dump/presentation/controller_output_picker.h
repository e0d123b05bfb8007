#pragma once

#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/can_dump/domain/can_tx_output_tree.h"

namespace oskro {

// "Controller Output Parameters": the controllers' output parameters as expanders down to
// selectable leaves. "Select" or "Reselect" closes it with the leaf's binding; "Close" without.
class ControllerOutputPickerDialog : public ContentDialog {
  Q_OBJECT
 public:
  ControllerOutputPickerDialog(std::vector<OutputTreeNode> roots, std::optional<QString> selectedPath,
                               QWidget* parent = nullptr);
  const std::optional<SelectedOutputBinding>& result() const { return result_; }

 private:
  QWidget* nodeView(const OutputTreeNode& node);

  std::vector<OutputTreeNode> roots_;
  std::optional<QString> selectedPath_;
  std::optional<SelectedOutputBinding> result_;
};

}  // namespace oskro
