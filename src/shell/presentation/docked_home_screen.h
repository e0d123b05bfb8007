#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "components/icons/icons.h"
#include "docking/model/dock_layout.h"
#include "docking/model/dock_panel_registry.h"
#include "docking/model/dock_types.h"
#include "model/config/configuration_state.h"
#include "shell/presentation/shell_context.h"

class QPushButton;

namespace oskro {

class DockHostView;
class ContentDialog;

// One page of the docked home.
struct DockPage {
  QString id;
  QString title;
  double edgeFraction;
  DockSide side;
  DropZone zone;
  bool autoHidden;
};

// The six pages in their order.
const std::vector<DockPage>& dockPages();

// The page at "/advanced": pages of the application side by side in one docking area, with
// "Add Page", "Save Perspective" and "Load Perspective"; the arrangement is kept as the
// "dashboard" last state once a configuration is loaded.
class DockedHomeScreen : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kLastStateCheck{1000};

  explicit DockedHomeScreen(ShellContext& context, QWidget* parent = nullptr);
  ~DockedHomeScreen() override;

  DockHostView* host() const { return host_; }
  const std::shared_ptr<DockLayout>& dockLayout() const { return layout_; }
  const std::shared_ptr<DockPanelRegistry>& registry() const { return registry_; }
  bool lastStateReady() const { return lastStateReady_; }
  const std::optional<QString>& lastSavedJson() const { return lastSavedJson_; }
  QPushButton* command(const QString& text) const;

  // The spec of a page id; throws std::invalid_argument "Unknown panel id: <id>" for others.
  DockPanelSpec createSpec(const QString& id) const;
  static Icon iconForPage(const QString& id);
  // The pages present now: registered and placed (a container, a strip, a floating window).
  QSet<QString> presentPages() const;
  // Adds and removes pages so that exactly `chosen` of the six are present, then checks the save.
  void applyPages(const QSet<QString>& chosen);

 signals:
  // The last state was restored (or found empty) and saving has started.
  void lastStateStarted();
  // A layout text went to the store.
  void lastStateSaved(const QString& json);

 private:
  void setLayout(DockLayout layout);
  void restoreLastStateWhenConfigurationReady(const ConfigurationState& state);
  static QCoro::Task<> restoreLastState(QPointer<DockedHomeScreen> self);
  void startLastStatePolling();
  void saveLastStateIfChanged(bool force = false);
  QCoro::Task<> showAddPagesDialog();
  QCoro::Task<> savePerspective();
  QCoro::Task<> loadPerspective();

  ShellContext& context_;
  std::shared_ptr<DockPanelRegistry> registry_;
  std::shared_ptr<DockLayout> layout_;
  DockHostView* host_;
  bool restoreScheduled_ = false;
  bool lastStateReady_ = false;
  QTimer lastStateTimer_;
  std::optional<QString> lastSavedJson_;
};

// "Add Pages": the six pages, each toggled by a press; "Apply" gives the chosen set.
QCoro::Task<std::optional<QSet<QString>>> showAddPagesDialog(QPointer<QWidget> context, QSet<QString> present);

// What a row of "Add Pages" shows at its right: "will close", "add", "check" or nothing.
QString addPagesRowMark(QWidget* row);

}  // namespace oskro
