#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "features/expert_mode/domain/config_diff_builder.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace oskro {

class ConfigurationCubit;

// Picks the file a comparison side is read from: the path, or none when cancelled. The
// application uses the desktop's open dialog; tests answer it.
using CompareFilePicker = std::function<QCoro::Task<std::optional<QString>>(QStringList extensions)>;

// "Config Compare": two configurations side by side (the loaded one, a ".conf"/".zoz" file or a
// ".gcub" backup), every difference listed by section and the chosen one shown in detail.
// Reads no unit and writes nothing.
class ConfigCompareScreen : public QWidget {
  Q_OBJECT
 public:
  // configuration: the application's holder (none: "Current config" stays disabled).
  ConfigCompareScreen(ConfigurationCubit* configuration, CompareFilePicker picker = {}, QWidget* parent = nullptr);

  const std::optional<ConfigSource>& sourceA() const { return sourceA_; }
  const std::optional<ConfigSource>& sourceB() const { return sourceB_; }
  const std::vector<ConfigDiff>& diffs() const { return diffs_; }
  std::optional<size_t> selected() const { return selected_; }
  const std::optional<QString>& error() const { return error_; }

  void useCurrentConfig(bool sideA);
  QCoro::Task<> pickFile(bool sideA);
  void swapSources();
  void compare();
  void select(size_t index);

 private:
  void setSource(ConfigSource source, bool sideA);
  void rebuild();
  QWidget* sourcePanel(const QString& label, const std::optional<ConfigSource>& source, bool sideA);
  QWidget* navigator();
  QWidget* details(const ConfigDiff& diff);

  ConfigurationCubit* configuration_;
  CompareFilePicker picker_;
  std::optional<ConfigSource> sourceA_;
  std::optional<ConfigSource> sourceB_;
  std::vector<ConfigDiff> diffs_;
  std::optional<size_t> selected_;
  std::optional<QString> error_;
  bool busy_ = false;
  QWidget* content_ = nullptr;
  QVBoxLayout* page_;
};

}  // namespace oskro
