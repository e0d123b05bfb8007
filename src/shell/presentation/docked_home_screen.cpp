/*
 * Builds the docked home page: a command bar above a DockHostView that draws a shared DockLayout,
 * whose panels are built from specs that createSpec puts into a shared DockPanelRegistry. The
 * constructor places a default set of pages; once the configuration holder reports a loaded state,
 * the stored "dashboard" arrangement is restored once. After that a timer compares the exported
 * layout JSON with the last saved text and writes it to PerspectiveStore when it differs. "Add
 * Page", "Save Perspective" and "Load Perspective" run as coroutines that hold the screen in a
 * QPointer and check it after each wait. applyPages brings the registry, layout and host in line
 * with the set chosen in "Add Pages".
 */
#include "shell/presentation/docked_home_screen.h"

#include <QDebug>
#include <QEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <stdexcept>

#include "components/controls/info_bar.h"
#include "components/dialogs/content_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/dialogs/perspective_dialogs.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "core/routing/app_routes.h"
#include "core/storage/perspective_store.h"
#include "docking/model/dock_persistence.h"
#include "docking/view/dock_host_view.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/presentation/device_configuration_scope.h"
#include "shell/domain/app_holders.h"
#include "shell/presentation/app_shell.h"

namespace oskro {

namespace {

// Key under which PerspectiveStore reads and writes the last state of this screen.
const QString kDashboard = QStringLiteral("dashboard");

// Screen route for the ids whose panels come from context screens; "loader" and any unknown id
// give an empty QString.
QString routeOf(const QString& id) {
  if (id == QLatin1String("inputs")) return routes::ioSettings;
  if (id == QLatin1String("controllers")) return routes::controllers;
  if (id == QLatin1String("maps")) return routes::mapTuning;
  if (id == QLatin1String("logger")) return routes::dataLogger;
  if (id == QLatin1String("candump")) return routes::canDump;
  return {};
}

}  // namespace

// Built once on first call. The order here is the row order of "Add Pages" and the order in which
// the constructor, presentPages and applyPages walk the pages; edgeFraction, side and zone feed
// addPanel, and autoHidden pages start in the bottom strip instead.
const std::vector<DockPage>& dockPages() {
  static const std::vector<DockPage> pages = {
      {"inputs", "I/O Settings", 0.5, DockSide::left, DropZone::left, false},
      {"controllers", "Controllers", 0.5, DockSide::center, DropZone::center, false},
      {"maps", "Map Tuning", 0.4, DockSide::right, DropZone::right, false},
      {"logger", "Data Logger", 0.4, DockSide::bottom, DropZone::bottom, true},
      {"loader", "Firmware Loader", 0.3, DockSide::bottom, DropZone::bottom, false},
      {"candump", "CAN Dump", 0.3, DockSide::bottom, DropZone::bottom, true},
  };
  return pages;
}

// Any id not in the table falls back to Icon::apps.
Icon DockedHomeScreen::iconForPage(const QString& id) {
  if (id == QLatin1String("inputs")) return Icon::io;
  if (id == QLatin1String("controllers")) return Icon::controller;
  if (id == QLatin1String("maps")) return Icon::tuning;
  if (id == QLatin1String("logger")) return Icon::dataLogger;
  if (id == QLatin1String("loader")) return Icon::firmware;
  if (id == QLatin1String("candump")) return Icon::canDump;
  return Icon::apps;
}

// Only the context pointer is captured, and the screen lookup happens when the builder runs, not
// when the spec is made; a route missing from context->screens gets a placeholder page. The spec's
// side is set here per id and is separate from the side in dockPages.
DockPanelSpec DockedHomeScreen::createSpec(const QString& id) const {
  ShellContext* context = &context_;
  const auto screenFor = [context](const QString& route) -> DockPanelBuilder {
    return [context, route](QWidget* parent) -> QWidget* {
      const auto it = context->screens.find(route);
      return it != context->screens.end() ? it->second(parent) : makePlaceholderPage(route, parent);
    };
  };
  // The scope is created first so the inner screen can be built with it as parent; this relies on
  // DeviceConfigurationScope having a layout once constructed.
  if (id == QLatin1String("inputs")) {
    // The I/O settings under a transfer holder of their own.
    const DockPanelBuilder inner = screenFor(routes::ioSettings);
    return {id, QStringLiteral("I/O Settings"),
            [inner](QWidget* parent) -> QWidget* {
              auto* scope = new DeviceConfigurationScope(parent);
              scope->layout()->addWidget(inner(scope));
              return scope;
            },
            DockSide::center, std::nullopt};
  }
  if (id == QLatin1String("controllers") || id == QLatin1String("maps"))
    return {id, id == QLatin1String("maps") ? QStringLiteral("Map Tuning") : QStringLiteral("Controllers"),
            screenFor(routeOf(id)), DockSide::center, std::nullopt};
  if (id == QLatin1String("logger") || id == QLatin1String("candump"))
    return {id, id == QLatin1String("logger") ? QStringLiteral("Data Logger") : QStringLiteral("CAN Dump"),
            screenFor(routeOf(id)), DockSide::bottom, std::nullopt};
  if (id == QLatin1String("loader")) {
    return {id, QStringLiteral("Firmware Loader"),
            [](QWidget* parent) -> QWidget* {
              auto* label = new QLabel(QStringLiteral("Firmware Loader"), parent);
              label->setObjectName("firmwareLoaderPlaceholder");
              label->setAlignment(Qt::AlignCenter);
              return label;
            },
            DockSide::bottom, std::nullopt};
  }
  // Import callers in this file wrap importFromJsonString in a catch of std::exception, which
  // std::invalid_argument derives from.
  throw std::invalid_argument(("Unknown panel id: " + id).toStdString());
}

DockedHomeScreen::DockedHomeScreen(ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context), registry_(std::make_shared<DockPanelRegistry>()) {
  setObjectName("dockedHomeScreen");
  // DockLayout::empty needs the registry, so the layout is made here, after registry_ exists.
  layout_ = std::make_shared<DockLayout>(DockLayout::empty(registry_));
  for (const DockPage& page : dockPages()) {
    // "loader" and "candump" start absent and can only come in through "Add Pages". The default is
    // inputs on the left at 0.5, controllers in the center, maps on the right at 0.4 and the data
    // logger auto-hidden at the bottom.
    if (page.id == QLatin1String("loader") || page.id == QLatin1String("candump")) continue;
    // The panel is registered before it is placed, so the layout only ever holds registered ids.
    registry_->registerPanel(createSpec(page.id));
    if (page.autoHidden)
      layout_->autoHide(page.id, AutoSide::bottom);
    else
      layout_->addPanel(page.id, page.side, DockAddOptions{page.edgeFraction, page.zone});
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setObjectName("dockedHomeCommands");
  bar->setFixedHeight(40);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(6);
  // Each button's object name is its text; command() relies on this to find it with findChild.
  const auto addCommand = [&](Icon icon, const QString& text, std::function<void()> run) {
    auto* button = new QPushButton(themedIcon(icon, ThemeColors::current().text), text, bar);
    button->setObjectName(text);
    connect(button, &QPushButton::clicked, this, std::move(run));
    row->addWidget(button);
  };
  addCommand(Icon::add, QStringLiteral("Add Page"), [this] { showAddPagesDialog(); });
  addCommand(Icon::download, QStringLiteral("Save Perspective"), [this] { savePerspective(); });
  addCommand(Icon::upload, QStringLiteral("Load Perspective"), [this] { loadPerspective(); });
  row->addStretch(1);
  column->addWidget(bar);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  // The host shares layout_; any replacement of layout_ must also go to the host, as setLayout
  // does.
  host_ = new DockHostView(layout_, this);
  column->addWidget(host_, 1);

  // The timer runs only after startLastStatePolling, which itself waits until the restore is done.
  connect(&lastStateTimer_, &QTimer::timeout, this, [this] { saveLastStateIfChanged(); });
  // Without holders or a configuration holder no restore is scheduled, lastStateReady_ stays false
  // and nothing is ever saved.
  if (auto* configuration = context_.holders ? context_.holders->configurationCubit() : nullptr) {
    connect(configuration, &ConfigurationCubit::stateChanged, this,
            [this](const ConfigurationState& state) { restoreLastStateWhenConfigurationReady(state); });
    // The current state is checked too, so a configuration already loaded before the connect still
    // triggers the restore.
    restoreLastStateWhenConfigurationReady(configuration->state());
  }
}

DockedHomeScreen::~DockedHomeScreen() { lastStateTimer_.stop(); }

QPushButton* DockedHomeScreen::command(const QString& text) const { return findChild<QPushButton*>(text); }

// A new shared_ptr is made, so anyone still holding the old dockLayout() pointer keeps the old
// layout; only the host is switched over.
void DockedHomeScreen::setLayout(DockLayout layout) {
  layout_ = std::make_shared<DockLayout>(std::move(layout));
  host_->setDockLayout(layout_);
}

void DockedHomeScreen::restoreLastStateWhenConfigurationReady(const ConfigurationState& state) {
  // restoreScheduled_ makes the restore run at most once, however often the state becomes loaded
  // again; states other than ConfigurationLoaded are ignored.
  if (restoreScheduled_ || !std::holds_alternative<ConfigurationLoaded>(state)) return;
  restoreScheduled_ = true;
  restoreLastState(this);
}

// Static and given a QPointer so that after every co_await it can see whether the screen has been
// destroyed.
QCoro::Task<> DockedHomeScreen::restoreLastState(QPointer<DockedHomeScreen> self) {
  co_await timing::sleep(std::chrono::milliseconds(0));  // after the next frame
  std::optional<QString> stored;
  // A read failure is logged and treated as nothing stored, so the default layout stays and saving
  // still starts.
  try {
    QCoro::Task<std::optional<QString>> reading = PerspectiveStore::getLastStateJson(kDashboard);
    stored = co_await std::move(reading);
  } catch (const std::exception& e) {
    qDebug() << "[dock] last state unreadable:" << e.what();
  }
  if (!self) co_return;
  // An empty stored text keeps the default arrangement just like a missing one.
  if (stored && !stored->isEmpty()) {
    try {
      auto* screen = self.data();
      self->setLayout(DockPersistence::importFromJsonString(
          *stored, self->registry_, [screen](const QString& id) -> std::optional<DockPanelSpec> {
            return screen->createSpec(id);
          }));
      // Records what the restored layout exports; startLastStatePolling then writes it again with
      // force.
      self->lastSavedJson_ = self->layout_->exportPerspectiveJson();
    } catch (const std::exception& e) {
      // A stored arrangement that cannot be imported: the default stays, nothing is saved.
      qDebug() << "[dock] last state not imported:" << e.what();
      co_return;
    }
  }
  // Reached only when the import succeeded or nothing was stored; after a failed import
  // lastStateReady_ stays false and the timer is never started.
  self->lastStateReady_ = true;
  self->startLastStatePolling();
  emit self->lastStateStarted();
}

// The timer is stopped before the forced save so a pending check cannot interleave; the save runs
// now and then every kLastStateCheck (1000 ms).
void DockedHomeScreen::startLastStatePolling() {
  lastStateTimer_.stop();
  saveLastStateIfChanged(true);
  timing::start(lastStateTimer_, kLastStateCheck);
}

// Nothing is saved before the restore finished. With force false, an unchanged export returns
// early, so a layout left alone over ten ticks is written once. lastSavedJson_ is updated before
// the unawaited store call, so a failed write is not retried until the layout changes.
void DockedHomeScreen::saveLastStateIfChanged(bool force) {
  if (!lastStateReady_) return;
  const QString json = layout_->exportPerspectiveJson();
  if (!force && lastSavedJson_ == json) return;
  lastSavedJson_ = json;
  PerspectiveStore::saveLastState(kDashboard, json);  // not awaited
  emit lastStateSaved(json);
}

// A page counts only when it is both registered and placed in a container, the auto-hidden strip
// or a floating window; only ids from dockPages are considered.
QSet<QString> DockedHomeScreen::presentPages() const {
  QSet<QString> placed;
  layout_->visitContainers([&](const ContainerNodePtr& container) {
    for (const QString& id : container->panelIds) placed.insert(id);
  });
  for (const DockPage& page : dockPages())
    if (layout_->isAutoHidden(page.id)) placed.insert(page.id);
  for (const QString& id : host_->floatingPanelIds()) placed.insert(id);
  QSet<QString> present;
  for (const DockPage& page : dockPages())
    if (registry_->has(page.id) && placed.contains(page.id)) present.insert(page.id);
  return present;
}

// Chosen pages not present are registered and added with no edge fraction; pages not chosen but
// registered are removed everywhere; chosen and present pages are left as they are. Example:
// present {inputs, controllers, maps, logger}, chosen {inputs, controllers, candump}: candump is
// added at the bottom, maps and logger go.
void DockedHomeScreen::applyPages(const QSet<QString>& chosen) {
  const QSet<QString> present = presentPages();
  for (const DockPage& page : dockPages()) {
    if (chosen.contains(page.id) && !present.contains(page.id)) {
      registry_->registerPanel(createSpec(page.id));
      layout_->addPanel(page.id, page.side, DockAddOptions{std::nullopt, page.zone});
    } else if (!chosen.contains(page.id) && registry_->has(page.id)) {
      registry_->unregister(page.id);
      layout_->removePanel(page.id);
      layout_->removeFromAutoHidden(page.id);
      host_->forgetPanel(page.id);  // a floating window goes with its page
    }
  }
  // One rebuild after all changes, then an ordinary save that only writes when the export differs.
  host_->rebuild();
  saveLastStateIfChanged();
}

// The dialog is awaited, so the screen may be gone when it ends; a dismissed dialog gives no set
// and changes nothing.
QCoro::Task<> DockedHomeScreen::showAddPagesDialog() {
  QPointer<DockedHomeScreen> self(this);
  QCoro::Task<std::optional<QSet<QString>>> asking = oskro::showAddPagesDialog(QPointer<QWidget>(this), presentPages());
  const std::optional<QSet<QString>> chosen = co_await std::move(asking);
  if (!self || !chosen) co_return;
  self->applyPages(*chosen);
}

QCoro::Task<> DockedHomeScreen::savePerspective() {
  // The dialog gets the layout JSON as it is at the press.
  QCoro::Task<> saving = showExportPerspectiveDialog(this, PerspectiveEnum::dashboard, layout_->exportPerspectiveJson());
  co_await std::move(saving);
}

QCoro::Task<> DockedHomeScreen::loadPerspective() {
  QPointer<DockedHomeScreen> self(this);
  // Called with the text the import dialog accepted. On success a forced save follows even if the
  // text equals the last saved one, but it still does nothing while lastStateReady_ is false.
  QCoro::Task<> loading = showImportPerspectiveDialog(this, PerspectiveEnum::dashboard, [self](const QString& text) {
    if (!self) return;
    try {
      auto* screen = self.data();
      self->setLayout(DockPersistence::importFromJsonString(
          text, self->registry_, [screen](const QString& id) -> std::optional<DockPanelSpec> {
            return screen->createSpec(id);
          }));
    } catch (const std::exception& e) {
      // The layout stays as it was and nothing is saved.
      InfoBar::showOn(self, QString::fromUtf8(e.what()), InfoBarSeverity::error);
      return;
    }
    self->saveLastStateIfChanged(true);
  });
  co_await std::move(loading);
}

namespace {

// One page of "Add Pages".
class AddPageRow : public QWidget {
 public:
  // chosen points to the set owned by the dialog coroutine and shared by all rows; initially
  // records whether the page was present when the dialog opened.
  AddPageRow(const DockPage& page, bool initially, QSet<QString>* chosen, QWidget* parent)
      : QWidget(parent), page_(page), initially_(initially), chosen_(chosen) {
    setObjectName(page.id);
    setMinimumHeight(40);
    setCursor(Qt::PointingHandCursor);
  }
  // Present and unchosen gives "will close", absent and chosen "add", present and chosen "check",
  // absent and unchosen nothing.
  QString trailing() const {
    const bool in = chosen_->contains(page_.id);
    if (initially_ && !in) return QStringLiteral("will close");
    if (!initially_ && in) return QStringLiteral("add");
    if (initially_ && in) return QStringLiteral("check");
    return {};
  }

 protected:
  // Chosen rows get an accent fill at 15% alpha with an accent border; unchosen rows are filled
  // only while hovered. The title box ends 140 px before the right edge to leave room for the
  // mark.
  void paintEvent(QPaintEvent*) override {
    const ThemeColors colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    const bool in = chosen_->contains(page_.id);
    if (in) {
      QColor tint = colors.accentBrush;
      tint.setAlphaF(0.15);
      painter.fillPath(frame, tint);
      painter.strokePath(frame, QPen(colors.accentBrush, 1));
    } else if (hovered_) {
      painter.fillPath(frame, colors.cardHover);
    }
    paintIcon(painter, DockedHomeScreen::iconForPage(page_.id), QRectF(12, (height() - 18) / 2.0, 18, 18), colors.text);
    painter.setPen(colors.text);
    painter.drawText(QRectF(40, 0, width() - 140, height()), Qt::AlignVCenter | Qt::AlignLeft, page_.title);
    const QString mark = trailing();
    if (mark == QLatin1String("will close")) {
      QFont small = font();
      small.setPixelSize(11);
      painter.setFont(small);
      painter.setPen(colors.secondaryText);
      painter.drawText(QRectF(width() - 100, 0, 88, height()), Qt::AlignVCenter | Qt::AlignRight, mark);
    } else if (!mark.isEmpty()) {
      paintIcon(painter, mark == QLatin1String("add") ? Icon::add : Icon::check,
                QRectF(width() - 30, (height() - 18) / 2.0, 18, 18), colors.accentBrush);
    }
  }
  void enterEvent(QEnterEvent*) override {
    hovered_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hovered_ = false;
    update();
  }
  // A press only toggles membership in the shared set; the screen reads the set only when "Apply"
  // is pressed.
  void mousePressEvent(QMouseEvent*) override {
    if (chosen_->contains(page_.id))
      chosen_->remove(page_.id);
    else
      chosen_->insert(page_.id);
    update();
  }

 private:
  DockPage page_;
  bool initially_;
  QSet<QString>* chosen_;
  bool hovered_ = false;
};

}  // namespace

// Widgets that are not rows of "Add Pages" give an empty string.
QString addPagesRowMark(QWidget* row) {
  auto* page = dynamic_cast<AddPageRow*>(row);
  return page ? page->trailing() : QString();
}

QCoro::Task<std::optional<QSet<QString>>> showAddPagesDialog(QPointer<QWidget> context, QSet<QString> present) {
  if (!context) co_return std::nullopt;
  // Starts as the present set, so a row that is never pressed keeps its page as it is.
  auto chosen = std::make_shared<QSet<QString>>(present);
  // Held in a QPointer because the dialog, parented to the context's window, may be deleted while
  // it is awaited.
  QPointer<ContentDialog> dialog = new ContentDialog(QStringLiteral("Add Pages"), context->window());
  dialog->setObjectName("addPagesDialog");
  dialog->setMaximumContentSize(460, 560);
  dialog->setMinimumWidth(400);
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  for (const DockPage& page : dockPages()) column->addWidget(new AddPageRow(page, present.contains(page.id), chosen.get(), list));
  column->addStretch(1);
  auto* scroller = new QScrollArea;
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidgetResizable(true);
  scroller->setWidget(list);
  scroller->setFixedHeight(320);
  dialog->body()->addWidget(scroller);
  // The button callbacks capture the plain pointer; the buttons belong to the dialog.
  QDialog* raw = dialog;
  dialog->addButton(QStringLiteral("Cancel"), false, [raw] { raw->reject(); });
  dialog->addButton(QStringLiteral("Apply"), true, [raw] { raw->accept(); });
  dialog->open();
  co_await untilDialogEnded(dialog);
  std::optional<QSet<QString>> result;
  // A dialog deleted during the wait gives nullopt; otherwise only Accepted gives the set, while
  // "Cancel" or Escape give nullopt.
  if (dialog) {
    if (dialog->result() == QDialog::Accepted) result = *chosen;
    dialog->deleteLater();
  }
  co_return result;
}

}  // namespace oskro
