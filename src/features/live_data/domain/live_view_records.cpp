/*
 * Turns the custom slots panel's state and the bookmarks into compact JSON and back, derives the
 * floating panel's size, corner and card grid from the window, and serialises writes of one
 * perspective record. RecordStoreQueue keeps its state in a Shared block that store and run hold
 * by shared_ptr, so a write under way outlives the queue. Its QPointer owner only decides whether
 * signals go out. Nothing is written before markLoaded.
 */
#include "features/live_data/domain/live_view_records.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "core/base/completion.h"

namespace oskro {

using Json = nlohmann::ordered_json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

std::optional<Json> parseJson(const QString& text) {
  // Exceptions are off, so malformed text becomes none instead of throwing.
  Json json = Json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

// The text form of a JSON element, as a list of names shows it.
QString textOf(const Json& element) {
  // Strings give their content unquoted and other elements their compact JSON: 5 gives 5, null
  // gives null.
  if (element.is_string()) return QString::fromStdString(element.get<std::string>());
  return QString::fromStdString(element.dump());
}

}  // namespace

QString encodeCustomSlotsState(const CustomSlotsState& state) {
  Json json = Json::object();
  Json slotNames = Json::array();
  for (const QString& s : state.slotNames) slotNames.push_back(utf8(s));
  json["slots"] = std::move(slotNames);
  Json overlay = Json::object();
  if (state.offset) {
    overlay["x"] = double(state.offset->x());
    overlay["y"] = double(state.offset->y());
  }
  if (state.size) {
    overlay["width"] = double(state.size->width());
    overlay["height"] = double(state.size->height());
  }
  json["overlay"] = std::move(overlay);
  json["floating"] = state.floating;
  json["collapsed"] = state.collapsed;
  return QString::fromStdString(json.dump());
}

std::optional<CustomSlotsState> decodeCustomSlotsState(const QString& text, const CustomSlotsState& base) {
  const std::optional<Json> parsed = parseJson(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& json = *parsed;
  // Starting from the base keeps each member that the record lacks or holds with the wrong type.
  CustomSlotsState state = base;
  if (auto it = json.find("slots"); it != json.end() && it->is_array()) {
    // A present array replaces the whole list, so an empty one clears it.
    state.slotNames.clear();
    for (const Json& item : *it) state.slotNames << textOf(item);
  }
  if (auto it = json.find("overlay"); it != json.end() && it->is_object()) {
    // Returns true for a missing or null key, leaving out unset. Returns false for anything else
    // that is not a finite number, and that rejects the whole record.
    auto number = [&](const char* key, std::optional<double>& out) {
      auto m = it->find(key);
      if (m == it->end() || m->is_null()) return true;
      if (!m->is_number()) return false;
      const double v = m->get<double>();
      if (!std::isfinite(v)) return false;
      out = v;
      return true;
    };
    std::optional<double> x, y, w, h;
    if (!number("x", x) || !number("y", y) || !number("width", w) || !number("height", h)) return std::nullopt;
    // Only complete pairs are taken: a lone x keeps the base offset.
    if (x && y) state.offset = QPointF(*x, *y);
    if (w && h) state.size = QSizeF(*w, *h);
  }
  if (auto it = json.find("floating"); it != json.end() && it->is_boolean()) state.floating = it->get<bool>();
  if (auto it = json.find("collapsed"); it != json.end() && it->is_boolean()) state.collapsed = it->get<bool>();
  return state;
}

QString encodeBookmarks(const QStringList& bookmarks) {
  Json json = Json::object();
  json["version"] = 1;
  Json list = Json::array();
  for (const QString& b : bookmarks) list.push_back(utf8(b));
  json["bookmarks"] = std::move(list);
  return QString::fromStdString(json.dump());
}

std::optional<QStringList> decodeBookmarks(const QString& text) {
  const std::optional<Json> json = parseJson(text);
  if (!json || !json->is_object()) return std::nullopt;
  auto it = json->find("bookmarks");
  if (it == json->end() || !it->is_array()) return std::nullopt;
  QStringList result;
  for (const Json& item : *it) {
    // Duplicates keep their first place, and 1 and "1" give the same name.
    const QString name = textOf(item);
    if (!result.contains(name)) result << name;  // a set of names
  }
  return result;
}

std::optional<NamedPerspective> pickRecord(const QList<NamedPerspective>& records, const QString& name) {
  for (const NamedPerspective& r : records)
    if (r.name == name) return r;
  if (records.isEmpty()) return std::nullopt;
  return records.front();
}

QSizeF clampCustomOverlaySize(const QSizeF& size, const QSizeF& window) {
  // The max keeps the upper bound at or above the lower, as std::clamp needs. A window 250 wide
  // forces width 280, and width 1000 in a window 900 wide becomes 868.
  return {std::clamp(size.width(), 280.0, std::max(280.0, window.width() - 32)),
          std::clamp(size.height(), 142.0, std::max(142.0, window.height() - 32))};
}

QSizeF customPanelSize(const std::optional<QSizeF>& stored, const QSizeF& window) {
  QSizeF size;
  // A window 1000 wide gives 0.6 × 1000 = 600 by 142. A window 600 wide gives 568, cut to 560, by
  // 168. A stored size is only limited.
  if (stored)
    size = *stored;
  else if (window.width() >= 820)
    size = {std::clamp(0.6 * window.width(), 360.0, 760.0), 142};
  else
    size = {std::clamp(window.width() - 32, 280.0, 560.0), 168};
  return clampCustomOverlaySize(size, window);
}

QPointF clampCustomOverlayOffset(const std::optional<QPointF>& offset, const QSizeF& shown, const QSizeF& window) {
  // A 600 × 142 panel in a 1000 × 800 window defaults to (200, 630), inside the bounds 16..384 and
  // 16..642. One wider than the window less 32 is pinned at x 16.
  const QPointF p = offset.value_or(
      QPointF((window.width() - shown.width()) / 2, window.height() - shown.height() - 28));
  return {std::clamp(p.x(), 16.0, std::max(16.0, window.width() - shown.width() - 16)),
          std::clamp(p.y(), 16.0, std::max(16.0, window.height() - shown.height() - 16))};
}

CustomGridMetrics customGridMetrics(double width, std::optional<double> height, double s, bool docked, int items) {
  CustomGridMetrics m;
  // With s = 1 and width 600, 600 / (120 + 10) gives 4 columns. The row height adds an unscaled 10
  // for the strip above each card.
  m.gap = 10 * s;
  m.cardWidth = std::clamp(120 * s, 92.0, 120.0);
  m.cardHeight = 47 * s;
  m.rowHeight = 47 * s + 10;
  m.badgeSize = std::clamp(14 * s, 10.0, 14.0);
  m.columns = std::clamp(static_cast<int>(std::floor(width / (m.cardWidth + m.gap))), 1, 99);
  // A floating view with a height adds the gap back, because the last row has none below it:
  // height 124 gives (124 + 10) / (57 + 10) = 2 rows.
  if (docked)
    m.maxRows = 2;
  else if (!height)
    m.maxRows = 999;
  else
    m.maxRows = std::clamp(static_cast<int>(std::floor((*height + m.gap) / (m.rowHeight + m.gap))), 1, 999);
  m.shown = std::min(items, m.columns * m.maxRows);
  return m;
}

// --- RecordStoreQueue ------------------------------------------------------------------------

struct RecordStoreQueue::Shared {
  QString category;
  QString name;
  QPointer<RecordStoreQueue> owner;
  // loaded gates every write, running is true while run loops, and pending holds only the newest
  // text not yet taken.
  bool loaded = false;
  bool running = false;
  std::optional<QString> pending;
  std::vector<Completion<bool>> waiting;  // callers of the texts not yet handled
};

RecordStoreQueue::RecordStoreQueue(QString category, QString name, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->category = std::move(category);
  shared_->name = std::move(name);
  shared_->owner = this;
}

RecordStoreQueue::~RecordStoreQueue() {
  // A run under way finishes on its own and ends its callers' waits. Texts still held for a load
  // that never ended are dropped: nothing will write them now, so their callers' waits end here.
  if (shared_->running) return;
  shared_->pending.reset();
  for (auto& w : std::exchange(shared_->waiting, {})) w.resolve(true);
}

bool RecordStoreQueue::loaded() const { return shared_->loaded; }
// Loading is not considered: text held before markLoaded keeps the queue from being idle.
bool RecordStoreQueue::idle() const { return !shared_->running && !shared_->pending; }

void RecordStoreQueue::markLoaded() {
  if (shared_->loaded) return;
  shared_->loaded = true;
  // Text stored before the load is written now, once, in its newest form.
  if (shared_->pending && !shared_->running) run(shared_);
}

QCoro::Task<> RecordStoreQueue::store(QString json) {
  std::shared_ptr<Shared> shared = shared_;
  // Replacing pending drops older unwritten text, but its caller stays in waiting and is released
  // after the newer write.
  shared->pending = std::move(json);
  Completion<bool> done;
  shared->waiting.push_back(done);
  // run is not awaited; this caller waits only on its own completion.
  if (shared->loaded && !shared->running) run(shared);
  co_await done;
}

QCoro::Task<> RecordStoreQueue::run(std::shared_ptr<Shared> shared) {
  shared->running = true;
  while (shared->pending) {
    const QString json = *shared->pending;
    shared->pending.reset();
    // Text and waiters are taken together. Stores that arrive during the save refill pending and a
    // fresh waiting list, and the loop makes another pass for them.
    std::vector<Completion<bool>> waiting = std::move(shared->waiting);
    shared->waiting.clear();
    std::optional<QString> failure;
    try {
      // A failed save is caught so that its waiters are still released, with true either way; only
      // storeFailed reports it.
      co_await PerspectiveStore::save(shared->category, shared->name, json);
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    // Once the queue is destroyed, owner is null: no signals go out, but the loop still finishes.
    if (shared->owner) {
      if (failure)
        emit shared->owner->storeFailed(*failure);
      else
        emit shared->owner->stored(json);
    }
    for (auto& w : waiting) w.resolve(true);
  }
  shared->running = false;
}

}  // namespace oskro
