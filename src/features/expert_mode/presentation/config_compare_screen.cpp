/*
 * Builds the Config Compare page. Each side is filled from the configuration cubit's loaded config
 * or from a file chosen through `picker_` and decoded by decodeConfigFile. Once both sides exist,
 * ConfigDiffBuilder produces the diff list; navigator groups it by section and details shows the
 * selected diff as text panels, decoded segment lists or map heat maps. All state lives in
 * sourceA_, sourceB_, diffs_, selected_, error_ and busy_, and every change ends in rebuild, which
 * discards the whole content widget and builds it again from that state. Button and list handlers
 * queue their work so the widget that sent the click is not deleted while its signal is still
 * being delivered.
 */
#include "features/expert_mode/presentation/config_compare_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <exception>

#include "components/controls/elided_label.h"
#include "components/controls/info_bar.h"
#include "components/controls/progress_ring.h"
#include "components/theme/theme_colors.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "features/expert_mode/domain/segment_edits.h"
#include "features/expert_mode/presentation/decoded_list_panel.h"
#include "features/expert_mode/presentation/expert_widgets.h"
#include <QPlainTextEdit>
#include "features/map_tuning/presentation/tuner_heatmap_table.h"

namespace oskro {

namespace {

QString num(qint64 v) { return QString::number(v); }
QString str(const std::string& s) { return QString::fromStdString(s); }
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// Placeholder shown on the side that a difference, or a decoded segment, does not have.
const QString kNotPresent = QStringLiteral("Not present");

// A filled box: the label, then the text (else the placeholder, else nothing), selectable.
QWidget* valuePanel(const QString& label, const std::optional<QString>& text, const std::optional<QString>& placeholder) {
  auto* f = expertCard("valuePanel", "panel");
  auto* column = new QVBoxLayout(f);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(6);
  auto* title = boldLabel(label);
  title->setObjectName(QStringLiteral("valueLabel"));
  column->addWidget(title);
  auto* view = makeDecodedTextView(text ? *text : placeholder.value_or(QString()));
  view->setObjectName(QStringLiteral("valueText"));
  column->addWidget(view, 1);
  return f;
}

// One map as a read-only heat map with its facts, or the reason it cannot be shown.
QWidget* mapHeatmapPanel(const QString& title, const std::optional<config::Map>& map, const std::optional<QString>& placeholder) {
  // Without a map the side falls back to a plain value panel showing only the placeholder, or
  // nothing when there is none.
  if (!map) return valuePanel(title, std::nullopt, placeholder);
  auto* f = expertCard("mapPanel", "panel");
  auto* column = new QVBoxLayout(f);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(6);
  auto* heading = boldLabel(title);
  heading->setObjectName(QStringLiteral("mapTitle"));
  column->addWidget(heading);
  // The grid is decoded before checking for an error so the facts line always appears; after a
  // parse failure the label lists are empty and it reads "X: 0   Y: 0".
  const MapGrid grid = decodeMapGrid(map->config());
  auto* facts = new QLabel(QStringLiteral("Alias: ") + (map->alias().empty() ? QStringLiteral("-") : str(map->alias())) +
                           QStringLiteral("   Id: ") + num(map->id()) + QStringLiteral("   Tuner: ") + num(map->maptunerid()) +
                           QStringLiteral("   Type: ") + mapTypeShortName(map->type()) + QStringLiteral("   X: ") +
                           num(grid.xLabels.size()) + QStringLiteral("   Y: ") + num(grid.yLabels.size()));
  facts->setObjectName(QStringLiteral("mapFacts"));
  facts->setProperty("role", "secondary");
  facts->setWordWrap(true);
  column->addWidget(facts);
  // Bytes that do not parse as Map3D show the parse error as text in place of the heat map, and
  // the facts line stays above it.
  if (grid.error) {
    column->addWidget(makeDecodedTextView(QStringLiteral("Cannot parse map config: ") + *grid.error), 1);
    return f;
  }
  TunerHeatmapTableParams spec;
  spec.xLabels = grid.xLabels;
  spec.yLabels = grid.yLabels;
  spec.gridValues = grid.rows;
  spec.xTitle = QStringLiteral("X");
  spec.yTitle = QStringLiteral("Y");
  // The colour scale spans this grid's own minimum and maximum, so each side is coloured against
  // its own range and the same colour on both sides need not mean the same value.
  spec.colorMin = minMatrixValue(grid.rows);
  spec.colorMax = maxMatrixValue(grid.rows);
  column->addWidget(new TunerHeatmapTable(spec), 1);
  return f;
}

// Both panels get stretch factor 1, so the two sides always share the width equally.
QWidget* sideBySide(QWidget* a, QWidget* b) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  row->addWidget(a, 1);
  row->addWidget(b, 1);
  return w;
}

// One row per CAN bus, input, output, driver, estimation and CAN router entry, grouped in that
// order. The last two fields are null: no editor and no delete, so these rows only open the text
// details. Router entries have no dedicated formatter and use debugText.
QList<DecodedListItem> compareSegmentItems(const config::ConfigData& c) {
  QList<DecodedListItem> items;
  for (const auto& bus : c.canbus())
    items.append({Icon::canDump, QStringLiteral("CAN ") + num(bus.canbusid()),
                  QStringLiteral("baudrate=") + num(bus.baudrate()) + QStringLiteral(", fd=") + flag(bus.fdenable()) +
                      QStringLiteral(", termination=") + flag(bus.enabletermination()),
                  canbusDetails(bus), nullptr, nullptr});
  for (const auto& in : c.inputs())
    items.append({Icon::io, QStringLiteral("Input #") + num(in.id()) + QStringLiteral(": ") + str(in.alias()),
                  inputTypeName(in.type()) + QStringLiteral(" / pin=") + num(in.pin()), inputDetails(in), nullptr, nullptr});
  for (const auto& out : c.outputs())
    items.append({Icon::upload, QStringLiteral("Output #") + num(out.id()) + QStringLiteral(": ") + str(out.alias()),
                  outputTypeName(out.type()) + QStringLiteral(" / pin=") + num(out.pin()), outputDetails(out), nullptr, nullptr});
  for (const auto& d : c.drivers())
    items.append({Icon::controller, QStringLiteral("Driver #") + num(d.id()),
                  QStringLiteral("type=") + num(d.type()) + QStringLiteral(", config=") + num(static_cast<qint64>(d.config().size())) +
                      QStringLiteral(" bytes"),
                  driverDetails(d), nullptr, nullptr});
  for (const auto& e : c.estimationdata())
    items.append({Icon::calculator, QStringLiteral("Estimation #") + num(e.id()),
                  QStringLiteral("size=") + num(e.size()) + QStringLiteral(", initialized=") + flag(e.initialized()),
                  estimationDetails(e), nullptr, nullptr});
  for (const auto& r : c.canbusrouter())
    items.append({Icon::compare, QStringLiteral("CAN router"),
                  QStringLiteral("source=") + num(r.sourcecanbusid()) + QStringLiteral(", destination=") + num(r.destinationcanbusid()),
                  debugText(r), nullptr, nullptr});
  return items;
}

// Each map row carries an editor builder that returns a read-only heat map panel, so its details
// dialog shows the grid instead of text. The lambda copies the map and the title, so it stays
// valid after `c` is gone.
QList<DecodedListItem> compareMapItems(const config::ConfigData& c) {
  QList<DecodedListItem> items;
  for (const auto& m : c.maps()) {
    const QString title = QStringLiteral("Map #") + num(m.id()) + QStringLiteral(": ") + str(m.alias());
    items.append({Icon::tuning, title,
                  QStringLiteral("tuner=") + num(m.maptunerid()) + QStringLiteral(", type=") + mapTypeName(m.type()) +
                      QStringLiteral(", config=") + num(static_cast<qint64>(m.config().size())) + QStringLiteral(" bytes"),
                  mapDetails(m), [m, title] { return mapHeatmapPanel(title, m, std::nullopt); }, nullptr});
  }
  return items;
}

Icon kindIcon(DiffKind kind) {
  switch (kind) {
    case DiffKind::added: return Icon::add;
    case DiffKind::removed: return Icon::remove;
    case DiffKind::changed: return Icon::edit;
  }
  // Reached only for a value outside the three enumerators.
  return Icon::edit;
}

// Only the config::Map alternative yields a map; any other alternative yields none, and
// mapHeatmapPanel then shows the placeholder.
std::optional<config::Map> mapOf(const DiffMessage& m) {
  if (const auto* map = std::get_if<config::Map>(&m)) return *map;
  return std::nullopt;
}

}  // namespace

// When no picker is given, the desktop open dialog is used; without shared dialogs the picker
// answers none, which pickFile treats like a cancel. Rebuilding on each cubit state change keeps
// the "Current config" buttons enabled only while the configuration is ready.
ConfigCompareScreen::ConfigCompareScreen(ConfigurationCubit* configuration, CompareFilePicker picker, QWidget* parent)
    : QWidget(parent), configuration_(configuration), picker_(std::move(picker)), page_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("configCompareScreen"));
  page_->setContentsMargins(24, 20, 24, 16);
  page_->setSpacing(12);
  if (!picker_)
    picker_ = [](QStringList extensions) -> QCoro::Task<std::optional<QString>> {
      auto dialogs = ConfigFileDialogs::shared();
      if (!dialogs) co_return std::nullopt;
      co_return co_await dialogs->pickOpenPath(extensions);
    };
  if (configuration_) connect(configuration_, &ConfigurationCubit::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

// Nothing happens without a cubit or without a loaded config. If converting the config throws, the
// message goes to the error bar and the side keeps its earlier source.
void ConfigCompareScreen::useCurrentConfig(bool sideA) {
  if (!configuration_) return;
  const auto loaded = ConfigurationStateX::config(configuration_->state());
  if (!loaded) return;
  try {
    setSource(currentConfigSource(*loaded), sideA);
  } catch (const std::exception& e) {
    error_ = QString::fromUtf8(e.what());
    rebuild();
  }
}

// `busy_` and the cleared error are shown before the picker opens. The QPointer detects that the
// screen was destroyed while the dialog was open, and every resumption checks it before touching
// members. Cancelling or an empty path just ends the busy state. An unreadable file throws
// BadStateError, which is reported in the same way as a decoding failure.
QCoro::Task<> ConfigCompareScreen::pickFile(bool sideA) {
  QPointer<ConfigCompareScreen> self(this);
  busy_ = true;
  error_.reset();
  rebuild();
  try {
    QStringList extensions;
    // The picker is offered the three extensions this screen can decode: "conf", "zoz" and "gcub".
    extensions << QStringLiteral("conf") << QStringLiteral("zoz") << QStringLiteral("gcub");
    const std::optional<QString> path = co_await picker_(extensions);
    if (!self) co_return;
    if (!path || path->isEmpty()) {
      busy_ = false;
      rebuild();
      co_return;
    }
    const QString name = QFileInfo(*path).fileName();
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) throw BadStateError(QStringLiteral("Could not read ") + name + QStringLiteral("."));
    const QByteArray bytes = file.readAll();
    setSource(decodeConfigFile(name, bytes), sideA);
  } catch (const std::exception& e) {
    // The exception can arrive after the await, when the screen may already be gone, so it is
    // checked again before touching members.
    if (!self) co_return;
    error_ = QString::fromUtf8(e.what());
    busy_ = false;
    rebuild();
  }
}

// Replaces one side and clears busy and error. Once both sides are set, compare runs immediately
// and does the rebuild; otherwise the page is rebuilt with the one side shown.
void ConfigCompareScreen::setSource(ConfigSource source, bool sideA) {
  (sideA ? sourceA_ : sourceB_) = std::move(source);
  busy_ = false;
  error_.reset();
  if (sourceA_ && sourceB_) compare();
  else rebuild();
}

// The diffs are rebuilt from scratch, so the old selection is dropped and the first diff is
// selected, or none when the sides are equal. The method returns without rebuilding when a side is
// missing.
void ConfigCompareScreen::compare() {
  if (!sourceA_ || !sourceB_) return;
  diffs_ = ConfigDiffBuilder(*sourceA_, *sourceB_).build();
  selected_ = diffs_.empty() ? std::nullopt : std::optional<size_t>(0);
  error_.reset();
  busy_ = false;
  rebuild();
}

// Exchanges the sides and derives the diffs again in the new order, which also resets the
// selection to the first diff.
void ConfigCompareScreen::swapSources() {
  std::swap(sourceA_, sourceB_);
  compare();
}

// An index past the end is ignored, so a stale index from a queued click cannot select anything.
void ConfigCompareScreen::select(size_t index) {
  if (index >= diffs_.size()) return;
  selected_ = index;
  rebuild();
}

// "Current config" is enabled only when a cubit exists and reports ready. Both buttons capture
// `sideA`, so one builder serves both panels.
QWidget* ConfigCompareScreen::sourcePanel(const QString& label, const std::optional<ConfigSource>& source, bool sideA) {
  auto* f = expertCard(sideA ? "sourceA" : "sourceB");
  auto* column = new QVBoxLayout(f);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(6);
  column->addWidget(boldLabel(label));
  auto* name = new ElidedLabel(source ? source->name : QStringLiteral("No config selected"), 1);
  name->setObjectName(QStringLiteral("sourceName"));
  if (!source) name->setProperty("role", "secondary");
  column->addWidget(name);
  auto* buttons = new QHBoxLayout;
  auto* current = new QPushButton(QStringLiteral("Current config"));
  current->setObjectName(QStringLiteral("currentConfigButton"));
  current->setEnabled(configuration_ && ConfigurationStateX::isReady(configuration_->state()));
  auto* open = new QPushButton(QStringLiteral("Open file"));
  open->setObjectName(QStringLiteral("openFileButton"));
  connect(current, &QPushButton::clicked, this, [this, sideA] { useCurrentConfig(sideA); });
  connect(open, &QPushButton::clicked, this, [this, sideA] { pickFile(sideA); });
  buttons->addWidget(current);
  buttons->addWidget(open);
  buttons->addStretch(1);
  column->addLayout(buttons);
  return f;
}

// Sections appear in the order they first occur in diffs_, each followed by its diffs in list
// order. For example, sections Maps, Inputs, Maps give the headers "Maps (2)" and "Inputs (1)".
// Header items store -1 and carry only ItemIsEnabled, so they cannot be selected; each diff row
// stores its index into diffs_.
QWidget* ConfigCompareScreen::navigator() {
  auto* list = new QListWidget;
  list->setObjectName(QStringLiteral("diffNavigator"));
  list->setFixedWidth(330);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  const ThemeColors colors = ThemeColors::current();
  QStringList sections;
  for (const auto& d : diffs_)
    if (!sections.contains(d.section)) sections << d.section;
  for (const QString& section : sections) {
    int count = 0;
    for (const auto& d : diffs_) count += d.section == section;
    auto* header = new QListWidgetItem(section + QStringLiteral(" (") + num(count) + QLatin1Char(')'), list);
    header->setFlags(Qt::ItemIsEnabled);
    QFont f = header->font();
    f.setWeight(QFont::DemiBold);
    header->setFont(f);
    header->setData(Qt::UserRole, -1);
    for (size_t i = 0; i < diffs_.size(); ++i) {
      const ConfigDiff& d = diffs_[i];
      if (d.section != section) continue;
      auto* item = new QListWidgetItem(list);
      item->setData(Qt::UserRole, static_cast<int>(i));
      auto* row = new QWidget;
      auto* layout = new QHBoxLayout(row);
      layout->setContentsMargins(8, 4, 8, 4);
      layout->setSpacing(8);
      auto* icon = new QLabel;
      // Green for added, the theme's error colour for removed, and the accent for changed.
      const QColor tint = d.kind == DiffKind::added ? QColor(0x2E, 0xA0, 0x43) : d.kind == DiffKind::removed ? colors.error : colors.accentBrush;
      icon->setPixmap(iconPixmap(kindIcon(d.kind), tint, 16, devicePixelRatioF()));
      icon->setFixedSize(16, 16);
      layout->addWidget(icon);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(0);
      auto* title = new ElidedLabel(d.title, 1);
      auto* path = new ElidedLabel(d.path, 1);
      path->setProperty("role", "secondary");
      texts->addWidget(title);
      texts->addWidget(path);
      layout->addLayout(texts, 1);
      item->setSizeHint(QSize(300, 46));
      list->setItemWidget(item, row);
      // The list is recreated on every rebuild, so the highlight is restored from selected_.
      if (selected_ && *selected_ == i) list->setCurrentItem(item);
    }
  }
  // Clicks on headers read -1 and are ignored. select is queued because it rebuilds the page and
  // deletes this list while itemClicked is still being delivered.
  connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int index = item->data(Qt::UserRole).toInt();
    if (index >= 0) QMetaObject::invokeMethod(this, [this, index] { select(static_cast<size_t>(index)); }, Qt::QueuedConnection);
  });
  return list;
}

// An added diff has nothing on side A, so that side shows "Not present"; a removed diff has
// nothing on side B. Segment diffs, text diffs and map diffs each get their own side-by-side
// layout.
QWidget* ConfigCompareScreen::details(const ConfigDiff& d) {
  auto* f = expertCard("diffDetails");
  auto* column = new QVBoxLayout(f);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(6);
  auto* title = boldLabel(d.title, 16);
  title->setObjectName(QStringLiteral("detailsTitle"));
  title->setWordWrap(true);
  auto* path = new QLabel(d.path);
  path->setObjectName(QStringLiteral("detailsPath"));
  path->setProperty("role", "caption");
  path->setWordWrap(true);
  column->addWidget(title);
  column->addWidget(path);
  const QString labelA = sourceA_ ? sourceA_->name : QStringLiteral("Config A");
  const QString labelB = sourceB_ ? sourceB_->name : QStringLiteral("Config B");
  const std::optional<QString> placeholderA = d.kind == DiffKind::added ? std::optional<QString>(kNotPresent) : std::nullopt;
  const std::optional<QString> placeholderB = d.kind == DiffKind::removed ? std::optional<QString>(kNotPresent) : std::nullopt;
  QWidget* view = nullptr;
  // Segment diffs decode each side's raw bytes again here, so the panels show the segment's
  // contents rather than the diff text.
  if (d.segment) {
    const auto decodedPanel = [this, &d](const QString& label, const std::optional<QByteArray>& bytes,
                                         const std::optional<QString>& text) -> QWidget* {
      // Missing or empty bytes show "Not present" regardless of the diff kind.
      if (!bytes || bytes->isEmpty()) return valuePanel(label, std::nullopt, kNotPresent);
      const SegmentDecodeResult result = deserializeSegment(*d.segment, *bytes);
      auto* p = expertCard("decodedSegmentPanel", "panel");
      auto* c = new QVBoxLayout(p);
      c->setContentsMargins(12, 10, 12, 12);
      c->setSpacing(6);
      c->addWidget(boldLabel(label));
      auto* line = new QLabel(segmentLabel(*d.segment) + QStringLiteral("  -  ") + num(bytes->size()) + QStringLiteral(" bytes"));
      line->setProperty("role", "secondary");
      c->addWidget(line);
      // When the bytes do not decode into a configuration, the diff's own text for that side is
      // shown if it has one, else the decoder's text.
      if (!result.config) {
        c->addWidget(valuePanel(segmentLabel(*d.segment), text ? text : std::optional<QString>(result.text), std::nullopt), 1);
      } else {
        // Opens the item's details dialog. The QPointer guards the "Details copied." notice,
        // because Copy can be pressed after the screen has been destroyed.
        const auto open = [this](const DecodedListItem& item) {
          QPointer<ConfigCompareScreen> self(this);
          showSegmentDetailsDialog(this, item, [self] {
            if (self) InfoBar::showOn(self, QStringLiteral("Details copied."), InfoBarSeverity::info);
          });
        };
        c->addWidget(new DecodedListPanel(QStringLiteral("Segments"), compareSegmentItems(*result.config), open), 1);
        c->addWidget(new DecodedListPanel(QStringLiteral("Maps"), compareMapItems(*result.config), open), 1);
      }
      return p;
    };
    // Each side is decoded independently, so one side can show lists while the other shows text or
    // "Not present".
    view = sideBySide(decodedPanel(labelA, d.leftBytes, d.left), decodedPanel(labelB, d.rightBytes, d.right));
  } else if (!d.isMapDifference()) {
    view = sideBySide(valuePanel(labelA, d.left, placeholderA), valuePanel(labelB, d.right, placeholderB));
  } else {
    // Map diffs take the map from the message alternatives; a missing one falls back to the kind's
    // placeholder.
    view = sideBySide(mapHeatmapPanel(labelA, mapOf(d.leftMessage), placeholderA),
                      mapHeatmapPanel(labelB, mapOf(d.rightMessage), placeholderB));
  }
  view->setObjectName(QStringLiteral("detailsView"));
  column->addWidget(view, 1);
  return f;
}

// The page is always replaced wholesale, so any pointer to a child of the old content becomes
// stale after each call.
void ConfigCompareScreen::rebuild() {
  if (content_) {
    page_->removeWidget(content_);
    content_->hide();
    // Out of the tree at once (lookups see only the new page); deleted once its click is done.
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  page_->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Config Compare"));
  title->setObjectName(QStringLiteral("pageTitle"));
  title->setProperty("role", "pageTitle");
  header->addWidget(title, 1);
  const bool both = sourceA_ && sourceB_;
  auto* swap = new QPushButton(QStringLiteral("Swap"));
  swap->setObjectName(QStringLiteral("swapButton"));
  swap->setEnabled(both);
  auto* compareButton = new QPushButton(QStringLiteral("Compare"));
  compareButton->setObjectName(QStringLiteral("compareButton"));
  compareButton->setProperty("accent", true);
  compareButton->setEnabled(both);
  // Both handlers are queued because they end in rebuild, which deletes the button that is
  // emitting clicked.
  connect(swap, &QPushButton::clicked, this, [this] { QMetaObject::invokeMethod(this, [this] { swapSources(); }, Qt::QueuedConnection); });
  connect(compareButton, &QPushButton::clicked, this, [this] { QMetaObject::invokeMethod(this, [this] { compare(); }, Qt::QueuedConnection); });
  header->addWidget(swap);
  header->addWidget(compareButton);
  column->addLayout(header);

  auto* sources = new QHBoxLayout;
  sources->setSpacing(12);
  sources->addWidget(sourcePanel(QStringLiteral("Config A"), sourceA_, true), 1);
  sources->addWidget(sourcePanel(QStringLiteral("Config B"), sourceB_, false), 1);
  column->addLayout(sources);

  if (error_) {
    const ThemeColors colors = ThemeColors::current();
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("compareErrorBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("QFrame#compareErrorBar { background: %1; border: 1px solid %2; border-radius: 6px; }")
                           .arg(blend(colors.card, colors.error, 0.18).name(), colors.error.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 8, 8);
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(QStringLiteral("Compare failed")));
    auto* message = new QLabel(*error_);
    message->setObjectName(QStringLiteral("compareErrorText"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(message);
    row->addLayout(texts, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("closeErrorButton"));
    close->setIcon(themedIcon(Icon::close, colors.text));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] {
      // Dismissing clears the error and rebuilds; this is queued because the close button itself
      // is destroyed by the rebuild.
      QMetaObject::invokeMethod(this, [this] { error_.reset(); rebuild(); }, Qt::QueuedConnection);
    });
    row->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(bar);
  }

  // Busy takes precedence over results and errors below it. The empty message differs depending on
  // whether both sides are set, so "No differences found." appears only after a real comparison.
  if (busy_) {
    auto* ring = new ProgressRing(40);
    ring->setObjectName(QStringLiteral("compareBusy"));
    column->addWidget(ring, 1, Qt::AlignCenter);
  } else if (diffs_.empty()) {
    auto* empty = new QLabel(both ? QStringLiteral("No differences found.")
                                  : QStringLiteral("Choose current config, a .conf/.zoz file, or a .gcub backup on both sides."));
    empty->setObjectName(QStringLiteral("compareEmpty"));
    empty->setProperty("role", "secondary");
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty, 1);
  } else {
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(navigator());
    // diffs_ is non-empty in this branch, and selected_ is only ever set to a valid index or reset
    // by compare, so the fallback to 0 is always in range.
    body->addWidget(details(diffs_[selected_.value_or(0)]), 1);
    column->addLayout(body, 1);
    auto* count = new QLabel(num(static_cast<qint64>(diffs_.size())) + QStringLiteral(" difference(s) found"));
    count->setObjectName(QStringLiteral("diffCount"));
    count->setProperty("role", "secondary");
    column->addWidget(count);
  }
}

}  // namespace oskro
