#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/storage/perspective_store.h"

namespace oskro {

// --- the custom slotNames of the transmission bar ------------------------------------------------

// What is stored of the custom slotNames: the channels, the floating panel's place and size, and
// whether it floats and is collapsed.
struct CustomSlotsState {
  QStringList slotNames;
  std::optional<QPointF> offset;
  std::optional<QSizeF> size;
  bool floating = true;
  bool collapsed = false;
  bool operator==(const CustomSlotsState&) const = default;
};

inline constexpr auto kCustomSlotsCategory = "transmission_custom";
inline constexpr auto kCustomSlotsRecord = "custom";

// {"slots":[...],"overlay":{"x":..,"y":..,"width":..,"height":..},"floating":..,"collapsed":..},
// compact, numbers with at least one decimal.
QString encodeCustomSlotsState(const CustomSlotsState& state);
// The stored record applied onto `state`: what is present and of the right type replaces
// it. None when the text is no JSON object or an "overlay" member is present but no number.
std::optional<CustomSlotsState> decodeCustomSlotsState(const QString& json, const CustomSlotsState& state);

// --- the live data screen's bookmarks ------------------------------------------------------

inline constexpr auto kBookmarksCategory = "livedata";
inline constexpr auto kBookmarksRecord = "bookmarks";

// {"version":1,"bookmarks":[...]}
QString encodeBookmarks(const QStringList& bookmarks);
// The text form of each element of "bookmarks", or none when the text is no object with a
// "bookmarks" array.
std::optional<QStringList> decodeBookmarks(const QString& json);

// The record of that name, else the first (newest) one; none for an empty list.
std::optional<NamedPerspective> pickRecord(const QList<NamedPerspective>& records, const QString& name);

// --- the floating panel's geometry ---------------------------------------------------------

inline constexpr double kCollapsedPanelSide = 74;
// The expanded panel's size in a window of this size: the stored one or the default, limited.
QSizeF customPanelSize(const std::optional<QSizeF>& stored, const QSizeF& window);
QSizeF clampCustomOverlaySize(const QSizeF& size, const QSizeF& window);
// The panel's top-left corner for its shown size: centred 28 pixels above the bottom when
// none is given, always 16 pixels inside the window's edges when it fits.
QPointF clampCustomOverlayOffset(const std::optional<QPointF>& offset, const QSizeF& shown, const QSizeF& window);

// --- the grid of slot cards ----------------------------------------------------------------

struct CustomGridMetrics {
  double gap = 10;
  double cardWidth = 120;
  double cardHeight = 47;
  double rowHeight = 57;
  double badgeSize = 14;
  int columns = 1;
  int maxRows = 2;
  int shown = 0;  // items shown (the add button counts as the last item)
};
// For `items` items (slotNames and the add button) in this width and height (none: unbounded).
CustomGridMetrics customGridMetrics(double width, std::optional<double> height, double scale, bool docked,
                                    int items);

// --- stores of one record ------------------------------------------------------------------

// Stores one perspective record, one store at a time, the latest text winning over texts not
// yet written. Stores wait until the record's load has ended (markLoaded), so that the state
// before the load never replaces what is on disk.
class RecordStoreQueue : public QObject {
  Q_OBJECT
 public:
  RecordStoreQueue(QString category, QString name, QObject* parent = nullptr);
  ~RecordStoreQueue() override;

  void markLoaded();
  bool loaded() const;
  // Queues the text; completes when it is written, overtaken or failed.
  QCoro::Task<> store(QString json);
  bool idle() const;

 signals:
  void stored(const QString& json);
  void storeFailed(const QString& message);

 private:
  struct Shared;
  static QCoro::Task<> run(std::shared_ptr<Shared> shared);
  std::shared_ptr<Shared> shared_;
};

}  // namespace oskro
