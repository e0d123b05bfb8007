#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace oskro {

// The file pickers of the configuration holder: where to save a configuration and which
// file to open. Both give the chosen path, or none when the user cancels; a failure of the
// dialog itself is thrown. The application installs a widget implementation at start-up;
// tests answer them directly.
class ConfigFileDialogs {
 public:
  virtual ~ConfigFileDialogs() = default;

  // extensions: the accepted file extensions without dot, e.g. {"conf"}.
  virtual QCoro::Task<std::optional<QString>> pickSavePath(QString defaultName, QString startFolder,
                                                           QStringList extensions) = 0;
  virtual QCoro::Task<std::optional<QString>> pickOpenPath(QStringList extensions) = 0;

  // The dialogs used by holders made without their own; none until the UI installs them.
  static void setShared(std::shared_ptr<ConfigFileDialogs> dialogs);
  static std::shared_ptr<ConfigFileDialogs> shared();
};

}  // namespace oskro
