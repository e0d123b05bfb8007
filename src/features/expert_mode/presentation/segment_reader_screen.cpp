/*
 * Reads one configuration segment, chosen in the combo box, from the connected unit through
 * DeviceRepository or from the restored backup in OfflineSegmentCache, deserializes it, and shows
 * it as a raw preview or as two lists: segment items and maps. The screen's state lives in
 * rawBytes_, decoded_, decodedText_, readError_ and the reading_/writing_/clearing_ flags.
 * refresh() turns that state into the connection card, the error bar and the buttons, and
 * rebuildBody() replaces the lists. Deleting and clearing change only decoded_ in memory. Writing
 * erases the segment and then writes the serialized decoded_ while holding the UnitOperationGate.
 * Each coroutine checks a QPointer after every await, because the screen may be destroyed while it
 * waits.
 */
#include "features/expert_mode/presentation/segment_reader_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <exception>

#include "components/controls/flow_layout.h"
#include "components/controls/info_bar.h"
#include "components/controls/progress_ring.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"
#include "core/di/locator.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "features/expert_mode/domain/segment_codecs/segment_deserializer.h"
#include "features/expert_mode/domain/segment_codecs/segment_format_utils.h"
#include "features/expert_mode/domain/segment_codecs/segment_text_formatters.h"
#include "features/expert_mode/domain/segment_edits.h"
#include "features/expert_mode/presentation/expert_dialogs.h"
#include "features/expert_mode/presentation/expert_widgets.h"
#include "features/map_tuning/presentation/tuner_heatmap_table.h"
#include "link/discovery/serial_device_cubit.h"
#include "link/unit_operation_gate.h"

namespace oskro {

namespace {

// Short helpers that build the summary texts; numbers are written in plain decimal.
QString text(qint64 v) { return QString::number(v); }
QString str(const std::string& s) { return QString::fromStdString(s); }
// Booleans appear in summaries as the literal words "true" and "false", not as numbers.
QString flag(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

// A failure we raise ourselves reads "Exception: " and its message.
class ReaderException : public std::runtime_error {
 public:
  // Because of the prefix, readSegment's catch block shows these messages in the error bar as
  // "Exception: <message>", the same way it shows other std::exception texts.
  explicit ReaderException(const QString& m) : std::runtime_error((QStringLiteral("Exception: ") + m).toStdString()) {}
};

// Builds a header button with a hidden ProgressRing child named "busyRing". The icon kind is
// stored as a property so setBusyButton can tint the icon again for the current theme, and can
// find the ring by name, without keeping extra pointers.
QPushButton* commandButton(const QString& label, const char* name, Icon icon, bool accent = false) {
  auto* b = new QPushButton(label);
  b->setObjectName(QString::fromLatin1(name));
  b->setProperty("accent", accent);
  b->setProperty("iconKind", static_cast<int>(icon));
  // With autoDefault off, the button cannot become the default button inside a dialog, so Enter
  // does not press it.
  b->setAutoDefault(false);
  b->setMinimumHeight(32);
  auto* ring = new ProgressRing(14, b);
  ring->setObjectName(QStringLiteral("busyRing"));
  // Places the 14-pixel ring near the left edge, where the button's icon is drawn; the icon is
  // removed while the ring shows.
  ring->move(10, 9);
  ring->hide();
  return b;
}

// A label above a read-only box of the given width.
QWidget* readonlyParameter(const QString& label, const QString& value, int width) {
  auto* w = new QWidget;
  w->setFixedWidth(width);
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* l = new QLabel(label);
  l->setProperty("role", "secondary");
  auto* box = new QLineEdit(value);
  // The label becomes part of the object name, for example "param_Name", so each box can be looked
  // up by name.
  box->setObjectName(QStringLiteral("param_") + label);
  box->setReadOnly(true);
  column->addWidget(l);
  column->addWidget(box);
  return w;
}

// A label in a 150-pixel column, then a read-only box across the rest.
QWidget* readonlyField(const QString& label, const QString& value) {
  auto* w = new QWidget;
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 8);
  auto* l = new QLabel(label);
  l->setFixedWidth(150);
  auto* box = new QLineEdit(value);
  // Named after its label, for example "field_Size", in the same way as readonlyParameter.
  box->setObjectName(QStringLiteral("field_") + label);
  box->setReadOnly(true);
  row->addWidget(l);
  row->addWidget(box, 1);
  return w;
}

}  // namespace

// Stacks the page title, the connection card with the segment selector, the "Read failed" bar and
// the segment card. The final refresh() and rebuildBody() give the first look: status from the
// serial state, no error bar, and the empty placeholder.
SegmentReaderScreen::SegmentReaderScreen(SerialDeviceCubit& serialDevice, QWidget* parent)
    : QWidget(parent), serial_(serialDevice) {
  setObjectName(QStringLiteral("segmentReaderScreen"));
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(24, 20, 24, 20);
  page->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Device Segment Reader"));
  title->setObjectName(QStringLiteral("pageTitle"));
  title->setProperty("role", "pageTitle");
  page->addWidget(title);

  // Connection card.
  auto* connection = expertCard("connectionCard");
  auto* connRow = new QHBoxLayout(connection);
  connRow->setContentsMargins(16, 12, 16, 12);
  connRow->setSpacing(12);
  connectionIcon_ = new QLabel;
  connectionIcon_->setObjectName(QStringLiteral("connectionIcon"));
  connectionIcon_->setFixedSize(28, 28);
  connRow->addWidget(connectionIcon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  status_ = new QLabel;
  status_->setObjectName(QStringLiteral("connectionStatus"));
  QFont sf = status_->font();
  sf.setWeight(QFont::DemiBold);
  status_->setFont(sf);
  hint_ = new QLabel;
  hint_->setObjectName(QStringLiteral("connectionHint"));
  hint_->setProperty("role", "secondary");
  hint_->setWordWrap(true);
  texts->addWidget(status_);
  texts->addWidget(hint_);
  connRow->addLayout(texts, 1);
  selector_ = new QComboBox;
  selector_->setObjectName(QStringLiteral("segmentSelector"));
  selector_->setFixedWidth(280);
  // Each item's data holds the SegmentType as an int; refresh() uses findData on it to select the
  // entry for selected_.
  for (SegmentType t : allSegmentTypes()) selector_->addItem(segmentLabel(t), static_cast<int>(t));
  connRow->addWidget(selector_);
  page->addWidget(connection);
  // activated fires only when the user picks an entry, also when the same entry is picked again.
  // The setCurrentIndex call in refresh() therefore never starts a read.
  connect(selector_, &QComboBox::activated, this, [this](int index) {
    selected_ = static_cast<SegmentType>(selector_->itemData(index).toInt());
    // The returned task is not kept; the read runs up to its first await here and then continues
    // on its own.
    readSegment();
  });

  // "Read failed" bar.
  errorBar_ = new QFrame;
  errorBar_->setObjectName(QStringLiteral("readFailedBar"));
  // The error bar's colours come from the style sheet that refresh() sets; this attribute makes
  // that background paint.
  errorBar_->setAttribute(Qt::WA_StyledBackground, true);
  auto* errRow = new QVBoxLayout(errorBar_);
  errRow->setContentsMargins(14, 8, 14, 8);
  errRow->setSpacing(2);
  auto* errTitle = new QLabel(QStringLiteral("Read failed"));
  errTitle->setObjectName(QStringLiteral("readFailedTitle"));
  errTitle->setFont(sf);
  errorText_ = new QLabel;
  errorText_->setObjectName(QStringLiteral("readFailedText"));
  errorText_->setWordWrap(true);
  errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errRow->addWidget(errTitle);
  errRow->addWidget(errorText_);
  page->addWidget(errorBar_);

  // Segment card.
  auto* segment = expertCard("segmentCard");
  auto* segColumn = new QVBoxLayout(segment);
  segColumn->setContentsMargins(16, 12, 16, 16);
  segColumn->setSpacing(12);
  auto* headerRow = new QHBoxLayout;
  header_ = new QLabel;
  header_->setObjectName(QStringLiteral("segmentHeader"));
  header_->setFont(sf);
  headerRow->addWidget(header_, 1);
  refresh_ = commandButton(QStringLiteral("Refresh"), "refreshButton", Icon::refresh);
  read_ = commandButton(QStringLiteral("Read Segment"), "readButton", Icon::download);
  clear_ = commandButton(QStringLiteral("Clear Segment"), "clearButton", Icon::trash);
  write_ = commandButton(QStringLiteral("Write Segment"), "writeButton", Icon::upload);
  write_->setProperty("role", "success");
  for (auto* b : {refresh_, read_, clear_, write_}) headerRow->addWidget(b);
  segColumn->addLayout(headerRow);
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("segmentBody"));
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  segColumn->addWidget(body_, 1);
  page->addWidget(segment, 1);

  // Refresh and Read Segment both run the same read for the selected segment.
  connect(refresh_, &QPushButton::clicked, this, [this] { readSegment(); });
  connect(read_, &QPushButton::clicked, this, [this] { readSegment(); });
  connect(clear_, &QPushButton::clicked, this, [this] { clearSelectedSegment(); });
  connect(write_, &QPushButton::clicked, this, [this] { uploadEditedSegment(); });
  // Each serial state change re-runs refresh(), so the connection text and the Write button's
  // enabled state follow the device.
  connect(&serial_, &SerialDeviceCubit::stateChanged, this, [this] { refresh(); });
  refresh();
  rebuildBody();
}

// True only for a live device; a loaded backup does not count, so writing stays disabled offline.
bool SegmentReaderScreen::connected() const { return isConnected(serial_.state()); }

void SegmentReaderScreen::showInfo(const QString& message, int severity) {
  InfoBar::showOn(this, message, static_cast<InfoBarSeverity>(severity));
}

// Theme colours are read from ThemeColors::current() inside refresh(), so a palette change must
// repaint the icons and style sheets.
void SegmentReaderScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) refresh();
}

// While busy, the icon is cleared and the ring shows in its place, and the text switches to
// busyText. For example, read_ while reading shows "Reading..." with a spinning ring. The Write
// button has a filled green background, so its icon is tinted white; the other buttons use the
// theme's text colour.
void SegmentReaderScreen::setBusyButton(QPushButton* button, bool busy, const QString& idle, const QString& busyText) {
  const ThemeColors colors = ThemeColors::current();
  button->setText(busy ? busyText : idle);
  const bool filled = button == write_;
  const QColor tint = filled ? QColor(Qt::white) : colors.text;
  button->setIcon(busy ? QIcon() : themedIcon(static_cast<Icon>(button->property("iconKind").toInt()), tint));
  if (auto* ring = button->findChild<ProgressRing*>(QStringLiteral("busyRing"))) ring->setVisible(busy);
}

void SegmentReaderScreen::refresh() {
  const ThemeColors colors = ThemeColors::current();
  const bool unit = connected();
  // Connected shows a fixed green USB icon; anything else shows the unplugged icon in the theme's
  // error colour.
  connectionIcon_->setPixmap(iconPixmap(unit ? Icon::usbConnected : Icon::usbOff,
                                        unit ? QColor(0x2E, 0xA0, 0x43) : colors.error, 28, devicePixelRatioF()));
  // A connected device takes precedence over a loaded backup when choosing the status text, which
  // matches the source that readSegment uses.
  if (unit) {
    status_->setText(QStringLiteral("Device connected"));
    hint_->setText(QStringLiteral("Select a segment type and read raw bytes from the device."));
  } else if (OfflineSegmentCache::hasSegments()) {
    status_->setText(QStringLiteral("Backup loaded"));
    hint_->setText(QStringLiteral("Select a segment type and load raw bytes from the restored backup."));
  } else {
    status_->setText(QStringLiteral("No device"));
    hint_->setText(QStringLiteral("Connect a device or restore a backup file to read segments."));
  }
  const bool busy = isBusy();
  selector_->setEnabled(!busy);
  // Keeps the combo box showing selected_, even after a theme change or a rebuild.
  selector_->setCurrentIndex(selector_->findData(static_cast<int>(selected_)));
  // The bar is visible exactly when readError_ holds a message; its background is the card colour
  // blended 18% toward the error colour.
  errorBar_->setVisible(readError_.has_value());
  errorBar_->setStyleSheet(QStringLiteral("QFrame#readFailedBar { background: %1; border: 1px solid %2; border-radius: 6px; }")
                               .arg(blend(colors.card, colors.error, 0.18).name(), colors.error.name()));
  errorText_->setText(readError_.value_or(QString()));
  // The header shows, for example, "<segment label> - 512 bytes"; the count comes from rawBytes_,
  // not from decoded_.
  header_->setText(rawBytes_ ? label() + QStringLiteral(" - ") + text(rawBytes_->size()) + QStringLiteral(" bytes")
                             : QStringLiteral("No segment data"));
  refresh_->setEnabled(!busy);
  read_->setEnabled(!busy);
  clear_->setEnabled(!busy);
  // Writing needs a live device, a successfully decoded segment, and no write or clear in
  // progress. The other buttons depend only on isBusy().
  write_->setEnabled(unit && decoded_.has_value() && !writing_ && !clearing_);
  write_->setToolTip(unit ? QString() : QStringLiteral("Write segment is available on connected device"));
  write_->setStyleSheet(QStringLiteral("QPushButton#writeButton { background: %1; color: white; border: 1px solid %1; }"
                                       "QPushButton#writeButton:disabled { background: %2; color: %3; border-color: %2; }")
                            .arg(QColor(0x1E, 0x8E, 0x3E).name(), colors.disabledBorder.name(), colors.disabledText.name()));
  // Refresh keeps its label while reading and shows only the ring.
  setBusyButton(refresh_, reading_, QStringLiteral("Refresh"), QStringLiteral("Refresh"));
  setBusyButton(read_, reading_, QStringLiteral("Read Segment"), QStringLiteral("Reading..."));
  setBusyButton(clear_, clearing_, QStringLiteral("Clear Segment"), QStringLiteral("Clearing..."));
  setBusyButton(write_, writing_, QStringLiteral("Write Segment"), QStringLiteral("Writing..."));
}

// Replaces the body with one of three views: a placeholder when nothing has been read, a text
// preview when the bytes did not decode into a configuration, or the Segments and Maps list
// panels.
void SegmentReaderScreen::rebuildBody() {
  if (bodyContent_) {
    bodyLayout_->removeWidget(bodyContent_);
    bodyContent_->hide();
    // Out of the tree at once; deleted once the click that led here has finished.
    bodyContent_->setParent(nullptr);
    bodyContent_->deleteLater();
  }
  bodyContent_ = new QWidget(body_);
  bodyLayout_->addWidget(bodyContent_, 1);
  auto* content = new QVBoxLayout(bodyContent_);
  content->setContentsMargins(0, 0, 0, 0);
  if (!rawBytes_) {
    auto* empty = new QLabel(QStringLiteral("Read a segment to inspect its raw bytes."));
    empty->setObjectName(QStringLiteral("segmentEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("role", "secondary");
    content->addWidget(empty, 1);
    return;
  }
  if (!decoded_) {
    // Shown when decoding produced no configuration; the preview combines the raw bytes with any
    // text the decoder returned.
    content->addWidget(makeDecodedTextView(segmentPreviewText(*rawBytes_, decodedText_)), 1);
    return;
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(16);
  // Both panels open items through the same callback; the details task returned by showDetails is
  // not kept.
  const auto open = [this](const DecodedListItem& item) { showDetails(item); };
  row->addWidget(new DecodedListPanel(QStringLiteral("Segments"), segmentItems(), open), 1);
  row->addWidget(new DecodedListPanel(QStringLiteral("Maps"), mapItems(), open), 1);
  content->addLayout(row, 1);
}

// Builds one list entry per CAN bus, input, output, driver, estimation and CAN router in decoded_.
// Each entry holds an icon, a title, a summary line, a details text, an optional editor factory
// and a delete action. Only estimations get an editor here.
QList<DecodedListItem> SegmentReaderScreen::segmentItems() {
  QList<DecodedListItem> items;
  if (!decoded_) return items;
  config::ConfigData& c = *decoded_;
  // Wraps a removal function and a title into a delete action. Deletion always goes through
  // deleteDecodedSegment, so it asks for confirmation before decoded_ changes.
  const auto deleter = [this](auto removeFn, const QString& label) {
    return [this, removeFn, label]() -> QCoro::Task<> { return deleteDecodedSegment(removeFn, label); };
  };
  for (const auto& bus : c.canbus()) {
    const QString title = QStringLiteral("CAN ") + text(bus.canbusid());
    items.append({Icon::canDump, title,
                  QStringLiteral("baudrate=") + text(bus.baudrate()) + QStringLiteral(", fd=") + flag(bus.fdenable()) +
                      QStringLiteral(", termination=") + flag(bus.enabletermination()),
                  canbusDetails(bus), nullptr,
                  deleter([bus](config::ConfigData& d) {
                    // The removal matches by canbusid, not by list position, so it still finds the
                    // right bus after earlier deletions have shifted the list.
                    removeDecodedItem(*d.mutable_canbus(), bus, [&](const config::Canbus& x) { return x.canbusid() == bus.canbusid(); });
                  }, title)});
  }
  for (const auto& in : c.inputs()) {
    const QString title = QStringLiteral("Input #") + text(in.id()) + QStringLiteral(": ") + str(in.alias());
    items.append({Icon::io, title,
                  inputTypeName(in.type()) + QStringLiteral(" / pin=") + text(in.pin()) + QStringLiteral(" / logger=") +
                      text(in.dataloggerchannel()),
                  inputDetails(in), nullptr,
                  deleter([in](config::ConfigData& d) {
                    removeDecodedItem(*d.mutable_inputs(), in, [&](const config::Input& x) { return x.id() == in.id(); });
                  }, title)});
  }
  for (const auto& out : c.outputs()) {
    const QString title = QStringLiteral("Output #") + text(out.id()) + QStringLiteral(": ") + str(out.alias());
    items.append({Icon::upload, title,
                  outputTypeName(out.type()) + QStringLiteral(" / pin=") + text(out.pin()) + QStringLiteral(" / logger=") +
                      text(out.dataloggerchannel()),
                  outputDetails(out), nullptr,
                  deleter([out](config::ConfigData& d) {
                    removeDecodedItem(*d.mutable_outputs(), out, [&](const config::Output& x) { return x.id() == out.id(); });
                  }, title)});
  }
  for (const auto& drv : c.drivers()) {
    const QString title = QStringLiteral("Driver #") + text(drv.id());
    items.append({Icon::controller, title,
                  QStringLiteral("type=") + text(drv.type()) + QStringLiteral(", config=") + text(static_cast<qint64>(drv.config().size())) +
                      QStringLiteral(" bytes"),
                  driverDetails(drv), nullptr,
                  deleter([drv](config::ConfigData& d) {
                    removeDecodedItem(*d.mutable_drivers(), drv, [&](const config::Driver& x) { return x.id() == drv.id(); });
                  }, title)});
  }
  // Walks by index to get a mutable pointer for the editor, which writes its changes straight into
  // decoded_. The copy supplies the summary text and the id used for deletion.
  for (int i = 0; i < c.estimationdata_size(); ++i) {
    config::Estimations* est = c.mutable_estimationdata(i);
    const config::Estimations copy = *est;
    const QString title = QStringLiteral("Estimation #") + text(copy.id());
    items.append({Icon::calculator, title,
                  QStringLiteral("size=") + text(copy.size()) + QStringLiteral(", initialized=") + flag(copy.initialized()),
                  estimationDetails(copy), [this, est] { return estimationForm(est); },
                  deleter([copy](config::ConfigData& d) {
                    removeDecodedItem(*d.mutable_estimationdata(), copy, [&](const config::Estimations& x) { return x.id() == copy.id(); });
                  }, title)});
  }
  // Routers have no id, so an entry is matched by its pair of source and destination bus ids.
  for (const auto& r : c.canbusrouter()) {
    items.append({Icon::compare, QStringLiteral("CAN router"),
                  QStringLiteral("source=") + text(r.sourcecanbusid()) + QStringLiteral(", destination=") +
                      text(r.destinationcanbusid()),
                  debugText(r), nullptr,
                  deleter([r](config::ConfigData& d) {
                    removeDecodedItem(*d.mutable_canbusrouter(), r, [&](const config::CanbusRouterConfig& x) {
                      return x.sourcecanbusid() == r.sourcecanbusid() && x.destinationcanbusid() == r.destinationcanbusid();
                    });
                  }, QStringLiteral("CAN router"))});
  }
  return items;
}

// Builds one entry per map, with an editable grid form that works on the live map in decoded_ and
// a delete action matched by map id.
QList<DecodedListItem> SegmentReaderScreen::mapItems() {
  QList<DecodedListItem> items;
  if (!decoded_) return items;
  for (int i = 0; i < decoded_->maps_size(); ++i) {
    config::Map* map = decoded_->mutable_maps(i);
    const config::Map copy = *map;
    const QString title = QStringLiteral("Map #") + text(copy.id()) + QStringLiteral(": ") + str(copy.alias());
    items.append({Icon::tuning, title,
                  QStringLiteral("tuner=") + text(copy.maptunerid()) + QStringLiteral(", type=") + mapTypeName(copy.type()) +
                      QStringLiteral(", config=") + text(static_cast<qint64>(copy.config().size())) + QStringLiteral(" bytes"),
                  mapDetails(copy), [this, map] { return mapForm(map); },
                  [this, copy, title]() -> QCoro::Task<> {
                    return deleteDecodedSegment([copy](config::ConfigData& d) {
                      removeDecodedItem(*d.mutable_maps(), copy, [&](const config::Map& x) { return x.id() == copy.id(); });
                    }, title);
                  }});
  }
  return items;
}

// Shows the item's details dialog and waits for it to close; the item is taken by value so it
// stays alive across the await.
QCoro::Task<> SegmentReaderScreen::showDetails(DecodedListItem item) {
  QPointer<SegmentReaderScreen> self(this);
  // Named, not made inside the awaited expression: GCC 12 destroys such a closure twice.
  std::function<void()> onCopied = [self] {
    if (self) self->showInfo(QStringLiteral("Details copied."), static_cast<int>(InfoBarSeverity::info));
  };
  auto shown = showSegmentDetailsDialog(this, std::move(item), std::move(onCopied));
  co_await std::move(shown);
  // Edits in a dialog show in the rows from here on.
  if (self && decoded_) self->rebuildBody();
}

// Takes the source (device or backup) and the segment type at the start, so a change of connection
// or selection during the await does not mix sources or labels. Old errors and decoded data are
// cleared, and the busy state is shown before any I/O starts.
QCoro::Task<> SegmentReaderScreen::readSegment() {
  QPointer<SegmentReaderScreen> self(this);
  const bool unit = connected();
  const SegmentType segment = selected_;
  reading_ = true;
  readError_.reset();
  decodedText_.reset();
  decoded_.reset();
  refresh();
  rebuildBody();
  // Any failure, from the device read, the missing-data cases below or deserialization, ends in
  // the catch block and is shown both in the error bar and as a notice.
  try {
    std::optional<QByteArray> bytes;
    if (unit) {
      auto repo = locator().get<DeviceRepository>();
      bytes = co_await repo->readConfiguration(segment);
    } else {
      bytes = OfflineSegmentCache::read(segment);
    }
    // The screen may have been destroyed during the await; after that, no member may be touched.
    if (!self) co_return;
    // No bytes means the backup lacks this segment, or that there is neither a device nor a
    // backup.
    if (!bytes) {
      if (OfflineSegmentCache::hasSegments())
        throw ReaderException(QStringLiteral("Backup does not contain ") + segmentLabel(segment) + QStringLiteral("."));
      throw ReaderException(QStringLiteral("Connect a device or restore a backup file before reading segments."));
    }
    // If deserializeSegment throws, rawBytes_ and the decoded fields keep their state from before
    // this call.
    SegmentDecodeResult result = deserializeSegment(segment, *bytes);
    rawBytes_ = *bytes;
    decodedText_ = result.text;
    decoded_ = std::move(result.config);
    showInfo(unit ? QStringLiteral("Read ") + text(bytes->size()) + QStringLiteral(" bytes from ") + segmentLabel(segment) + QLatin1Char('.')
                  : QStringLiteral("Loaded ") + text(bytes->size()) + QStringLiteral(" bytes from backup ") + segmentLabel(segment) +
                        QLatin1Char('.'),
             static_cast<int>(InfoBarSeverity::success));
  } catch (const std::exception& e) {
    if (!self) co_return;
    readError_ = QString::fromUtf8(e.what());
    showInfo(*readError_, static_cast<int>(InfoBarSeverity::error));
  }
  // The reading flag is cleared on both the success and the error path, as long as the screen is
  // still alive.
  if (!self) co_return;
  reading_ = false;
  refresh();
  rebuildBody();
}

// Checks that there is decoded data and a connection, asks for confirmation, takes the operation
// gate, then erases the segment, pauses, and writes the serialized configuration. On success,
// rawBytes_ and the preview text are updated to the written image.
QCoro::Task<> SegmentReaderScreen::uploadEditedSegment() {
  QPointer<SegmentReaderScreen> self(this);
  if (!decoded_) {
    showInfo(QStringLiteral("Read and deserialize a segment before uploading."), static_cast<int>(InfoBarSeverity::warning));
    co_return;
  }
  if (!connected()) {
    showInfo(QStringLiteral("Connect a device before uploading segments."), static_cast<int>(InfoBarSeverity::warning));
    co_return;
  }
  const SegmentType segment = selected_;
  const bool yes = co_await confirmExpertAction(this, QStringLiteral("Write Segment"),
                                                QStringLiteral("Erase and write edited ") + segmentLabel(segment) +
                                                    QStringLiteral(" to the connected device?"),
                                                QStringLiteral("Erase and Write"), QStringLiteral("Cancel"));
  // The dialog could have closed after the screen was destroyed or after decoded_ was reset by
  // another read, so everything is checked again.
  if (!yes || !self || !decoded_) co_return;
  // The erase and the write hold the gate together: no other operation may change the unit in
  // between, and none may be running when they start.
  auto lease = UnitOperationGate::tryAcquire(QStringLiteral("the segment write"));
  // Another unit operation holds the gate; the message names it when UnitOperationGate reports
  // what is running.
  if (!lease) {
    showInfo(UnitBusyError::textFor(UnitOperationGate::running().value_or(QString())), static_cast<int>(InfoBarSeverity::error));
    co_return;
  }
  writing_ = true;
  refresh();
  try {
    // Serializing before the erase means a serialization failure throws before the unit is
    // touched.
    const QByteArray image = serializeSegment(*decoded_);
    const ResponseStatus erased = co_await locator().get<DeviceRepository>()->eraseConfiguration(segment);
    if (!self) co_return;
    // A present but empty error string counts as success; only a non-empty text stops the write.
    if (erased.error && !erased.error->isEmpty()) {
      showInfo(*erased.error, static_cast<int>(InfoBarSeverity::error));
    } else {
      // The fixed kWritePause wait separates the erase from the write.
      co_await timing::sleep(kWritePause);
      if (!self) co_return;
      const ResponseStatus written = co_await locator().get<DeviceRepository>()->writeConfiguration(image, segment);
      if (!self) co_return;
      if (written.error && !written.error->isEmpty()) {
        showInfo(*written.error, static_cast<int>(InfoBarSeverity::error));
      } else {
        rawBytes_ = image;
        std::optional<config::ConfigData> current = decoded_;
        if (current)
          decodedText_ = formatConfigData(segment, image.size() - 8, formatTrailerCrc(image, image.size() - 4), *current);
        showInfo(QStringLiteral("Uploaded ") + segmentLabel(segment) + QLatin1Char('.'), static_cast<int>(InfoBarSeverity::success));
      }
    }
  } catch (const std::exception& e) {
    // Exceptions from serializing or from the repository calls become an error notice; unlike a
    // failed read, they do not set readError_.
    if (!self) co_return;
    showInfo(QString::fromUtf8(e.what()), static_cast<int>(InfoBarSeverity::error));
  }
  if (!self) co_return;
  // Reached after both failure and success, but not when the screen was destroyed during an await.
  writing_ = false;
  refresh();
}

// Removes one item from decoded_ after confirmation and regenerates the preview text. The size is
// the protobuf-serialized length, and "pending write" stands where a checksum would go. rawBytes_
// is not touched, so the header keeps the byte count from the last read or write.
QCoro::Task<> SegmentReaderScreen::deleteDecodedSegment(std::function<void(config::ConfigData&)> remove, QString label) {
  QPointer<SegmentReaderScreen> self(this);
  if (!decoded_) co_return;
  const bool yes = co_await confirmExpertAction(this, QStringLiteral("Delete Item"),
                                                QStringLiteral("Delete ") + label +
                                                    QStringLiteral("? Write the segment to save this change to the device."),
                                                QStringLiteral("Delete"), QStringLiteral("Cancel"));
  if (!yes || !self || !decoded_) co_return;
  remove(*decoded_);
  std::string payload;
  // The serialized payload is used only for its length in the preview text.
  decoded_->SerializeToString(&payload);
  decodedText_ = formatConfigData(selected_, static_cast<qint64>(payload.size()), QStringLiteral("pending write"), *decoded_);
  rebuildBody();
  refresh();
  showInfo(QStringLiteral("Deleted ") + label + QStringLiteral(". Write segment to save changes."), static_cast<int>(InfoBarSeverity::info));
}

// Empties every decoded item locally after confirmation and stores the re-serialized image in
// rawBytes_, so the header shows the new size. Nothing is sent to the unit until Write Segment is
// used.
QCoro::Task<> SegmentReaderScreen::clearSelectedSegment() {
  QPointer<SegmentReaderScreen> self(this);
  if (!decoded_) {
    showInfo(QStringLiteral("Read and deserialize a segment before clearing it."), static_cast<int>(InfoBarSeverity::warning));
    co_return;
  }
  const QString name = label();
  const bool yes = co_await confirmExpertAction(this, QStringLiteral("Clear Segment"),
                                                QStringLiteral("Delete all decoded items from ") + name +
                                                    QStringLiteral("? Write the segment to save this change to the device."),
                                                QStringLiteral("Clear"), QStringLiteral("Cancel"));
  if (!yes || !self || !decoded_) co_return;
  clearing_ = true;
  readError_.reset();
  refresh();
  try {
    clearConfigData(*decoded_);
    rawBytes_ = serializeSegment(*decoded_);
    // The length passed leaves out eight bytes of the serialized image, as in uploadEditedSegment;
    // the checksum slot reads "pending write".
    decodedText_ = formatConfigData(selected_, rawBytes_->size() - 8, QStringLiteral("pending write"), *decoded_);
    showInfo(QStringLiteral("Cleared ") + name + QStringLiteral(" locally. Write segment to save changes."),
             static_cast<int>(InfoBarSeverity::info));
  } catch (const std::exception& e) {
    // A failure while clearing or serializing is shown in the error bar, just like a read failure.
    readError_ = QString::fromUtf8(e.what());
    showInfo(*readError_, static_cast<int>(InfoBarSeverity::error));
  }
  clearing_ = false;
  refresh();
  rebuildBody();
}

// Builds the map editor: read-only parameter boxes, then an editable heatmap of the map's grid.
// Edits are written back into the map message in decoded_. If the grid cannot be decoded, the
// sizes read "0" and the table area shows the parse error followed by the map's details text.
QWidget* SegmentReaderScreen::mapForm(config::Map* map) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("mapEditor"));
  view->resize(1180, 560);
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(boldLabel(QStringLiteral("Parameters"), 16));
  // The decoded grid is shared by all the table callbacks below, so their edits all change one
  // copy.
  auto grid = std::make_shared<MapGrid>(decodeMapGrid(map->config()));
  auto* params = new QWidget;
  auto* flow = new FlowLayout(params, 12);
  const QString sizeX = grid->error ? QStringLiteral("0") : text(grid->map3d.x_size());
  const QString sizeY = grid->error ? QStringLiteral("0") : text(grid->map3d.y_size());
  flow->addWidget(readonlyParameter(QStringLiteral("Name"), str(map->alias()), 260));
  flow->addWidget(readonlyParameter(QStringLiteral("Id"), text(map->id()), 160));
  flow->addWidget(readonlyParameter(QStringLiteral("MapT"), text(map->maptunerid()), 160));
  flow->addWidget(readonlyParameter(QStringLiteral("Type"), mapTypeShortName(map->type()), 160));
  flow->addWidget(readonlyParameter(QStringLiteral("SizeX"), sizeX, 160));
  flow->addWidget(readonlyParameter(QStringLiteral("SizeY"), sizeY, 160));
  // X, Y and Value show these fixed texts; nothing in this form updates them.
  flow->addWidget(readonlyParameter(QStringLiteral("X"), QStringLiteral("-9999"), 160));
  flow->addWidget(readonlyParameter(QStringLiteral("Y"), QStringLiteral("-9999"), 160));
  flow->addWidget(readonlyParameter(QStringLiteral("Value"), QStringLiteral("-1"), 160));
  column->addWidget(params);
  auto* divider = new QFrame;
  divider->setProperty("role", "divider");
  column->addWidget(divider);
  column->addWidget(boldLabel(QStringLiteral("Table"), 16));
  if (grid->error) {
    column->addWidget(makeDecodedTextView(QStringLiteral("Cannot parse map config: ") + *grid->error + QStringLiteral("\n\n") +
                                          mapDetails(*map)), 1);
    return view;
  }
  // The grid's values and callbacks, made again for every rebuild; kept alive by the view.
  auto tableRef = std::make_shared<QPointer<TunerHeatmapTable>>();
  // The builder is held by a shared pointer, while its own closures hold only a weak pointer to
  // it. A strong capture would make the function own itself and never be freed.
  auto build = std::make_shared<std::function<TunerHeatmapTableParams()>>();
  std::weak_ptr<std::function<TunerHeatmapTableParams()>> weak = build;
  *build = [map, grid, tableRef, weak] {
    const auto edited = [map, grid, tableRef, weak] {
      storeMapGrid(*map, grid->xLabels, grid->yLabels, grid->rows);
      // Does nothing once the builder is gone or the table has been destroyed; the QPointer turns
      // null when the table is deleted.
      if (auto again = weak.lock(); again && *tableRef) (*tableRef)->setParams((*again)());
    };
    TunerHeatmapTableParams spec;
    spec.xLabels = grid->xLabels;
    spec.yLabels = grid->yLabels;
    spec.gridValues = grid->rows;
    spec.xTitle = QStringLiteral("X");
    spec.yTitle = QStringLiteral("Y");
    spec.decimals = 0;
    spec.colorMin = minMatrixValue(grid->rows);
    spec.colorMax = maxMatrixValue(grid->rows);
    spec.onCellChanged = [grid, edited](int r, int c, double v, std::optional<heatmap::IncrementType>) {
      // Indices outside the decoded grid are ignored, but the store and the refresh still run.
      if (r < grid->rows.size() && c < grid->rows[r].size()) grid->rows[r][c] = v;
      edited();
    };
    spec.onXLabelChanged = [grid, edited](int i, const QString& t) {
      if (i < grid->xLabels.size()) grid->xLabels[i] = t;
      edited();
    };
    spec.onYLabelChanged = [grid, edited](int i, const QString& t) {
      if (i < grid->yLabels.size()) grid->yLabels[i] = t;
      edited();
    };
    return spec;
  };
  auto* table = new TunerHeatmapTable((*build)());
  table->setObjectName(QStringLiteral("mapGrid"));
  *tableRef = table;
  // The connection keeps a copy of the lambda, and with it the builder pointer, until the view is
  // destroyed. That is the only strong owner of the builder, and it is what keeps the table
  // callbacks' weak pointer valid.
  connect(view, &QObject::destroyed, view, [build] {});
  column->addWidget(table, 1);
  return view;
}

// Builds the estimation editor: read-only fields with the P grid below them on the left, and the
// Theta grid on the right. Editing a cell in either grid stores both grids back into the
// estimation message in decoded_ and refreshes both tables.
QWidget* SegmentReaderScreen::estimationForm(config::Estimations* est) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("estimationEditor"));
  view->resize(1180, 560);
  auto* row = new QHBoxLayout(view);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  auto* left = new QWidget;
  left->setFixedWidth(410);
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(0, 0, 0, 0);
  leftColumn->setSpacing(0);
  leftColumn->addWidget(readonlyField(QStringLiteral("ID"), text(est->id())));
  leftColumn->addWidget(readonlyField(QStringLiteral("Size"), text(est->size())));
  leftColumn->addWidget(readonlyField(QStringLiteral("Initialized"), est->initialized() ? QStringLiteral("Yes") : QStringLiteral("No")));
  leftColumn->addWidget(readonlyField(QStringLiteral("Enable Saturation"), flag(est->enablesaturation())));
  leftColumn->addWidget(readonlyField(QStringLiteral("Dynamic Saturation"), flag(est->dynamicsaturation())));
  leftColumn->addWidget(readonlyField(QStringLiteral("Saturation Min"), QString::number(est->yminsaturation(), 'f', 5)));
  leftColumn->addWidget(readonlyField(QStringLiteral("Saturation Max"), QString::number(est->ymaxsaturation(), 'f', 5)));
  leftColumn->addSpacing(10);
  auto p = std::make_shared<Matrix>(estimationPGrid(*est));
  auto theta = std::make_shared<Matrix>(estimationThetaGrid(*est));
  auto pRef = std::make_shared<QPointer<TunerHeatmapTable>>();
  auto thetaRef = std::make_shared<QPointer<TunerHeatmapTable>>();
  // A size of zero or less still gives Theta one column label. For example, size 3 gives three
  // column labels, and size 0 gives one.
  const int thetaColumns = est->size() <= 0 ? 1 : est->size();
  auto build = std::make_shared<std::function<TunerHeatmapTableParams(bool)>>();
  *build = [=](bool isP) {
    TunerHeatmapTableParams s;
    const Matrix& m = isP ? *p : *theta;
    // P is shown as a single column, with one row label per row of the matrix.
    s.xLabels = isP ? countingLabels(1) : countingLabels(thetaColumns);
    s.yLabels = countingLabels(m.size());
    s.gridValues = m;
    s.xTitle = isP ? QStringLiteral("P") : QStringLiteral("Theta X");
    s.yTitle = isP ? QStringLiteral("Index") : QStringLiteral("Theta Y");
    s.decimals = 6;
    s.colorMin = minMatrixValue(m);
    s.colorMax = maxMatrixValue(m);
    std::weak_ptr<std::function<TunerHeatmapTableParams(bool)>> weak = build;
    // After any cell edit, both matrices are written into the estimation and both tables are
    // rebuilt, so each table's colour range reflects the new values.
    s.onCellChanged = [=](int r, int c, double v, std::optional<heatmap::IncrementType>) {
      Matrix& target = isP ? *p : *theta;
      // Cells outside the matrix are ignored, but the store and the refresh still run.
      if (r < target.size() && c < target[r].size()) target[r][c] = v;
      storeEstimationGrids(*est, *p, *theta);
      if (auto again = weak.lock()) {
        if (*pRef) (*pRef)->setParams((*again)(true));
        if (*thetaRef) (*thetaRef)->setParams((*again)(false));
      }
    };
    return s;
  };
  auto* pTable = new TunerHeatmapTable((*build)(true));
  pTable->setObjectName(QStringLiteral("pGrid"));
  *pRef = pTable;
  leftColumn->addWidget(pTable, 1);
  row->addWidget(left);
  auto* divider = new QFrame;
  divider->setFrameShape(QFrame::VLine);
  divider->setProperty("role", "divider");
  divider->setFixedWidth(1);
  row->addWidget(divider);
  auto* thetaTable = new TunerHeatmapTable((*build)(false));
  thetaTable->setObjectName(QStringLiteral("thetaGrid"));
  *thetaRef = thetaTable;
  row->addWidget(thetaTable, 1);
  // The builder lives as long as the view.
  connect(view, &QObject::destroyed, view, [build] {});
  return view;
}

}  // namespace oskro
