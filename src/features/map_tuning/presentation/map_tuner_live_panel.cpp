/*
 * Shows the panel of one open map, found by its id in the configuration that is loaded now. sync
 * runs at construction and on every configuration change. It sorts the situation into waiting, not
 * found or found, and replaces the content only when that kind or the map object changed.
 * Otherwise it just asks the present page to rebuild. A new page gets a keeper object that holds
 * the configuration for as long as the page lives.
 */
#include "features/map_tuning/presentation/map_tuner_live_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "components/controls/progress_ring.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/map_tuning/domain/pending_maps_save.h"
#include "features/map_tuning/presentation/tuner_page.h"
#include "model/config/config_deserialize.h"
#include "model/config/configuration_state.h"
#include "model/controllers/map_data_table_model.h"

namespace oskro {

namespace {

// Keeps a configuration, and with it the map a page shows, alive as long as the page: a page of
// a replaced configuration may still finish a poll before it goes.
class ConfigurationKeeper final : public QObject {
 public:
  // As a child of the page, the keeper is destroyed with the page, and its shared pointer holds
  // the configuration until then.
  ConfigurationKeeper(std::shared_ptr<ConfigDeserialize> config, QObject* parent) : QObject(parent), config_(std::move(config)) {}

 private:
  std::shared_ptr<ConfigDeserialize> config_;
};

}  // namespace

MapTunerLivePanel::MapTunerLivePanel(QString mapId, ConfigurationCubit* configuration, PageFactory makePage, QWidget* parent)
    : QWidget(parent), mapId_(std::move(mapId)), configuration_(configuration), makePage_(std::move(makePage)) {
  setObjectName(QStringLiteral("mapTunerLivePanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  if (configuration) connect(configuration, &ConfigurationCubit::stateChanged, this, &MapTunerLivePanel::sync);
  sync();
}

// The key is the object name that sync gives the page.
QString MapTunerLivePanel::pageKey() const { return page_ ? page_->objectName() : QString(); }

void MapTunerLivePanel::sync() {
  const auto config = configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
  MapDataTableModel* found = nullptr;
  if (config)
    for (MapDataTableModel* map : mapsOf(*config))
      if (map->meta().mapId == mapId_) {
        found = map;
        break;
      }
  const int kind = !config ? 0 : (found ? 2 : 1);
  // The comparison is by pointer. A reloaded configuration that builds a new map object with the
  // same id therefore gets a fresh page, while the same object only has its page rebuilt.
  if (kind == shownKind_ && found == shownMap_) {
    if (page_) page_->rebuild();
    return;
  }
  if (content_) {
    // Out at once, deleted later: the old page may be the caller further up the stack.
    content_->hide();
    layout()->removeWidget(content_);
    content_->deleteLater();
  }
  content_ = nullptr;
  page_ = nullptr;
  shownKind_ = kind;
  shownMap_ = found;
  if (kind == 0) {
    content_ = new QWidget(this);
    auto* centre = new QVBoxLayout(content_);
    centre->addStretch(1);
    centre->addWidget(new ProgressRing(32, content_), 0, Qt::AlignCenter);
    centre->addStretch(1);
  } else if (kind == 1) {
    auto* missing = new QLabel(QStringLiteral("Map not found in current configuration."), this);
    missing->setObjectName(QStringLiteral("mapNotFound"));
    missing->setAlignment(Qt::AlignCenter);
    content_ = missing;
  } else {
    page_ = makePage_(found, this);
    // The keeper is parented to the page, so this configuration outlives any replacement for
    // exactly as long as the page does.
    new ConfigurationKeeper(config, page_);
    // The key holds the map object's address in hex, so two loads of the same id give different
    // keys.
    page_->setObjectName(QStringLiteral("map-") + mapId_ + QStringLiteral("-") + QString::number(quintptr(found), 16));
    content_ = page_;
  }
  layout()->addWidget(content_);
}

}  // namespace oskro
