/*
 * Opens the desktop's file dialogs for configuration files and reports a cancelled or empty pick
 * as an empty optional. Both pickers use one filter built by filterFor from the extension list.
 */
#include "features/configuration/presentation/native_config_file_dialogs.h"

#include <QDir>
#include <QFileDialog>

namespace oskro {

QString NativeConfigFileDialogs::filterFor(const QStringList& extensions) {
  QStringList globs;
  for (const QString& e : extensions) globs << QStringLiteral("*.") + e;
  return QStringLiteral("Configuration (%1)").arg(globs.join(QLatin1Char(' ')));
}

QCoro::Task<std::optional<QString>> NativeConfigFileDialogs::pickSavePath(QString defaultName, QString startFolder,
                                                                          QStringList extensions) {
  // The start folder and the default name are joined into the dialog's initial selection.
  QFileDialog dialog(parent_, QString(), QDir(startFolder).filePath(defaultName), filterFor(extensions));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A typed name without a suffix gets the first extension, so "gearbox" with {"zoz", "conf"} is
  // saved as "gearbox.zoz".
  if (!extensions.isEmpty()) dialog.setDefaultSuffix(extensions.first());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) co_return std::nullopt;
  co_return dialog.selectedFiles().first();
}

QCoro::Task<std::optional<QString>> NativeConfigFileDialogs::pickOpenPath(QStringList extensions) {
  // getOpenFileName returns an empty string on cancel, which becomes nullopt below.
  const QString path = QFileDialog::getOpenFileName(parent_, QString(), QString(), filterFor(extensions));
  if (path.isEmpty()) co_return std::nullopt;
  co_return path;
}

}  // namespace oskro
