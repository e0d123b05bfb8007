/*
 * Builds the application and the root of its view tree. startApplication runs start-up in order
 * and fills the shell context with a screen factory per route, keeping any factory the caller
 * supplied. It then places an AppShell in the window. AppShell follows the router's location and
 * swaps between the router's error label, the login screen and MyHomePage. MyHomePage's child
 * comes from the context's factory for the route, or from a placeholder page. Application owns the
 * long-lived objects.
 */
#include "shell/presentation/app_shell.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

#include "components/icons/icons.h"
#include "components/theme/app_style.h"
#include "components/window/app_window.h"
#include "components/window/title_bar.h"
#include "core/base/app_info.h"
#include "shell/domain/service_registration.h"
#include "core/routing/app_routes.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/app_router.h"
#include "core/routing/router.h"
#include "core/storage/kv_store.h"
#include "core/storage/storage_bootstrap.h"
#include "core/storage/storage_paths.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/presentation/device_configuration_screen.h"
#include "features/can_dump/presentation/can_dump_screen.h"
#include "features/datalogger/presentation/data_logger_screen.h"
#include "features/configuration/presentation/native_config_file_dialogs.h"
#include "features/expert_mode/presentation/config_compare_screen.h"
#include "features/expert_mode/presentation/pressure_calculator_screen.h"
#include "features/expert_mode/presentation/segment_reader_screen.h"
#include "features/controller_settings/presentation/controller_page.h"
#include "features/io_settings/presentation/io_map_view.h"
#include "features/io_settings/presentation/io_settings_screen.h"
#include "features/parameter_tree/presentation/parameter_editor.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/presentation/docked_home_screen.h"
#include "shell/presentation/home_screen.h"
#include "shell/presentation/live_data_entry.h"
#include "shell/presentation/status_bar.h"
#include "shell/presentation/my_home_page.h"
#include "features/login/domain/auth_controller.h"
#include "features/loader/presentation/loader_screen.h"
#include "features/map_tuning/presentation/map_tuning_screen.h"
#include "features/login/presentation/login_screen.h"
#include "features/settings/presentation/settings_screen.h"

namespace oskro {

namespace {

// Used only for placeholder pages. An unknown route shows the route string itself, and both the
// home and advanced routes read "Home".
QString pageTitle(const QString& route) {
  static const std::map<QString, QString> titles = {
      {routes::home, "Home"},
      {routes::advanced, "Home"},
      {routes::controllers, "Controller"},
      {routes::ioSettings, "I/O Settings"},
      {routes::mapTuning, "Tuning"},
      {routes::settings, "Settings"},
      {routes::dataLogger, "Data Logger"},
      {routes::canDump, "Can Dump"},
      {routes::firmwareLoader, "Firmware Loader"},
      {routes::pressureCalculator, "Pressure Calculator"},
      {routes::segmentReader, "Segment Reader"},
      {routes::configCompare, "Config Compare"},
      {routes::configuration, "Configuration"},
  };
  const auto it = titles.find(route);
  return it == titles.end() ? route : it->second;
}

}  // namespace

QWidget* makePlaceholderPage(const QString& route, QWidget* parent) {
  auto* page = new QWidget(parent);
  // The object name and the "route" property identify the page and the route it stands for.
  page->setObjectName("placeholderPage");
  page->setProperty("route", route);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(24, 20, 24, 20);
  auto* title = new QLabel(pageTitle(route), page);
  QFont font = title->font();
  font = AppStyle::scaled(font, 1.8);
  font.setBold(true);
  title->setFont(font);
  title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 600;"));
  layout->addWidget(title);
  layout->addStretch(1);
  return page;
}

AppShell::AppShell(ShellContext& context, QWidget* parent)
    : QWidget(parent), context_(context), layout_(new QVBoxLayout(this)) {
  setObjectName("appShell");
  setLayoutDirection(Qt::LeftToRight);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  connect(context_.router, &Router::locationChanged, this, &AppShell::show);
  // The signal reports only later changes, so the current location is shown at once.
  show(context_.router->location());
}

void AppShell::clear() {
  // Whichever of the three pages exist are taken out of the layout, hidden, and deleted later from
  // the event loop.
  for (QWidget* w : {static_cast<QWidget*>(login_.data()), static_cast<QWidget*>(home_.data()),
                     static_cast<QWidget*>(error_.data())}) {
    if (!w) continue;
    layout_->removeWidget(w);
    w->hide();
    w->deleteLater();
  }
  login_ = nullptr;
  home_ = nullptr;
  error_ = nullptr;
  // Clearing the route makes the next show build a new child even when the path is unchanged.
  shownRoute_.clear();
}

QWidget* AppShell::makeScreen(const QString& route, QWidget* parent) {
  const auto it = context_.screens.find(route);
  // A registered factory wins, and any other route gets a placeholder page.
  return it != context_.screens.end() ? it->second(parent) : makePlaceholderPage(route, parent);
}

void AppShell::show(const RouterLocation& location) {
  // A router error replaces every page, whatever the path is.
  if (context_.router->error()) {
    clear();
    error_ = new QLabel(QStringLiteral("Page not found\n\n") + *context_.router->error(), this);
    error_->setObjectName("routerError");
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    layout_->addWidget(error_);
    return;
  }
  if (location.path == routes::login) {
    // An existing login screen is kept, so a repeated login location does not rebuild it.
    if (login_) return;
    clear();
    login_ = new LoginScreen(*context_.auth, *context_.router, context_.window, this);
    layout_->addWidget(login_);
    return;
  }
  // The home page survives route changes, and only its child is replaced.
  if (!home_) {
    clear();
    home_ = new MyHomePage(context_, this);
    layout_->addWidget(home_);
  }
  // The same path with a child already present is a no-op, so a re-emitted location does not
  // rebuild the screen.
  if (shownRoute_ == location.path && home_->child()) return;
  shownRoute_ = location.path;
  // The new screen is made with home_ as its parent and handed to setChild.
  home_->setChild(makeScreen(location.path, home_));
}

Application::~Application() {
  // Screens first: they refer to the holders, the router and the login state.
  window.reset();
  holders.reset();
  router.reset();
  auth.reset();
}

void installAppLifecycleObserver() {
  // The cast fails when the application is not a QGuiApplication, and then nothing is connected.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return;
  // Both connections use app as their context object, so they end when the application object
  // goes.
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app, [](Qt::ApplicationState state) {
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) AppLifecycleObserver::onHiddenOrPaused();
  });
  // The task from onDetached is not awaited here.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { AppLifecycleObserver::onDetached(); });
}

QCoro::Task<std::unique_ptr<Application>> startApplication(StartOptions options) {
  auto app = std::make_unique<Application>();
  // The installed version is read before anything else needs it.
  qDebug() << "[main] starting" << AppInfo::title() << AppInfo::version() << AppInfo::buildNumber();
  // The window draws every icon from the icon font; it does not open without it.
  if (const QString error = loadIconFont(); !error.isEmpty()) throw std::runtime_error(error.toStdString());
  // The key-value store's root is set before any later start-up step runs.
  KvStore::setRoot(getPersistentStoragePath(QStringLiteral("hive_boot")));
  // A null port registers the mock repositories, so the services exist before any unit is opened.
  co_await configureSerialPort(nullptr);
  app->auth = co_await AuthController::create();
  co_await StorageBootstrap::initForDevice();
  // The router is built from the login state, which is why it comes after AuthController::create.
  app->router.reset(buildAppRouter(*app->auth));

  app->window = std::make_unique<AppWindow>();
  app->window->setWindowTitle(AppInfo::title());
  app->window->setMinimumSize(500, 600);
  app->window->setCloseConfirmation(nullptr);
  app->window->setCloseIntercepted(true);
  app->window->titleBar()->hide();  // every screen draws its own top row
  app->window->resize(1280, 800);

  installAppLifecycleObserver();
  // The configuration holder opens and saves files through the desktop's dialogs.
  if (!ConfigFileDialogs::shared()) ConfigFileDialogs::setShared(std::make_shared<NativeConfigFileDialogs>(app->window.get()));

  // The context holds raw pointers to objects that Application owns. Application lives on the
  // heap, so these pointers and &app->context stay valid after the unique_ptr is returned.
  app->holders = std::make_unique<AppHolders>(std::move(options.holders));
  app->context.holders = app->holders.get();
  app->context.router = app->router.get();
  app->context.auth = app->auth.get();
  app->context.window = app->window.get();
  // The caller's screens go in first; the defaults below fill only the routes still missing.
  app->context.screens = std::move(options.screens);
  // The settings screen is shown on its route and in the pane's settings dialog.
  if (!app->context.screens.count(routes::settings))
    app->context.screens[routes::settings] = [](QWidget* parent) -> QWidget* { return new Settings(parent); };
  // The expert tools; the pressure calculator's page makes its own holder on every visit.
  ShellContext* context = &app->context;
  // provide leaves a route alone when the caller has already given it a factory.
  const auto provide = [&](const QString& route, ScreenFactory factory) {
    if (!app->context.screens.count(route)) app->context.screens[route] = std::move(factory);
  };
  provide(routes::configCompare, [context](QWidget* parent) -> QWidget* {
    return new ConfigCompareScreen(context->holders->configurationCubit(), {}, parent);
  });
  provide(routes::segmentReader, [context](QWidget* parent) -> QWidget* {
    return new SegmentReaderScreen(context->holders->serialDeviceCubit(), parent);
  });
  provide(routes::pressureCalculator, [context](QWidget* parent) -> QWidget* {
    return new PressureCalculatorScreen(context->holders->serialDeviceCubit(), context->holders->configurationCubit(), parent);
  });
  provide(routes::ioSettings, [context](QWidget* parent) -> QWidget* {
    return new IoSettingsScreen(context->holders->configurationCubit(), parent);
  });
  // The "Map" rows of map inputs and outputs in every parameter tree.
  ParameterEditor::setMapEditorView([holders = QPointer<AppHolders>(app->holders.get())](
                                        IoMapWidget* map, IODeviceModel*, QWidget* parent) -> QWidget* {
    // The holders are tracked through a QPointer. Once they are gone, the map view gets no
    // serial-device holder.
    return IoMapView::create(map, holders ? &holders->serialDeviceCubit() : nullptr, parent);
  });
  provide(routes::controllers, [context](QWidget* parent) -> QWidget* {
    return new ControllerPage(context->holders->configurationCubit(), context->router, parent);
  });
  // The transmission setup form of the loaded configuration.
  provide(routes::configuration, [context](QWidget* parent) -> QWidget* {
    TransmissionConfigCubit* cubit = context->holders->transmissionConfigCubit();
    // When there is no transmission configuration holder, the route shows its placeholder page
    // instead.
    return cubit ? new DeviceConfigurationScreen(*cubit, parent) : makePlaceholderPage(routes::configuration, parent);
  });
  // The firmware loader page makes its own holder on every visit.
  provide(routes::firmwareLoader, [context](QWidget* parent) -> QWidget* {
    return new LoaderScreen(&context->holders->serialDeviceCubit(), parent);
  });
  // The CAN dump page; its capture ends when the page goes.
  provide(routes::canDump, [context](QWidget* parent) -> QWidget* {
    return new CanDumpScreen(context->holders->candumpBloc(), context->holders->serialDeviceCubit(),
                             context->holders->configurationCubit(), parent);
  });
  // The data logger page; its record outlives the page.
  provide(routes::dataLogger, [context](QWidget* parent) -> QWidget* {
    AppHolders& h = *context->holders;
    return new DataLoggerScreen({&h.dataLoggerCubit(), &h.deviceLiveDataBloc(), &h.serialDeviceCubit(), h.configurationCubit()},
                                parent);
  });
  // The home page with the units and the configuration files.
  provide(routes::home, [context](QWidget* parent) -> QWidget* { return new HomeScreen(*context, parent); });
  provide(routes::advanced, [context](QWidget* parent) -> QWidget* { return new DockedHomeScreen(*context, parent); });
  // Map tuning; "Add Screen" docks the screens registered for their routes, else the placeholder.
  provide(routes::mapTuning, [context](QWidget* parent) -> QWidget* {
    // screenOf looks the factory up when the docked screen is made, not when the tuning screen is.
    // So later registrations count, and an empty factory falls back to the placeholder.
    const auto screenOf = [context](QString route) {
      return [context, route](QWidget* parent) -> QWidget* {
        const auto it = context->screens.find(route);
        return it != context->screens.end() && it->second ? it->second(parent) : makePlaceholderPage(route, parent);
      };
    };
    MapTuningScreen::Holders holders;
    holders.mapTuning = &context->holders->mapTuningCubit();
    holders.configuration = context->holders->configurationCubit();
    holders.deviceConfiguration = &context->holders->deviceConfigurationCubit();
    holders.serialDevice = &context->holders->serialDeviceCubit();
    holders.router = context->router;
    holders.customScreens = {screenOf(routes::controllers), screenOf(routes::ioSettings), screenOf(routes::dataLogger)};
    return new MapTuningScreen(std::move(holders), parent);
  });
  // The caller's actions are moved in first, and only the empty ones receive the defaults below.
  app->context.actions = std::move(options.actions);
  // The live transmission values under the page.
  if (!app->context.actions.makeTransmissionStatusBar) {
    app->context.actions.makeTransmissionStatusBar = [context](QWidget* parent) {
      return makeTransmissionStatusBar(*context, parent);
    };
  }
  // The status strip along the bottom.
  if (!app->context.actions.makeStatusBar) {
    app->context.actions.makeStatusBar = [context](QWidget* parent) -> QWidget* { return new StatusBar(*context, parent); };
  }
  // The router goes home before the shell exists, so AppShell's constructor builds the home page
  // straight away.
  app->router->go(routes::home);
  // The shell gets its parent only through setContent. Application keeps a QPointer to it rather
  // than owning it.
  app->shell = new AppShell(app->context);
  app->window->setContent(app->shell);
  // With showWindow false, the window stays hidden.
  if (options.showWindow) app->window->show();
  co_return app;
}

}  // namespace oskro
