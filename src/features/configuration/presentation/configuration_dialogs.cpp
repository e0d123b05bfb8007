/*
 * Implements the confirmation dialogs declared in the header on top of one coroutine helper, ask,
 * which builds a ContentDialog with a message and a row of buttons, waits until it ends and
 * returns the result bound to the clicked button. Each public coroutine awaits ask, or builds its
 * own dialog for backup and restore or for a failed write. After every co_await it checks the
 * QPointer context and cubit again before calling DeviceConfigurationCubit, since either may be
 * destroyed while a dialog or transfer is pending. Ended dialogs are released with deleteLater,
 * guarded by their QPointer.
 */
#include "features/configuration/presentation/configuration_dialogs.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "components/dialogs/content_dialog.h"
#include "features/device_backup_restore/presentation/device_backup_restore_screen.h"
#include "components/dialogs/dialog_end.h"
#include "components/dialogs/perspective_dialogs.h"
#include "core/routing/router.h"
#include "core/storage/storage_paths.h"
#include "features/configuration/domain/device_configuration_cubit.h"
#include "features/controllers/presentation/invalid_controller_assignments_dialog.h"
#include "model/config/config_deserialize.h"

namespace oskro {

namespace {

// Plain text stops a message from being read as rich text; word wrap keeps long messages inside
// the dialog's maximum content width.
QLabel* textLabel(const QString& text, const QString& name) {
  auto* label = new QLabel(text);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// One button of ask: its caption, whether it is drawn as the accent button, and the value ask
// returns when it is clicked.
struct Choice {
  QString text;
  bool accent;
  std::optional<bool> result;  // none: closes without a result
};

// A question with a text and a row of buttons; the chosen button's result, none for a
// button without one, Escape, or a context that went away.
QCoro::Task<std::optional<bool>> ask(QPointer<QWidget> context, QString name, QString title, QString text,
                                     std::vector<Choice> choices) {
  // Without a context there is no window to parent the dialog to, so the question ends with no
  // result, just like Escape.
  if (!context) co_return std::nullopt;
  QPointer<ContentDialog> dialog = new ContentDialog(title, context->window());
  dialog->setObjectName(name);
  dialog->setMinimumWidth(420);
  dialog->setMaximumContentSize(560, 600);
  dialog->body()->addWidget(textLabel(text, QStringLiteral("dialogMessage")));
  // The buttons' lambdas share this optional with the coroutine; it stays empty when the dialog
  // closes by Escape, so ask then returns nullopt.
  auto answer = std::make_shared<std::optional<bool>>();
  QDialog* raw = dialog;
  for (const auto& choice : choices) {
    dialog->addButton(choice.text, choice.accent, [raw, answer, result = choice.result] {
      *answer = result;
      // This tests whether a result is present, not its value: a false result still accepts.
      // Accept or reject only decides how the dialog ends, since the value returned comes from
      // answer.
      if (result)
        raw->accept();
      else
        raw->reject();
    });
  }
  // open() shows the dialog and returns at once; the coroutine then suspends until the dialog has
  // ended.
  dialog->open();
  co_await untilDialogEnded(dialog);
  // The dialog may already be destroyed, for example together with its parent window, so it is
  // released only when the QPointer still holds it.
  if (dialog) dialog->deleteLater();
  co_return *answer;
}

// The buttons of each question, in their order (built outside the coroutines).
std::vector<Choice> downloadChoices() {
  // The list order is the buttons' order. Cancel gives false rather than none, and callers treat
  // false, none and Escape alike through a check for true.
  return {{QStringLiteral("Cancel"), false, false}, {QStringLiteral("Download"), true, true}};
}
// The result is the reboot flag: "Erase" gives false (erase only), "Erase & Reboot" gives true,
// and Cancel gives none, which stops before any erase.
std::vector<Choice> eraseChoices() {
  return {{QStringLiteral("Erase"), true, false},
          {QStringLiteral("Erase & Reboot"), true, true},
          {QStringLiteral("Cancel"), false, std::nullopt}};
}
std::vector<Choice> writeChoices() {
  return {{QStringLiteral("Write Only"), true, false},
          {QStringLiteral("Write & Reboot"), true, true},
          {QStringLiteral("Cancel"), false, std::nullopt}};
}
// Only "Write Anyway" gives true; Cancel and Escape both leave the write stopped.
std::vector<Choice> readProblemsChoices() {
  return {{QStringLiteral("Cancel"), false, std::nullopt}, {QStringLiteral("Write Anyway"), true, true}};
}

// Controller parameters that still point to deleted inputs or outputs: the user sees them
// and goes on only with "Write Anyway"; a chosen finding opens its parameter through `router`.
QCoro::Task<bool> controllerAssignmentsAccepted(QPointer<QWidget> context, std::shared_ptr<ConfigDeserialize> config,
                                                QPointer<Router> router) {
  const QString confirmText = QStringLiteral("Write Anyway");
  // The caption passed here is the dialog's confirming choice; the result is true only when the
  // user goes on with it.
  const bool accepted = co_await showInvalidControllerAssignmentsDialog(context, config, confirmText, router);
  co_return accepted;
}

// The problems a read left in a configuration, one line each (at most a few elements).
QString readProblemsText(const ConfigDeserialize& config) {
  QStringList lines;
  lines << QStringLiteral("This configuration was not read completely:");
  // With 8 skipped elements, the loop lists the first 5 and the next line adds "- and 3 more";
  // with 5 or fewer, that line is left out.
  constexpr int kShown = 5;
  for (int i = 0; i < config.skippedElements.size() && i < kShown; ++i)
    lines << QStringLiteral("- ") + config.skippedElements[i];
  if (config.skippedElements.size() > kShown)
    lines << QStringLiteral("- and %1 more").arg(config.skippedElements.size() - kShown);
  // The checksum line is added whether or not elements were skipped, so a configuration with only
  // a bad checksum still gets a list.
  if (config.checksumMismatch) lines << QStringLiteral("- its checksum did not match its content");
  lines << QString();
  lines << QStringLiteral("Writing it replaces the configuration on the device; what could not be read "
                          "will be gone from the device.");
  lines << QStringLiteral("Do you want to write it anyway?");
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

QCoro::Task<bool> dialogForDownloadFirmwareFromDevice(const ConfigurationState&, QPointer<QWidget> context,
                                                      QPointer<DeviceConfigurationCubit> cubit,
                                                      std::function<void()> onConfirmed) {
  const std::optional<bool> choice = co_await ask(
      context, QStringLiteral("downloadConfigDialog"), QStringLiteral("Donwload config?"),
      QStringLiteral("Do you want to download configuration?"), downloadChoices());
  // Cancel gives false and Escape gives none; both end here without running onConfirmed.
  if (choice != true) co_return false;
  // onConfirmed runs before the read starts, and even when the cubit is already gone.
  if (onConfirmed) onConfirmed();
  if (!cubit) co_return true;
  // A read that gives nothing publishes nothing, yet the function still returns true because the
  // user confirmed.
  const std::optional<QByteArray> data = co_await cubit->readConfiguration(true);
  if (data) {
    // The bytes are saved as a backup before they are published; the cubit is checked again
    // because it may have been destroyed during the read.
    saveDownloadedConfigBackup(*data);
    if (cubit) cubit->completeConfigurationRead(*data);
  }
  co_return true;
}

QCoro::Task<> dialogFoBackupRestoreDevice(const ConfigurationState&, QPointer<QWidget> context,
                                          QPointer<DeviceConfigurationCubit> cubit) {
  if (!context) co_return;
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Device Backup & Restore"), context->window());
  dialog->setObjectName(QStringLiteral("backupRestoreDialog"));
  dialog->setMinimumWidth(450);
  dialog->setMaximumContentSize(650, 630);
  auto* screen = new DeviceBackupRestoreScreen;
  dialog->body()->addWidget(screen, 1);
  QDialog* raw = dialog;
  QPushButton* close = dialog->addButton(QStringLiteral("Close"), true, [raw] { raw->reject(); });
  // A running backup or restore keeps the dialog open until it has ended.
  screen->holdOpenWhileBusy(dialog);
  // Disabling Close while the screen is busy matches holdOpenWhileBusy, so neither the button nor
  // Escape ends a running backup or restore.
  QObject::connect(screen, &DeviceBackupRestoreScreen::busyChanged, close, [close](bool busy) { close->setEnabled(!busy); });
  dialog->resize(650, 630);
  dialog->open();
  co_await untilDialogEnded(dialog);
  // Close rejects, so only an Accepted result set by the screen leads to a new read below.
  const bool withResult = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  // The backup and restore screen closes with a result after a restore.
  if (withResult && cubit) cubit->readConfiguration();
}

QCoro::Task<> confirmEraseDialog(const ConfigurationState&, QPointer<QWidget> context,
                                 QPointer<DeviceConfigurationCubit> cubit) {
  const std::optional<bool> reboot = co_await ask(
      context, QStringLiteral("eraseConfigDialog"), QStringLiteral("Erase Configuration"),
      QStringLiteral("This action will erase the configuration from device.\nAre you sure you want to continue?"),
      eraseChoices());
  // No result means Cancel or Escape, and nothing is erased; a context or cubit that vanished
  // while the question was open stops it too.
  if (!reboot || !context || !cubit) co_return;
  const bool erased = co_await cubit->eraseConfiguration();
  // A unit whose erase failed is not restarted blindly.
  if (*reboot && erased && context && cubit) co_await cubit->resetDevice();
}

QCoro::Task<bool> confirmWriteDespiteReadProblems(QPointer<QWidget> context, std::shared_ptr<ConfigDeserialize> config) {
  // A missing configuration, or one without read problems, passes without opening a dialog.
  if (!config || !config->hasReadProblems()) co_return true;
  const std::optional<bool> goOn =
      co_await ask(context, QStringLiteral("readProblemsDialog"), QStringLiteral("Configuration read with problems"),
                   readProblemsText(*config), readProblemsChoices());
  // Cancel and Escape both give none, which counts as a refusal.
  co_return goOn == true;
}

QCoro::Task<> confirmWriteDialog(const ConfigurationState& state, QPointer<QWidget> context,
                                 QPointer<DeviceConfigurationCubit> cubit, QPointer<Router> router) {
  // The shared_ptr keeps this configuration alive across the awaits below, even if the state
  // changes meanwhile.
  const std::shared_ptr<ConfigDeserialize> config = ConfigurationStateX::config(state);
  if (!config) co_return;
  // The checks run in order, and each refusal, or a context lost during a wait, ends the chain
  // before the next dialog opens.
  const bool assignmentsAccepted = co_await controllerAssignmentsAccepted(context, config, router);
  if (!assignmentsAccepted || !context) co_return;
  const bool problemsAccepted = co_await confirmWriteDespiteReadProblems(context, config);
  if (!problemsAccepted || !context) co_return;
  const std::optional<bool> reboot = co_await ask(
      context, QStringLiteral("writeConfigDialog"), QStringLiteral("Write Configuration"),
      QStringLiteral("Do you want to write configuration?\nChoose whether to reboot after writing."),
      writeChoices());
  // No result means Cancel or Escape, and nothing is written.
  if (!reboot || !context || !cubit) co_return;
  const bool written = co_await cubit->writeConfiguration(config);
  // A unit whose write failed keeps running: a restart would leave it without configuration.
  if (*reboot && written && context && cubit) co_await cubit->resetDevice();
}

QCoro::Task<> showWriteConfigurationFailedDialog(QPointer<QWidget> context, QPointer<DeviceConfigurationCubit> cubit,
                                                 DeviceConfigurationWriteFailed failed) {
  if (!context) co_return;
  QPointer<ContentDialog> dialog =
      new ContentDialog(QStringLiteral("Could not write config to device"), context->window());
  dialog->setObjectName(QStringLiteral("writeFailedDialog"));
  dialog->setMinimumWidth(420);
  dialog->setMaximumContentSize(520, 600);
  dialog->body()->addWidget(textLabel(failed.message, QStringLiteral("dialogMessage")));
  if (failed.configurationErased) {
    auto* erased = textLabel(QStringLiteral("The configuration on the device was erased before the write failed: "
                                            "the device now has no configuration. Retry writes the same "
                                            "configuration again."),
                             QStringLiteral("configurationErasedNotice"));
    erased->setProperty("role", "error");
    dialog->body()->addWidget(erased);
  }
  // Only Retry sets this flag; Close and Escape leave it false.
  auto retry = std::make_shared<bool>(false);
  QDialog* raw = dialog;
  dialog->addButton(QStringLiteral("Close"), false, [raw] { raw->reject(); });
  dialog->addButton(QStringLiteral("Retry"), true, [raw, retry] {
    *retry = true;
    raw->accept();
  });
  dialog->open();
  co_await untilDialogEnded(dialog);
  if (dialog) dialog->deleteLater();
  // failed is moved into retryWrite, which is started but not awaited, and only while the cubit
  // still exists.
  if (*retry && cubit) cubit->retryWrite(std::move(failed));
}

}  // namespace oskro
