/*
 * Builds the UDS dialog, its page, and the page's own cable adapter and repository. The dialog
 * deletes itself on close, taking the page with it, and the page's destructor runs leave.
 */
#include "features/uds/presentation/uds_parameters_dialog.h"

#include <QVBoxLayout>

#include "components/dialogs/content_dialog.h"
#include "core/di/locator.h"
#include "features/uds/data/iso_tp_adapter.h"
#include "features/uds/data/uds_repository.h"
#include "features/uds/presentation/uds_parameters_screen.h"
#include "link/serial_device_data_source.h"

namespace oskro {

ContentDialog* showUdsParametersDialog(QWidget* parent, std::shared_ptr<SerialPortEnumerator> enumerator) {
  std::shared_ptr<SerialDeviceDataSource> device;
  // Without a registered data source, device stays null and the repository drops every send.
  if (locator().isRegistered<SerialDeviceDataSource>()) device = locator().get<SerialDeviceDataSource>();
  auto adapter = std::make_shared<IsoTpAdapter>(std::move(enumerator));
  // Each opening gets a new adapter and repository; nothing is shared with earlier dialogs.
  auto repository = std::make_shared<UdsRepository>(std::move(device));

  auto* dialog = new ContentDialog(QStringLiteral("UDS Parameters"), parent);
  dialog->setObjectName(QStringLiteral("udsParametersDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setMaximumContentSize(1200, 860);
  auto* screen = new UdsParametersScreen(std::move(adapter), std::move(repository));
  dialog->body()->addWidget(screen, 1);
  dialog->addButton(QStringLiteral("Close"), false, [dialog] { dialog->close(); });
  // The dialog opens at its largest allowed size.
  dialog->resize(dialog->maximumSize());
  dialog->open();
  return dialog;
}

}  // namespace oskro
