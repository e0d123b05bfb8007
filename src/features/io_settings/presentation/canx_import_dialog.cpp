/*
 * Lets the user choose which channels of a parsed CANX file to import, with a name, a network, a
 * base identifier and an identifier type, and then imports them. The dialog keeps the chosen
 * channel keys in a set that starts with every channel. Each change to that set, to the filter or
 * to "Show frames" rebuilds the whole check-box list through refresh. importCanxFile drives the
 * flow: it picks and decodes a file and parses it once to fill the dialog. After the dialog, it
 * parses again with the chosen base id and type, and imports the chosen channels from that second
 * parse.
 */
#include "features/io_settings/presentation/canx_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <map>

#include "components/controls/info_bar.h"
#include "components/dialogs/dialog_end.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "features/io_settings/domain/canx_import_rules.h"
#include "model/config/config_deserialize.h"
#include "model/io_device_model.h"

namespace oskro {

namespace {
constexpr int kLabelWidth = 110;

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFixedWidth(kLabelWidth);
  return label;
}

// A network without a CAN id is both shown and submitted as 1.
qint64 networkId(const IODevice* network) { return network->canbusNetworkId().value_or(1); }
}  // namespace

CanxImportDialog::CanxImportDialog(const QString& fileName, const CanBusPresetCanxImporter& importer,
                                   std::vector<IODevice*> networks, QWidget* parent)
    : ContentDialog(QStringLiteral("Import CANX file: ") + fileName, parent),
      importer_(importer),
      networks_(std::move(networks)) {
  setMaximumContentSize(760, 760);
  auto* form = new QWidget(this);
  form->setMinimumSize(720, 610);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);

  // Each row is a fixed-width label; the caller adds the field after it.
  const auto row = [&](const QString& label) {
    auto* line = new QHBoxLayout;
    line->addWidget(fieldLabel(label, form));
    column->addLayout(line);
    return line;
  };
  name_ = new QLineEdit(canxStartName(importer.moduleId(), fileName), form);
  name_->setObjectName(QStringLiteral("canxName"));
  row(QStringLiteral("Name:"))->addWidget(name_, 1);

  network_ = new QComboBox(form);
  // The item data holds the id that submit reads back as canbusId.
  for (IODevice* n : networks_) network_->addItem(QStringLiteral("CAN %1").arg(networkId(n)), networkId(n));
  row(QStringLiteral("CANbus:"))->addWidget(network_, 1);

  auto* baseLine = row(QStringLiteral("Base ID (hex):"));
  base_ = new QLineEdit(formatCanxHex(importer.moduleBaseId()), form);
  base_->setObjectName(QStringLiteral("canxBase"));
  baseLine->addWidget(base_, 1);
  idType_ = new QComboBox(form);
  idType_->addItems({QStringLiteral("Standard"), QStringLiteral("Extended")});
  idType_->setFixedWidth(170);
  baseLine->addWidget(idType_);

  auto* selectLine = new QHBoxLayout;
  counter_ = new QLabel(form);
  counter_->setObjectName(QStringLiteral("canxCounter"));
  selectLine->addWidget(counter_, 1);
  showFrames_ = new QCheckBox(QStringLiteral("Show frames"), form);
  selectLine->addWidget(showFrames_);
  column->addLayout(selectLine);

  filter_ = new QLineEdit(form);
  filter_->setPlaceholderText(QStringLiteral("Filter"));
  filter_->addAction(themedIcon(Icon::search, ThemeColors::current().secondaryText), QLineEdit::LeadingPosition);
  column->addWidget(filter_);

  list_ = new QScrollArea(form);
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::StyledPanel);
  column->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton(QStringLiteral("Select all"), form);
  auto* none = new QPushButton(QStringLiteral("Select none"), form);
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch(1);
  column->addLayout(buttons);
  body()->addWidget(form, 1);

  // Every channel starts selected, so for a file of 12 channels the counter first reads 12/12.
  for (const CanxChannel& c : importer_.channels()) selected_.insert(c.key());
  connect(showFrames_, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(filter_, &QLineEdit::textChanged, this, [this] { refresh(); });
  connect(all, &QPushButton::clicked, this, [this] { selectAll(); });
  connect(none, &QPushButton::clicked, this, [this] { selectNone(); });
  ok_ = addButton(QStringLiteral("OK"), true, [this] { submit(); });
  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  refresh();
}

QList<QCheckBox*> CanxImportDialog::listBoxes() const {
  return list_->widget() ? list_->widget()->findChildren<QCheckBox*>() : QList<QCheckBox*>{};
}

// The selection is replaced by only the channels that pass the filter, so channels hidden by the
// filter end up unselected. For example, a filter matching 3 of 10 channels gives 3/10.
void CanxImportDialog::selectAll() {
  selected_.clear();
  for (const CanxFrame& frame : filterCanxFrames(importer_.frames(), filter_->text()))
    for (const CanxChannel& c : frame.channels) selected_.insert(c.key());
  refresh();
}

void CanxImportDialog::selectNone() {
  selected_.clear();
  refresh();
}

// The counter compares all selected keys with all channels, whatever the filter shows. OK is
// disabled while nothing is selected.
void CanxImportDialog::refresh() {
  counter_->setText(QStringLiteral("Select channels: %1/%2").arg(selected_.size()).arg(importer_.channels().size()));
  ok_->setEnabled(!selected_.isEmpty());
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 6, 8, 6);
  column->setSpacing(2);
  const auto channelBox = [&](const CanxChannel& c, const QString& label, int indent) {
    auto* box = new QCheckBox(label, content);
    box->setChecked(selected_.contains(c.key()));
    box->setContentsMargins(indent, 0, 0, 0);
    connect(box, &QCheckBox::toggled, this, [this, key = c.key()](bool on) {
      if (on)
        selected_.insert(key);
      else
        selected_.remove(key);
      // The rebuild is queued because refresh deletes this box, which is the sender of the signal
      // being handled.
      QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    if (indent > 0) {
      auto* line = new QHBoxLayout;
      line->addSpacing(indent);
      line->addWidget(box, 1);
      column->addLayout(line);
    } else {
      column->addWidget(box);
    }
  };
  for (const CanxFrame& frame : filterCanxFrames(importer_.frames(), filter_->text())) {
    // Flat mode shows one box per channel, labelled with its name and its hex message id.
    if (!showFrames_->isChecked()) {
      for (const CanxChannel& c : frame.channels)
        channelBox(c, c.name + QStringLiteral("  ") + formatCanxHex(c.configuration.messageid()), 0);
      continue;
    }
    // Frame mode shows a bold frame box with its id, a 4-digit hex offset and chosen/count. For
    // example, offset 26 with 2 of 5 channels chosen reads "0x001A  2/5". The box is checked only
    // when all its channels are chosen.
    int chosen = 0;
    for (const CanxChannel& c : frame.channels) chosen += selected_.contains(c.key()) ? 1 : 0;
    const int count = static_cast<int>(frame.channels.size());
    auto* frameBox = new QCheckBox(frame.id + QStringLiteral("  0x") +
                                       QString::number(frame.offset, 16).rightJustified(4, QLatin1Char('0')) +
                                       QStringLiteral("  %1/%2").arg(chosen).arg(count),
                                   content);
    QFont bold = frameBox->font();
    bold.setBold(true);
    frameBox->setFont(bold);
    frameBox->setChecked(chosen == count);
    std::vector<QString> keys;
    for (const CanxChannel& c : frame.channels) keys.push_back(c.key());
    // Toggling a frame box sets or clears all of its channels together. The keys are copied in, so
    // the slot does not depend on the frame list used while building.
    connect(frameBox, &QCheckBox::toggled, this, [this, keys](bool on) {
      for (const QString& k : keys) {
        if (on)
          selected_.insert(k);
        else
          selected_.remove(k);
      }
      QMetaObject::invokeMethod(this, [this] { refresh(); }, Qt::QueuedConnection);
    });
    column->addWidget(frameBox);
    for (const CanxChannel& c : frame.channels) channelBox(c, c.name + QStringLiteral("  ") + c.type, 22);
  }
  column->addStretch(1);
  // The scroll position is read before the old content is deleted and is put back on the new
  // content.
  const int scroll = list_->verticalScrollBar() ? list_->verticalScrollBar()->value() : 0;
  delete list_->takeWidget();
  list_->setWidget(content);
  if (list_->verticalScrollBar()) list_->verticalScrollBar()->setValue(scroll);
}

// Index 1 of the type combo is "Extended". When the base text does not parse for that type, or
// nothing is selected, the dialog stays open and result_ stays unset. Channels are collected in
// importer order, not in the order they were ticked.
void CanxImportDialog::submit() {
  const CanxIdType type =
      idType_->currentIndex() == 1 ? config::CanbusInputConfiguration::Extended : config::CanbusInputConfiguration::Standard;
  const std::optional<qint64> base = parseCanxHex(base_->text(), type);
  if (!base || selected_.isEmpty()) return;
  CanxImportResult r;
  r.name = name_->text().trimmed();
  r.canbusId = network_->currentData().toLongLong();
  r.baseId = *base;
  r.idType = type;
  for (const CanxChannel& c : importer_.channels())
    if (selected_.contains(c.key())) r.channels.push_back(c);
  result_ = std::move(r);
  accept();
}

// ---------------------------------------------------------------------------------------

QCoro::Task<bool> importCanxFile(QPointer<QWidget> view, std::shared_ptr<ConfigDeserialize> configuration) {
  // Returns false on every early exit: no file dialogs or configuration, a cancelled pick, a read,
  // decode or parse failure, no frames, no network, a cancelled dialog or no channels.
  std::shared_ptr<ConfigFileDialogs> dialogs = ConfigFileDialogs::shared();
  if (!dialogs || !configuration) co_return false;
  const QStringList extensions{QStringLiteral("canx")};
  const std::optional<QString> path = co_await dialogs->pickOpenPath(extensions);
  if (!path) co_return false;
  const auto fail = [&view](const QString& message) {
    if (view) InfoBar::showOn(view, message, InfoBarSeverity::error);
  };
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("Failed to parse CANX file: ") + file.errorString());
    co_return false;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    fail(QStringLiteral("Failed to parse CANX file: ") + file.errorString());
    co_return false;
  }
  // The whole buffer is decoded in one call; any invalid UTF-8 in it sets hasError.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(bytes);
  if (decoder.hasError()) {
    fail(QStringLiteral("Failed to parse CANX file: the file is not UTF-8 text"));
    co_return false;
  }
  IODeviceModel& model = configuration->ioDeviceModel();
  // The configuration's own CAN factory: imported inputs sit in the frame tables the
  // configuration is written from.
  auto first = std::make_unique<CanBusPresetCanxImporter>(configuration->canbusFactory(), model);
  bool isCanx = false;
  try {
    isCanx = co_await first->parseXmlFile(text);
  } catch (const std::exception& e) {
    fail(QStringLiteral("Failed to parse CANX file: ") + QString::fromUtf8(e.what()));
    co_return false;
  }
  // The parse is awaited, so the view may be gone by now; the import then stops without a message.
  if (!view) co_return false;
  if (!isCanx || first->frames().empty()) {
    fail(QStringLiteral("Selected file is not a valid CANX file."));
    co_return false;
  }
  const std::vector<IODevice*> networks = model.canbusNetworkDevices();
  if (networks.empty()) {
    fail(QStringLiteral("Create a CAN bus network before importing CANX."));
    co_return false;
  }
  QPointer<CanxImportDialog> dialog =
      new CanxImportDialog(QFileInfo(*path).fileName(), *first, networks, view->window());
  dialog->open();
  co_await untilDialogEnded(dialog.data());
  // The dialog may have been deleted during the wait. A dialog closed without OK has no result, so
  // nothing is imported.
  std::optional<CanxImportResult> result = dialog ? dialog->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (!result || result->channels.empty()) co_return false;

  // The second parse uses the chosen base id and type, so its channels carry identifiers based on
  // them.
  auto second = std::make_unique<CanBusPresetCanxImporter>(configuration->canbusFactory(), model);
  try {
    co_await second->parseXmlFile(text, result->baseId, result->idType);
  } catch (const std::exception&) {
    // The same text parsed once already; keep the first parse's channels.
  }
  // Each chosen channel is replaced by the second parse's channel with the same key. When that
  // parse has no such key, for instance after it threw, the first parse's channel is kept. The
  // order follows the chosen channels.
  std::map<QString, CanxChannel> byKey;
  for (const CanxChannel& c : second->channels()) byKey.insert_or_assign(c.key(), c);
  std::vector<CanxChannel> channels;
  for (const CanxChannel& c : result->channels) {
    const auto it = byKey.find(c.key());
    channels.push_back(it != byKey.end() ? it->second : c);
  }
  second->importChannels(channels, result->canbusId, result->name);
  // The count shown is the number of chosen channels.
  if (view)
    InfoBar::showOn(view, QStringLiteral("Imported %1 CANX channels.").arg(result->channels.size()),
                    InfoBarSeverity::success);
  co_return true;
}

}  // namespace oskro
