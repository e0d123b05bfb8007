/*
 * Keeps one process-wide file-dialog implementation in a function-local static; setShared replaces
 * it and shared returns the current one, null before any is set.
 */
#include "features/configuration/domain/config_file_dialogs.h"

namespace oskro {

namespace {
std::shared_ptr<ConfigFileDialogs>& sharedDialogs() {
  static std::shared_ptr<ConfigFileDialogs> dialogs;
  return dialogs;
}
}  // namespace

void ConfigFileDialogs::setShared(std::shared_ptr<ConfigFileDialogs> dialogs) { sharedDialogs() = std::move(dialogs); }

std::shared_ptr<ConfigFileDialogs> ConfigFileDialogs::shared() { return sharedDialogs(); }

}  // namespace oskro
