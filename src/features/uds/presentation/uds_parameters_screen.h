#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "features/uds/domain/uds_messages.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableWidget;

namespace oskro {

class IsoTpAdapter;
class UdsParametersScreenState;
class UdsRepository;

// The transmission module's UDS page: identification, fault codes, the final-drive ratio
// adaptation, hand-typed requests and the optional direct cable. It starts asking when first
// shown and says goodbye to the module when destroyed.
class UdsParametersScreen : public QWidget {
  Q_OBJECT

 public:
  // Below this width the manual request box and its button are stacked.
  static constexpr int kNarrowWidth = 600;

  UdsParametersScreen(std::shared_ptr<IsoTpAdapter> adapter, std::shared_ptr<UdsRepository> repository,
                      QWidget* parent = nullptr);
  ~UdsParametersScreen() override;

  UdsParametersScreenState& state() const { return *state_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void render();
  void updateManualDirection();

  std::shared_ptr<IsoTpAdapter> adapter_;
  std::shared_ptr<UdsRepository> repository_;
  UdsParametersScreenState* state_;

  QScrollArea* scroll_ = nullptr;
  std::array<QLabel*, uds::kInfoRowCount> infoValues_{};
  std::array<QLabel*, uds::kRatioRowCount> ratioValues_{};
  QTableWidget* dtcTable_ = nullptr;
  QBoxLayout* manualRow_ = nullptr;
  QLineEdit* manualText_ = nullptr;
  QComboBox* portList_ = nullptr;
  QLineEdit* targetText_ = nullptr;
  QPushButton* connectButton_ = nullptr;
  QLabel* cableStatus_ = nullptr;
};

}  // namespace oskro
