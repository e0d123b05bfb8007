#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <memory>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "model/kinds/canx_importer.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace oskro {

class ConfigDeserialize;
class IODevice;

// What the CANX dialog answers on "OK".
struct CanxImportResult {
  QString name;
  qint64 canbusId = 0;
  qint64 baseId = 0;
  CanxIdType idType = config::CanbusInputConfiguration::Standard;
  std::vector<CanxChannel> channels;  // the chosen channels of the first parse, in file order
};

// "Import CANX file: <file>": the group name, the network, the base identifier and its
// type, and the channels to import, flat or by frame, with a filter.
class CanxImportDialog : public ContentDialog {
  Q_OBJECT
 public:
  CanxImportDialog(const QString& fileName, const CanBusPresetCanxImporter& importer,
                   std::vector<IODevice*> networks, QWidget* parent = nullptr);

  const std::optional<CanxImportResult>& result() const { return result_; }
  QLineEdit* nameBox() const { return name_; }
  QComboBox* networkCombo() const { return network_; }
  QLineEdit* baseBox() const { return base_; }
  QComboBox* idTypeCombo() const { return idType_; }
  QLabel* counter() const { return counter_; }
  QCheckBox* showFramesBox() const { return showFrames_; }
  QLineEdit* filterBox() const { return filter_; }
  // The check boxes of the list as shown now, top down.
  QList<QCheckBox*> listBoxes() const;
  const QSet<QString>& selectedKeys() const { return selected_; }

  void selectAll();
  void selectNone();
  void submit();

 private:
  void refresh();

  const CanBusPresetCanxImporter& importer_;
  std::vector<IODevice*> networks_;
  QSet<QString> selected_;
  std::optional<CanxImportResult> result_;
  QLineEdit* name_;
  QComboBox* network_;
  QLineEdit* base_;
  QComboBox* idType_;
  QLabel* counter_;
  QCheckBox* showFrames_;
  QLineEdit* filter_;
  QScrollArea* list_;
  QPushButton* ok_ = nullptr;
};

// The import button of the Inputs tab: picks a "canx" file, shows the dialog and adds
// the chosen channels as CAN signal inputs (a group when named). True when something
// was imported. Messages appear over `view` while it is still shown.
QCoro::Task<bool> importCanxFile(QPointer<QWidget> view, std::shared_ptr<ConfigDeserialize> configuration);

}  // namespace oskro
