#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

namespace oskro {

class ConfigurationCubit;
class MapDataTableModel;
class TunerPage;

// The panel of one open map, found by its text id in the loaded configuration: a progress ring
// until a configuration is loaded, "Map not found in current configuration." when it lacks the
// map, else the map's tuner page. A newly loaded map object gets a fresh page (its key is
// "map-" + id + "-" + the object's identity); the same object keeps its page.
class MapTunerLivePanel : public QWidget {
  Q_OBJECT
 public:
  using PageFactory = std::function<TunerPage*(MapDataTableModel* map, QWidget* parent)>;
  MapTunerLivePanel(QString mapId, ConfigurationCubit* configuration, PageFactory makePage, QWidget* parent = nullptr);

  const QString& mapId() const { return mapId_; }
  TunerPage* page() const { return page_; }
  // The identity key of the page shown (empty without one).
  QString pageKey() const;

 private:
  void sync();

  QString mapId_;
  QPointer<ConfigurationCubit> configuration_;
  PageFactory makePage_;
  QWidget* content_ = nullptr;
  TunerPage* page_ = nullptr;
  MapDataTableModel* shownMap_ = nullptr;
  int shownKind_ = -1;  // 0 waiting, 1 not found, 2 page
};

}  // namespace oskro
