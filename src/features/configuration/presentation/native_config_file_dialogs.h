#pragma once

#include <QPointer>
#include <QWidget>

#include "features/configuration/domain/config_file_dialogs.h"

namespace oskro {

// The configuration file pickers as the desktop's file dialogs, over the given window.
class NativeConfigFileDialogs : public ConfigFileDialogs {
 public:
  explicit NativeConfigFileDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  QCoro::Task<std::optional<QString>> pickSavePath(QString defaultName, QString startFolder,
                                                   QStringList extensions) override;
  QCoro::Task<std::optional<QString>> pickOpenPath(QStringList extensions) override;

  // "Configuration (*.zoz *.conf)" for {"zoz", "conf"}.
  static QString filterFor(const QStringList& extensions);

 private:
  QPointer<QWidget> parent_;
};

}  // namespace oskro
