/*
 * Builds the alerts dialog, its per-rule tiles and the rule editor. The dialog follows the cubit's
 * stateChanged: onState rebuilds the tiles only when a signature of the rules changes, then hands
 * each tile its matching active alert and switches between the empty label and the list and shows
 * or hides the save warning. The tiles' callbacks reach the cubit through a QPointer, so they do
 * nothing once the cubit is gone. The editor is a separate dialog that deletes itself when closed;
 * when it is accepted, its result goes to addRule if it was opened without a rule, or to
 * updateRule otherwise.
 */
#include "features/live_data/presentation/live_data_alerts_dialog.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

#include "components/controls/toggle_switch.h"
#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "model/parameter_value.h"

namespace oskro {

namespace {
const QColor kAlertRed(0xE5, 0x39, 0x35);
const QColor kOnGreen(0x43, 0xA0, 0x47);
}  // namespace

// --- dialog ------------------------------------------------------------------------------------

QList<LogChannel> LiveDataAlertsDialog::offeredChannels(const QList<LogChannel>& channels) {
  QList<LogChannel> result;
  // Channels with a negative id are dropped, and each copy keeps only the id and name, with the
  // third field left empty.
  for (const LogChannel& c : channels)
    if (c.channelId >= 0) result << LogChannel{c.channelId, c.name, {}};
  // A stable sort keeps channels with equal names in their input order.
  std::stable_sort(result.begin(), result.end(),
                   [](const LogChannel& a, const LogChannel& b) { return a.name < b.name; });
  return result;
}

LiveDataAlertsDialog::LiveDataAlertsDialog(LiveDataAlertCubit* cubit, QList<LogChannel> channels, QWidget* parent)
    : ContentDialog(QStringLiteral("Alerts"), parent), cubit_(cubit), offered_(offeredChannels(channels)) {
  setObjectName("liveDataAlertsDialog");
  setMaximumContentSize(720, 560);
  const ThemeColors colors = ThemeColors::current();

  warning_ = new QLabel(this);
  warning_->setObjectName("alertsSaveWarning");
  warning_->setWordWrap(true);
  warning_->setStyleSheet(QStringLiteral("color: #F7630C; font-weight: 600;"));
  warning_->hide();
  body()->addWidget(warning_);

  auto* addRow = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("Add Alert"), this);
  add_->setObjectName("addAlertButton");
  add_->setProperty("accent", true);
  add_->setIcon(themedIcon(Icon::add, colors.onAccent));
  // With nothing to offer the button is disabled, and openEditor also returns early.
  add_->setEnabled(!offered_.isEmpty());
  connect(add_, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
  addRow->addWidget(add_);
  addRow->addStretch(1);
  body()->addLayout(addRow);

  empty_ = new QLabel(QStringLiteral("No alerts configured"), this);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(120);
  body()->addWidget(empty_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setMinimumSize(560, 260);
  list_ = new QWidget(scroll_);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(0);
  listLayout_->addStretch(1);
  scroll_->setWidget(list_);
  body()->addWidget(scroll_, 1);

  addButton(QStringLiteral("Close"), false, [this] { accept(); });

  // Without a cubit the dialog shows a default state, so it opens with the empty label and no
  // warning.
  if (cubit_) {
    connect(cubit_, &LiveDataAlertCubit::stateChanged, this, &LiveDataAlertsDialog::onState);
    onState(cubit_->state());
  } else {
    onState(LiveDataAlertState{});
  }
}

void LiveDataAlertsDialog::onState(const LiveDataAlertState& state) {
  QString signature;
  for (const LiveDataAlertRule& r : state.rules)
    signature += r.id + QLatin1Char('\x1f') + r.conditionText() + QLatin1Char('\x1f') +
                 QString::number(r.channelId) + (r.enabled ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char('\x1e');
  // The second test also rebuilds whenever there are rules but no tiles.
  if (signature != rulesSignature_ || (tiles_.empty() && !state.rules.empty())) {
    rulesSignature_ = signature;
    rebuildTiles(state);
  }
  for (AlertRuleTile* tile : tiles_) {
    const LiveDataActiveAlert* active = nullptr;
    // This is a linear search per tile that takes the first active alert with the tile's rule id;
    // a tile with no match gets null and shows its condition.
    for (const LiveDataActiveAlert& a : state.activeAlerts)
      if (a.rule.id == tile->ruleId()) {
        active = &a;
        break;
      }
    tile->setActiveAlert(active);
  }
  const bool none = state.rules.empty();
  empty_->setVisible(none);
  scroll_->setVisible(!none);
  // An empty failure text counts as no failure.
  const QString failure = state.saveFailure.value_or(QString());
  const QString text = failure.isEmpty() ? QString() : QStringLiteral("Alerts could not be saved: ") + failure;
  // The text is set only when it changes, so the label is not reset on every state.
  if (warning_->text() != text) warning_->setText(text);
  warning_->setVisible(!text.isEmpty());
}

void LiveDataAlertsDialog::rebuildTiles(const LiveDataAlertState& state) {
  // Deletion is deferred, so the old tiles stay valid until control returns to the event loop.
  for (AlertRuleTile* tile : tiles_) tile->deleteLater();
  tiles_.clear();
  // The last layout item, the stretch added in the constructor, is kept so that rows stay packed
  // at the top.
  while (listLayout_->count() > 1) {
    QLayoutItem* item = listLayout_->takeAt(0);
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  int row = 0;
  for (const LiveDataAlertRule& rule : state.rules) {
    // A divider goes only between rules, never before the first one.
    if (row > 0) {
      auto* divider = new QFrame(list_);
      divider->setFrameShape(QFrame::HLine);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ThemeColors::current().divider.name()));
      // Each new item is inserted before the trailing stretch, at count() - 1.
      listLayout_->insertWidget(listLayout_->count() - 1, divider);
    }
    // Each callback checks this guarded copy, so a destroyed cubit turns the action into a no-op.
    QPointer<LiveDataAlertCubit> cubit = cubit_;
    auto* tile = new AlertRuleTile(
        rule,
        [cubit, rule](bool on) {
          // The rule is captured as it was when the tile was built. A change to its enabled flag
          // changes the signature, so the tiles are rebuilt with the new copy.
          if (cubit) cubit->updateRule(rule.copyWith(on));
        },
        [this, rule] { openEditor(rule); },
        [cubit, id = rule.id] {
          if (cubit) cubit->removeRule(id);
        },
        list_);
    listLayout_->insertWidget(listLayout_->count() - 1, tile);
    tiles_.push_back(tile);
    ++row;
  }
}

void LiveDataAlertsDialog::openEditor(std::optional<LiveDataAlertRule> rule) {
  // Nothing opens when no channels are offered.
  if (offered_.isEmpty()) return;
  auto* editor = new AlertRuleEditor(offered_, rule, this);
  // The editor deletes itself when closed, and the editor_ QPointer then reads null.
  editor->setAttribute(Qt::WA_DeleteOnClose);
  editor_ = editor;
  QPointer<LiveDataAlertsDialog> self(this);
  connect(editor, &QDialog::accepted, this, [self, editor, isNew = !rule] {
    // Nothing is sent if the dialog is gone, the editor closed without a rule, or there is no
    // cubit.
    if (!self || !editor->result() || !self->cubit_) return;
    if (isNew)
      self->cubit_->addRule(*editor->result());
    else
      self->cubit_->updateRule(*editor->result());
  });
  // open() returns at once; the result arrives through the accepted connection above.
  editor->open();
}

// --- tile --------------------------------------------------------------------------------------

AlertRuleTile::AlertRuleTile(const LiveDataAlertRule& rule, std::function<void(bool)> onToggle,
                             std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), rule_(rule) {
  setObjectName("alertRuleTile");
  const ThemeColors colors = ThemeColors::current();
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 8, 8, 8);
  row->setSpacing(10);
  auto* status = new QLabel(this);
  // The status glyph is fixed at construction from rule.enabled; a changed flag rebuilds the tile.
  status->setPixmap(iconPixmap(rule.enabled ? Icon::toggleOn : Icon::toggleOff,
                               rule.enabled ? kOnGreen : colors.disabledText, 16, devicePixelRatioF()));
  status->setFixedSize(16, 16);
  row->addWidget(status);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  main_ = new QLabel(this);
  main_->setObjectName("alertRuleMain");
  main_->setMinimumWidth(40);
  // The Ignored horizontal policy lets long texts shrink past their natural width; the tooltip
  // keeps the full text.
  main_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  caption_ = new QLabel(this);
  caption_->setObjectName("alertRuleCaption");
  caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QFont small = caption_->font();
  // The caption is 85 % of the base pixel size, at least 9 px: 13 gives 11, and 10 gives 8, which
  // is raised to 9.
  small.setPixelSize(std::max(9, int(QFontInfo(small).pixelSize() * 0.85)));
  caption_->setFont(small);
  caption_->setStyleSheet(QStringLiteral("color: %1;").arg(colors.secondaryText.name()));
  texts->addWidget(main_);
  texts->addWidget(caption_);
  row->addLayout(texts, 1);

  toggle_ = new ToggleSwitch(this);
  toggle_->setChecked(rule.enabled);
  connect(toggle_, &ToggleSwitch::toggled, this, [onToggle](bool on) { onToggle(on); });
  row->addWidget(toggle_);

  edit_ = new QPushButton(QStringLiteral("Edit"), this);
  edit_->setIcon(themedIcon(Icon::edit, colors.text));
  connect(edit_, &QPushButton::clicked, this, [onEdit] { onEdit(); });
  row->addWidget(edit_);

  delete_ = new QPushButton(this);
  delete_->setObjectName("deleteAlertButton");
  delete_->setToolTip(QStringLiteral("Delete"));
  delete_->setIcon(themedIcon(Icon::trash, colors.text));
  delete_->setFlat(true);
  connect(delete_, &QPushButton::clicked, this, [onDelete] { onDelete(); });
  row->addWidget(delete_);
  // first_ forces this call to apply the no-alert look, even though shownAlert_ already holds
  // none.
  setActiveAlert(nullptr);
}

void AlertRuleTile::setActiveAlert(const LiveDataActiveAlert* alert) {
  std::optional<QString> message;
  if (alert) message = alert->message();
  // After the first call, the same message as before leaves the labels untouched.
  if (!first_ && message == shownAlert_) return;
  first_ = false;
  shownAlert_ = message;
  auto elided = [](QLabel* label, const QString& text) {
    label->setText(text);
    label->setToolTip(text);
  };
  // With an active alert, the message is the red main line and the condition moves to the caption;
  // without one, the condition is the main line and the caption is hidden.
  if (message) {
    elided(main_, *message);
    main_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(kAlertRed.name()));
    elided(caption_, rule_.conditionText());
    caption_->show();
  } else {
    elided(main_, rule_.conditionText());
    main_->setStyleSheet(QStringLiteral("font-weight: 700;"));
    caption_->hide();
  }
}

// --- editor ------------------------------------------------------------------------------------

std::optional<double> AlertRuleEditor::parseThreshold(const QString& text) {
  bool ok = false;
  // The C locale means "." is the decimal separator whatever the user's locale, so "1,5" fails
  // while " 12.5 " gives 12.5. The isfinite check rejects any infinity or NaN that the parse
  // accepts.
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

QString AlertRuleEditor::thresholdText(double threshold) { return realToString(threshold); }

AlertRuleEditor::AlertRuleEditor(QList<LogChannel> channels, std::optional<LiveDataAlertRule> rule, QWidget* parent)
    : ContentDialog(rule ? QStringLiteral("Edit Alert") : QStringLiteral("Add Alert"), parent),
      channels_(std::move(channels)),
      rule_(std::move(rule)) {
  setObjectName("alertRuleEditor");
  setMaximumContentSize(420, 600);
  body()->setSpacing(10);
  channel_ = new QComboBox(this);
  channel_->setObjectName("alertChannelBox");
  channel_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  channel_->setMinimumContentsLength(16);
  // A new rule starts on the first channel.
  int chosen = 0;
  for (int i = 0; i < channels_.size(); ++i) {
    channel_->addItem(channels_[i].name);
    if (rule_ && channels_[i].channelId == rule_->channelId && chosen == 0 && rule_->channelId >= 0) chosen = i;
  }
  // For an existing rule, the first channel whose id equals the rule's is selected. When none
  // matches, the first channel stays selected, so saving moves the rule onto that channel.
  if (rule_) {
    for (int i = 0; i < channels_.size(); ++i)
      if (channels_[i].channelId == rule_->channelId) {
        chosen = i;
        break;
      }
  }
  channel_->setCurrentIndex(chosen);
  body()->addWidget(channel_);

  operator_ = new QComboBox(this);
  operator_->setObjectName("alertOperatorBox");
  for (LiveDataAlertOperator op : allLiveDataAlertOperators())
    operator_->addItem(operatorSymbol(op) + QLatin1Char(' ') + operatorLabel(op), int(op));
  const LiveDataAlertOperator op = rule_ ? rule_->op : LiveDataAlertOperator::greaterThanOrEqual;
  operator_->setCurrentIndex(operator_->findData(int(op)));
  body()->addWidget(operator_);

  threshold_ = new QLineEdit(this);
  threshold_->setObjectName("alertThresholdEdit");
  threshold_->setPlaceholderText(QStringLiteral("Threshold"));
  threshold_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // A new rule starts with an empty threshold, so Save does nothing until a number is entered.
  if (rule_) threshold_->setText(thresholdText(rule_->threshold));
  body()->addWidget(threshold_);

  addButton(QStringLiteral("Cancel"), false, [this] { reject(); });
  addButton(QStringLiteral("Save"), true, [this] { save(); });
}

void AlertRuleEditor::save() {
  const std::optional<double> threshold = parseThreshold(threshold_->text());
  // An unreadable threshold leaves the editor open without a message.
  if (!threshold) return;
  // currentIndex is -1 when nothing is selected; the clamp maps it to the first channel.
  const int index = std::clamp(channel_->currentIndex(), 0, int(channels_.size()) - 1);
  if (index < 0) return;
  const LogChannel& channel = channels_[index];
  LiveDataAlertRule rule;
  // An edited rule keeps its id; a new one gets an id made from its channel id.
  rule.id = rule_ ? rule_->id : newAlertRuleId(int(channel.channelId), {});
  rule.channelId = int(channel.channelId);
  rule.channelName = channel.name;
  rule.op = LiveDataAlertOperator(operator_->currentData().toInt());
  rule.threshold = *threshold;
  // New rules start enabled, and edits keep the rule's current flag.
  rule.enabled = rule_ ? rule_->enabled : true;
  result_ = rule;
  accept();
}

LiveDataAlertsDialog* showLiveDataAlertsDialog(QWidget* context, LiveDataAlertCubit* cubit, QList<LogChannel> channels) {
  // The dialog's parent is the context's top-level window, or none when context is null.
  auto* dialog = new LiveDataAlertsDialog(cubit, std::move(channels), context ? context->window() : nullptr);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace oskro
