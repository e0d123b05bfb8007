/*
 * Builds the device configuration form from a transmission configuration holder. The form has a
 * General card with protocol, CAN, drive mode, wheel and ratio controls, an I/O card with pin rows
 * in Inputs and Outputs tabs, and a Configure button below them. Each control writes straight to
 * the holder, and every state change schedules a single rebuild on a later event loop turn. A
 * rebuild either recreates the whole form (while loading, with no configuration, or before any
 * cards exist) or compares a text key per card and replaces only the stale cards or pin rows.
 * Setup buttons and Configure run coroutines that await the holder and check that the screen still
 * exists and is shown before opening a dialog.
 */
#include "features/configuration/presentation/device_configuration_screen.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "components/controls/elided_label.h"
#include "components/controls/info_bar.h"
#include "components/controls/multi_select_flyout.h"
#include "components/controls/progress_ring.h"
#include "components/dialogs/confirmation_dialog.h"
#include "components/dialogs/dialog_end.h"
#include "components/theme/theme_colors.h"
#include "features/configuration/domain/config_deserialize_x.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/configuration/domain/device_pin_rows.h"
#include "features/configuration/domain/transmission_config_cubit.h"
#include "features/configuration/presentation/config_form.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/controller_factory.h"
#include "model/controllers/controller_parameters.h"
#include "model/io_device_model.h"
#include "model/kinds/canbus_network.h"
#include "model/kinds/analog_input.h"
#include "model/kinds/canbus_preset_json.h"
#include "model/kinds/digital_input.h"

namespace oskro {

namespace {
// Serves both as the first entry of every pin choice list and as the value that clears a binding
// when chosen.
const QString kNotAssigned = QStringLiteral("Not Assigned");
// Limits on how many controllers are scanned, how many top groups per controller, and how many
// leaves are offered or matched; leaves past kMaxChoices are neither listed nor found.
constexpr int kMaxControllers = 20;
constexpr int kMaxGroups = 50;
constexpr int kMaxChoices = 100;

// Parent "Engine" and name "Rpm" give "(Engine) - Rpm"; a parameter with no parent gives "() -
// Rpm".
QString inputLabel(const QString& parent, const QString& name) {
  return QStringLiteral("(") + parent + QStringLiteral(") - ") + name;
}
QString inputLabel(const ControllerParameters& p) {
  return inputLabel(p.parent() ? p.parent()->name() : QString(), p.name());
}

// The item name of the network the first preset of the type is bound to, else the fallback.
QString presetCanForTransmissionType(const ConfigDeserialize& config, int type, const QString& fallback) {
  // Only the first preset of the type is examined: if it has no bound network, the fallback is
  // returned even when a later preset of that type has one.
  for (const auto& device : config.ioDeviceModel().devices())
    if (auto* preset = dynamic_cast<CanbusPresetJson*>(device.get()); preset && preset->type == type) {
      auto* network = preset->canbusId ? dynamic_cast<CanbusNetwork*>(preset->canbusId->deviceValue()) : nullptr;
      return network ? network->itemName() : fallback;
    }
  return fallback;
}

// A real number box whose page keys and Ctrl + wheel move by `largeStep` rather than ten
// single steps.
class LargeStepDoubleSpinBox : public QDoubleSpinBox {
 public:
  // The base class still handles the arrow keys and the plain wheel with the single step.
  explicit LargeStepDoubleSpinBox(double largeStep, QWidget* parent = nullptr)
      : QDoubleSpinBox(parent), largeStep_(largeStep) {}

 protected:
  // Page keys are caught before the base class, which would otherwise move by ten single steps.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
      largeStepBy(event->key() == Qt::Key_PageUp ? 1 : -1);
      event->accept();
      return;
    }
    QDoubleSpinBox::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override {
    const int delta = event->angleDelta().y();
    // The large step applies only with Ctrl held, a non-zero vertical delta, and an enabled,
    // editable box. A horizontal-only wheel has a y delta of 0, so it falls through to the base
    // class.
    if ((event->modifiers() & Qt::ControlModifier) && delta != 0 && isEnabled() && !isReadOnly()) {
      largeStepBy(delta > 0 ? 1 : -1);
      event->accept();
      return;
    }
    QDoubleSpinBox::wheelEvent(event);
  }

 private:
  void largeStepBy(int direction) {
    // setValue clamps to the range: with a step of 0.5 and a maximum of 10, the value 9.8 stepped
    // up becomes 10, not 10.3. selectAll leaves the text selected, as normal stepping does.
    setValue(value() + direction * largeStep_);
    selectAll();
  }
  double largeStep_;
};

QComboBox* canCombo(const QStringList& names, const QString& value, std::function<void(const QString&)> onChosen,
                    QWidget* parent) {
  // Same text combo as other rows, narrowed to a fixed 90 pixels so CAN names share the row with a
  // flyout.
  QComboBox* combo = textCombo(names, value, std::move(onChosen), parent);
  combo->setFixedWidth(90);
  combo->setObjectName(QStringLiteral("canCombo"));
  return combo;
}
}  // namespace

QString presetLabelForType(qint64 type, const QList<PresetItem>& entries) {
  for (const PresetItem& e : entries)
    if (e.type == type) return e.label;
  // Types without an entry still get a readable label, for example type 7 gives "Preset 7".
  return QStringLiteral("Preset %1").arg(type);
}

ControllerParameters* findParamByComboLabel(const QString& label, const std::vector<ControllerParameters*>& leaves) {
  if (label == kNotAssigned) return nullptr;
  // Only the first kMaxChoices leaves are searched, matching exactly the labels parameterChoices
  // offered. When two leaves share a label, the first one wins.
  const size_t n = std::min<size_t>(leaves.size(), kMaxChoices);
  for (size_t i = 0; i < n; ++i)
    if (inputLabel(*leaves[i]) == label) return leaves[i];
  return nullptr;
}

// Gathers the top-level parameter groups named `group` from up to 20 controllers (50 groups each),
// then expands them into their leaves.
std::vector<ControllerParameters*> parameterLeaves(const ConfigDeserialize& config, const QString& group) {
  std::vector<ControllerParameters*> roots;
  int controllers = 0;
  for (const auto& controller : config.controllerFactory().controllers()) {
    if (++controllers > kMaxControllers) break;
    int groups = 0;
    for (ControllerParameters* top : TransmissionConfigCubit::childrenOf(controller->parameters())) {
      if (++groups > kMaxGroups) break;
      if (top->name() == group) roots.push_back(top);
    }
  }
  return TransmissionConfigCubit::getLeafParametersFromRoots(roots);
}

QStringList parameterChoices(const std::vector<ControllerParameters*>& leaves, bool outputs) {
  // The list starts with kNotAssigned, so it has at most kMaxChoices + 1 entries. Outputs are
  // listed by bare name and inputs by their "(group) - name" label.
  QStringList choices{kNotAssigned};
  const size_t n = std::min<size_t>(leaves.size(), kMaxChoices);
  for (size_t i = 0; i < n; ++i) choices << (outputs ? leaves[i]->name() : inputLabel(*leaves[i]));
  return choices;
}

DeviceConfigurationScreen::DeviceConfigurationScreen(TransmissionConfigCubit& cubit, QWidget* parent)
    : QWidget(parent), cubit_(cubit) {
  setObjectName(QStringLiteral("deviceConfigurationScreen"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(12, 12, 12, 12);
  // State changes go through the deferred rebuild, while failures are shown at once. Both
  // connections exist before the first build, so no state is missed.
  connect(&cubit_, &TransmissionConfigCubit::stateChanged, this, [this] { scheduleRebuild(); });
  connect(&cubit_, &TransmissionConfigCubit::failed, this, [this](const QString& m) { showFailure(m); });
  rebuild();
}

DeviceConfigurationScreen::~DeviceConfigurationScreen() = default;

std::shared_ptr<ConfigDeserialize> DeviceConfigurationScreen::config() const {
  // Null when the configuration holder has no configuration loaded; callers check before building
  // or setting up.
  return ConfigurationStateX::config(cubit_.configurationCubit().state());
}

void DeviceConfigurationScreen::showFailure(const QString& message) {
  // A hidden screen drops failures silently instead of raising an info bar over nothing.
  if (isVisible()) InfoBar::showOn(this, message, InfoBarSeverity::error);
}

// A state may come from inside a control's own handler: the form is rebuilt on the next turn
// of the event loop, once that handler has returned.
void DeviceConfigurationScreen::scheduleRebuild() {
  // Coalesces bursts: any number of states before the timer fires produce a single rebuild.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // A direct rebuild clears the flag first, so a timer still queued from before it then does
    // nothing.
    if (rebuildPending_) rebuild();
  });
}

void DeviceConfigurationScreen::rebuildNow() { rebuild(); }

QWidget* DeviceConfigurationScreen::row(const QString& label) const {
  // Rows are widgets named "configRow" that carry a "rowLabel" property; the first row whose label
  // matches is returned.
  for (QWidget* r : rows())
    if (r->property("rowLabel").toString() == label) return r;
  return nullptr;
}

QList<QWidget*> DeviceConfigurationScreen::rows() const {
  QList<QWidget*> out;
  // There is no content before the first build, so the list is empty.
  if (!content_) return out;
  for (QWidget* w : content_->findChildren<QWidget*>(QStringLiteral("configRow"))) out << w;
  return out;
}

namespace {
// Identity of an object as hex text, so a newly loaded configuration at a new address changes
// every key built from it.
QString pointerText(const void* p) { return QString::number(reinterpret_cast<quintptr>(p), 16); }

// What each card is drawn from: a card whose inputs are unchanged is kept as it is.
QString generalKey(const TransmissionConfigState& s, const ConfigDeserialize& cfg, const QStringList& canNames) {
  // Clears the fields the General card does not draw, so changes to the configuring flag, the tab
  // or the pin bindings leave the key, and so the card, untouched. The CAN names and the theme are
  // part of the key, so renaming a network or switching dark and light redraws the card.
  const TransmissionConfigState shown = s.copyWith([](TransmissionConfigState& x) {
    x.isConfiguring = false;
    x.selectedTabIndex = 0;
    x.analogInputBindings.clear();
    x.digitalInputBindings.clear();
    x.digitalOutputBindings.clear();
  });
  return pointerText(&cfg) + shown.toString() + canNames.join(QLatin1Char(',')) +
         (ThemeColors::current().isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
}

QString ioKey(const ConfigDeserialize& cfg) {
  // Built only from the configuration's identity and each controller's parameter tree. Binding
  // changes leave this key equal and are handled row by row in rebuild.
  QString key = pointerText(&cfg);
  for (const auto& controller : cfg.controllerFactory().controllers()) key += pointerText(controller->parameters());
  return key + (ThemeColors::current().isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
}
}  // namespace

void DeviceConfigurationScreen::rebuild() {
  rebuildPending_ = false;
  applyFormStyle(this);
  const TransmissionConfigState& s = cubit_.state();
  const std::shared_ptr<ConfigDeserialize> cfg = config();

  // The partial path needs a loaded configuration and existing cards. Otherwise, for example right
  // after a loading spinner, the form is rebuilt whole.
  if (!s.loading && cfg && cards_) {
    // The form is up: redraw only the cards whose inputs changed.
    QStringList canNames;
    for (CanbusNetwork* n : TransmissionConfigCubit::canNetworks(*cfg)) canNames << n->itemName();
    const QString general = generalKey(s, *cfg, canNames);
    if (general != generalKey_) {
      QWidget* fresh = buildGeneral(s, *cfg);
      // The layout item returned by replaceWidget is deleted, then the old widget itself. The
      // fresh card takes the old one's place and stretch in the card row.
      delete cards_->replaceWidget(general_, fresh);
      delete general_;
      general_ = fresh;
      generalKey_ = general;
    }
    const QString io = ioKey(*cfg);
    if (io != ioKey_) {
      // buildIo resets the tab widget, the leaf lists, the choice lists and pinSlots_, so the old
      // card's slots are not touched after it is deleted.
      QWidget* fresh = buildIo(s, *cfg);
      delete cards_->replaceWidget(io_, fresh);
      delete io_;
      io_ = fresh;
      ioKey_ = io;
    } else {
      // The same pins and parameters: only rows whose binding changed are drawn again.
      for (PinSlot& slot : pinSlots_) {
        // For example, binding a parameter to analog pin 3 changes only that slot's label from
        // "Not Assigned", so only that row is replaced.
        const QString current = currentPinLabel(slot.kind, slot.pin.ordinal, s);
        if (current == slot.current) continue;
        slot.current = current;
        QWidget* fresh = makePinRow(slot);
        // Each pin row sits in the layout of its group widget, so it is swapped there and the
        // group keeps its order.
        delete slot.row->parentWidget()->layout()->replaceWidget(slot.row, fresh);
        delete slot.row;
        slot.row = fresh;
      }
      if (tabs_->currentIndex() != s.selectedTabIndex) {
        // Without the blocker, currentChanged would call setSelectedTab, feeding a new state back
        // into the holder for a tab it already holds.
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(s.selectedTabIndex);
      }
    }
    // The partial path still has to mirror the configuring flag, because that flag is left out of
    // the General key.
    configure_->setEnabled(!s.isConfiguring);
    return;
  }

  // Deleting the content widget takes every card, row and button with it. The member pointers are
  // reset so the partial path is never taken on deleted widgets.
  delete content_;
  configure_ = nullptr;
  tabs_ = nullptr;
  cards_ = nullptr;
  general_ = io_ = nullptr;
  generalKey_.clear();
  ioKey_.clear();
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("configurationForm"));
  layout_->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // While loading only a spinner is shown and cards_ stays null, so the next state also takes the
  // full path.
  if (s.loading) {
    column->addWidget(new ProgressRing(32, content_), 0, Qt::AlignCenter);
    return;
  }
  if (!cfg) {
    auto* none = new QLabel(QStringLiteral("No configuration loaded."), content_);
    none->setObjectName(QStringLiteral("noConfiguration"));
    column->addWidget(none, 0, Qt::AlignCenter);
    return;
  }
  QStringList canNames;
  for (CanbusNetwork* n : TransmissionConfigCubit::canNetworks(*cfg)) canNames << n->itemName();
  // The card row is added to the column layout, which takes ownership of it.
  cards_ = new QHBoxLayout();
  cards_->setSpacing(12);
  general_ = buildGeneral(s, *cfg);
  io_ = buildIo(s, *cfg);
  // The keys are recorded for the cards just built, so the next rebuild redraws nothing unless an
  // input changed.
  generalKey_ = generalKey(s, *cfg, canNames);
  ioKey_ = ioKey(*cfg);
  cards_->addWidget(general_, 1);
  cards_->addWidget(io_, 1);
  column->addLayout(cards_, 1);
  configure_ = new QPushButton(QStringLiteral("Configure"), content_);
  configure_->setObjectName(QStringLiteral("configureButton"));
  configure_->setFixedHeight(40);
  configure_->setEnabled(!s.isConfiguring);
  configure_->setProperty("accent", true);
  connect(configure_, &QPushButton::clicked, this, [this] { configure(); });
  column->addWidget(configure_);
}

QPushButton* DeviceConfigurationScreen::setupButton(bool enabled, std::function<QCoro::Task<>()> action) {
  // The button is created without a parent; each caller places it in a row or reparents it.
  auto* button = new QPushButton(QStringLiteral("Setup"));
  button->setObjectName(QStringLiteral("setupButton"));
  button->setEnabled(enabled);
  // Calling the action starts the setup coroutine; the click handler does not keep the task it
  // returns.
  connect(button, &QPushButton::clicked, this, [action] { action(); });
  return button;
}

QWidget* DeviceConfigurationScreen::comboWithCan(const QStringList& canNames, const QString& canValue,
                                                 const QList<PresetItem>& entries,
                                                 std::function<void(const QString&)> onCan,
                                                 std::function<void(int)> onPreset, QPushButton* setup,
                                                 int presetValue) {
  // Lays out one protocol row: a single-choice flyout of preset types labelled through
  // presetLabelForType, a CAN combo, then the setup button, which is reparented into the row.
  auto* box = new QWidget();
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  QVariantList items;
  for (const PresetItem& e : entries) items << QVariant::fromValue(e.type);
  auto* flyout = new MultiSelectFlyout(
      items, QVariantList{QVariant::fromValue<qint64>(presetValue)},
      [entries](const QVariant& v) { return presetLabelForType(v.toLongLong(), entries); },
      [onPreset](const QVariantList& selection) {
        // An empty selection is ignored, so the flyout can change the preset but cannot clear it.
        if (!selection.isEmpty()) onPreset(static_cast<int>(selection.first().toLongLong()));
      },
      QStringLiteral("Not selected"), QStringLiteral("Filter..."), {}, false, box);
  h->addWidget(flyout, 1);
  h->addSpacing(6);
  h->addWidget(canCombo(canNames, canValue, std::move(onCan), box));
  h->addSpacing(8);
  setup->setParent(box);
  h->addWidget(setup);
  return box;
}

QWidget* DeviceConfigurationScreen::dualCombo(const QStringList& choices, std::function<void(const QString&)> onChoice,
                                              QPushButton* setup, const QString& current) {
  // A pin row body: a flyout of choice labels with the current one selected, and a setup button
  // enabled only while the pin is bound.
  auto* box = new QWidget();
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  QVariantList items;
  for (const QString& c : choices) items << c;
  const bool bound = current != kNotAssigned;
  auto* flyout = new MultiSelectFlyout(
      items, QVariantList{current}, [](const QVariant& v) { return v.toString(); },
      [onChoice](const QVariantList& selection) {
        if (!selection.isEmpty()) onChoice(selection.first().toString());
      },
      QStringLiteral("Not selected"), QStringLiteral("Filter..."),
      [bound](QWidget*, const QVariantList&, MultiSelectFlyout::PointerStates states) -> std::optional<QColor> {
        // Unbound pins keep the flyout's default look; bound ones are tinted green.
        if (!bound) return std::nullopt;
        QColor green = argb(0xFF107C10);
        // Opacity rises with interaction: 0.65 at rest, 0.85 on hover and 0.95 while pressed.
        green.setAlphaF(states.pressed ? 0.95 : states.hovered ? 0.85 : 0.65);
        return green;
      },
      false, box);
  flyout->setObjectName(QStringLiteral("pinChoice"));
  h->addWidget(flyout, 1);
  setup->setParent(box);
  setup->setFixedWidth(70);
  setup->setEnabled(bound);
  h->addWidget(setup);
  return box;
}

QWidget* DeviceConfigurationScreen::buildGeneral(const TransmissionConfigState& s, ConfigDeserialize& cfg) {
  auto* scroll = new QScrollArea();
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("generalRows"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 8, 0);
  column->setSpacing(0);
  scroll->setWidget(body);

  // A ZOZ configuration shows only a single transmission combo. Any other shows a Controller row
  // and a multi-select of transmission presets.
  const bool zoz = ConfigDeserializeX::isZOZ(cfg);
  // With more than one protocol selected, each preset gets its own line with its own CAN combo,
  // and the shared CAN combo is left out.
  const bool multiple = !zoz && s.transmissionProtocols.size() > 1;
  QStringList canNames;
  for (CanbusNetwork* n : TransmissionConfigCubit::canNetworks(cfg)) canNames << n->itemName();
  TransmissionConfigCubit* cubit = &cubit_;

  // Taken by reference, but it is only called during this build. findData gives -1 for a value not
  // in the list, which leaves the combo showing nothing.
  const auto typeCombo = [&](const QList<PresetItem>& entries, int value, std::function<void(int)> onChosen) {
    auto* combo = new QComboBox();
    for (const PresetItem& e : entries) combo->addItem(e.label, QVariant::fromValue(e.type));
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qint64>(value)));
    // activated fires only on user choice, so the setCurrentIndex above does not write back to the
    // holder.
    connect(combo, &QComboBox::activated, combo, [combo, onChosen](int index) {
      if (index >= 0) onChosen(static_cast<int>(combo->itemData(index).toLongLong()));
    });
    return combo;
  };

  if (!zoz) {
    // The -1 entry lets the controller be set back to "Not Assigned".
    QList<PresetItem> controllers{PresetItem{-1, kNotAssigned}};
    controllers += s.controllers;
    column->addWidget(configRow(QStringLiteral("Controller"),
                                typeCombo(controllers, s.transmissionProtocol,
                                          [cubit](int type) { cubit->setControllerProtocol(type); }),
                                body));
  }
  if (zoz) {
    column->addWidget(configRow(QStringLiteral("Transmission Protocol"),
                                typeCombo(s.transmissions, s.transmissionProtocol,
                                          [cubit](int type) { cubit->setTransmissionProtocol(type); }),
                                body));
  } else {
    auto* box = new QWidget();
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    QVariantList items, selected;
    for (const PresetItem& e : s.transmissions)
      if (e.type != -1) items << QVariant::fromValue(e.type);
    for (int t : s.transmissionProtocols) selected << QVariant::fromValue<qint64>(t);
    const QList<PresetItem> entries = s.transmissions;
    auto* flyout = new MultiSelectFlyout(
        items, selected, [entries](const QVariant& v) { return presetLabelForType(v.toLongLong(), entries); },
        [cubit](const QVariantList& selection) {
          QList<int> types;
          for (const QVariant& v : selection) types << static_cast<int>(v.toLongLong());
          cubit->setMultipleTransmissionProtocols(types);
        },
        QStringLiteral("Not selected"), QStringLiteral("Filter..."), {}, true, box);
    flyout->setObjectName(QStringLiteral("transmissionPresets"));
    h->addWidget(flyout, 1);
    if (!multiple) {
      h->addSpacing(6);
      h->addWidget(canCombo(canNames, s.transmissionCan, [cubit](const QString& n) { cubit->setTransmissionCan(n); },
                            box));
      // With nothing selected there is nothing to set up, so no button is shown. Otherwise setup
      // targets the single selected preset.
      if (!s.transmissionProtocols.isEmpty()) {
        h->addSpacing(8);
        const int type = s.transmissionProtocols.first();
        const QString can = s.transmissionCan;
        h->addWidget(setupButton(true, [this, type, can] { return presetSetup(type, can); }));
      }
    }
    column->addWidget(configRow(QStringLiteral("Transmission Protocol"), box, body));
  }
  if (multiple) {
    auto* presets = new QWidget();
    auto* v = new QVBoxLayout(presets);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    for (int type : s.transmissionProtocols) {
      auto* line = new QWidget(presets);
      line->setObjectName(QStringLiteral("selectedPreset"));
      auto* h = new QHBoxLayout(line);
      h->setContentsMargins(0, 0, 0, 8);
      h->setSpacing(0);
      h->addWidget(new ElidedLabel(presetLabelForType(type, s.transmissions), 1, line), 1, Qt::AlignVCenter);
      h->addSpacing(8);
      // Each preset's CAN combo shows the network its own preset is bound to, falling back to the
      // shared transmission CAN.
      const QString can = presetCanForTransmissionType(cfg, type, s.transmissionCan);
      h->addWidget(canCombo(canNames, can, [cubit, type](const QString& n) { cubit->setTransmissionPresetCan(type, n); },
                            line));
      h->addSpacing(8);
      QPushButton* setup = setupButton(true, [this, type, can] { return presetSetup(type, can); });
      setup->setFixedWidth(70);
      h->addWidget(setup);
      v->addWidget(line);
    }
    column->addWidget(configRow(QStringLiteral("Selected Presets"), presets, body));
  }
  {
    // The protocol and CAN are copied into the lambdas because they run after this state has been
    // replaced.
    const int ecu = s.ecuProtocol;
    const QString can = s.ecuCan;
    column->addWidget(configRow(
        QStringLiteral("Car / ECU Protocol"),
        comboWithCan(canNames, s.ecuCan, s.ecus, [cubit](const QString& n) { cubit->setEcuCan(n); },
                     [cubit](int type) { cubit->setEcuProtocol(type); },
                     setupButton(ecu != -1, [this, ecu, can] { return presetSetup(ecu, can); }), ecu),
        body));
  }
  {
    const int shifter = s.shifterProtocol;
    const QString can = s.shifterCan;
    column->addWidget(configRow(
        QStringLiteral("Shifter"),
        comboWithCan(canNames, s.shifterCan, s.shifters, [cubit](const QString& n) { cubit->setShifterCan(n); },
                     [cubit](int type) { cubit->setShifterProtocol(type); },
                     setupButton(shifter != -1, [this, shifter, can] { return presetSetup(shifter, can, true); }), shifter),
        body));
  }
  column->addWidget(configRow(QStringLiteral("Default Drive Mode"),
                              textCombo(comboItems(), s.driveMode, [cubit](const QString& m) { cubit->setDriveMode(m); }),
                              body));
  {
    auto* box = new QWidget();
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* wheel = new QSpinBox(box);
    wheel->setObjectName(QStringLiteral("wheelSize"));
    // With keyboard tracking off, the value is sent when editing ends instead of once per
    // keystroke.
    wheel->setRange(50, 3000);
    wheel->setSingleStep(1);
    wheel->setKeyboardTracking(false);
    // The state holds a real diameter: 654.5 shows as 655.
    wheel->setValue(static_cast<int>(std::lround(s.wheelSize)));
    connect(wheel, &QSpinBox::valueChanged, this, [cubit](int v) { cubit->setWheelSize(v); });
    h->addWidget(wheel, 1);
    auto* calculate = new QPushButton(QStringLiteral("Calculate"), box);
    calculate->setObjectName(QStringLiteral("calculateWheel"));
    connect(calculate, &QPushButton::clicked, this,
            [this, cubit] { showWheelSizeCalculatorDialog(this, [cubit](double d) { cubit->setWheelSize(d); }); });
    h->addWidget(calculate);
    column->addWidget(configRow(QStringLiteral("Wheel Diameter (mm)"), box, body));
  }
  {
    // Arrows move by 0.1, while page keys and Ctrl + wheel move by 0.5, within 1 to 10.
    auto* ratio = new LargeStepDoubleSpinBox(0.5);
    ratio->setObjectName(QStringLiteral("diffRatio"));
    ratio->setRange(1, 10);
    ratio->setDecimals(2);
    ratio->setSingleStep(0.1);
    ratio->setKeyboardTracking(false);
    ratio->setValue(s.diffRatio);
    connect(ratio, &QDoubleSpinBox::valueChanged, this, [cubit](double v) { cubit->setDiffRatio(v); });
    column->addWidget(configRow(QStringLiteral("Diff Ratio"), ratio, body));
  }
  column->addStretch(1);
  return configSection(scroll, QStringLiteral("General"));
}

QString DeviceConfigurationScreen::currentPinLabel(PinRowKind kind, int ordinal, const TransmissionConfigState& s) {
  const PinBindings& map = kind == PinRowKind::analogInput    ? s.analogInputBindings
                           : kind == PinRowKind::digitalInput ? s.digitalInputBindings
                                                              : s.digitalOutputBindings;
  // A pin with no binding shows "Not Assigned", matching the first entry of its choice list.
  const ParameterBinding* b = map.find(ordinal);
  if (!b) return kNotAssigned;
  // Inputs show their group, outputs their name alone.
  return kind == PinRowKind::output ? b->name() : inputLabel(b->parentName(), b->name());
}

QWidget* DeviceConfigurationScreen::makePinRow(const PinSlot& slot) {
  TransmissionConfigCubit* cubit = &cubit_;
  const int ordinal = slot.pin.ordinal;
  const PinRowKind kind = slot.kind;
  const QString current = slot.current;
  if (kind == PinRowKind::output) {
    // The leaf list is copied into the handler so it stays valid after a later buildIo replaces
    // the member lists.
    const std::vector<ControllerParameters*> outputs = outputLeaves_;
    const auto choose = [cubit, outputs, ordinal](const QString& name) {
      // An output is matched by bare name, so of two outputs with the same name the first is
      // bound. A name matching none changes nothing.
      if (name == kNotAssigned) return cubit->clearDigitalOutputBinding(ordinal);
      for (ControllerParameters* p : outputs)
        if (p->name() == name) return cubit->setDigitalOutputBinding(ordinal, p);
    };
    QPushButton* setup =
        setupButton(true, [this, ordinal, current] { return pinSetup(PinRowKind::output, ordinal, current); });
    // For example a power pin numbered "4" is labelled "Power Outputs 4".
    const QString label = (slot.pin.power ? QStringLiteral("Power") : QStringLiteral("Digital")) +
                          QStringLiteral(" Outputs ") + slot.pin.pin.pinNumber;
    return configRow(label, dualCombo(outputChoices_, choose, setup, current));
  }
  const bool analog = kind == PinRowKind::analogInput;
  const std::vector<ControllerParameters*> inputs = inputLeaves_;
  const auto choose = [cubit, inputs, ordinal, analog](const QString& label) {
    if (label == kNotAssigned) {
      analog ? cubit->clearAnalogInputBinding(ordinal) : cubit->clearDigitalInputBinding(ordinal);
      return;
    }
    // A label not found among the first kMaxChoices leaves changes nothing.
    if (ControllerParameters* p = findParamByComboLabel(label, inputs))
      analog ? cubit->setAnalogInputBinding(ordinal, p) : cubit->setDigitalInputBinding(ordinal, p);
  };
  QPushButton* setup = setupButton(true, [this, kind, ordinal] { return pinSetup(kind, ordinal, {}); });
  const QString prefix = analog ? QStringLiteral("Analog Inputs ") : QStringLiteral("Digital Input ");
  return configRow(prefix + slot.pin.pin.pinNumber, dualCombo(inputChoices_, choose, setup, current));
}

QWidget* DeviceConfigurationScreen::buildIo(const TransmissionConfigState& s, ConfigDeserialize& cfg) {
  TransmissionConfigCubit* cubit = &cubit_;
  tabs_ = new QTabWidget();
  tabs_->setObjectName(QStringLiteral("ioTabs"));
  // Leaves and choice lists are computed before any row, because makePinRow reads them.
  inputLeaves_ = parameterLeaves(cfg, QStringLiteral("Inputs"));
  outputLeaves_ = parameterLeaves(cfg, QStringLiteral("Outputs"));
  inputChoices_ = parameterChoices(inputLeaves_, false);
  outputChoices_ = parameterChoices(outputLeaves_, true);
  // The old slots point at rows deleted with the previous card, so they are dropped before new
  // ones are added.
  pinSlots_.clear();
  const auto inputRows = [&](PinRowKind kind) {
    QList<QWidget*> rows;
    for (const PinRow& pin : pinRows(cfg.deviceType, kind)) {
      // The slot stores the label drawn now; rebuild compares it later to decide whether that row
      // is stale.
      PinSlot slot{kind, pin, currentPinLabel(kind, pin.ordinal, s), nullptr};
      slot.row = makePinRow(slot);
      rows << slot.row;
      pinSlots_.push_back(slot);
    }
    return rows;
  };

  auto* inputsScroll = new QScrollArea();
  inputsScroll->setWidgetResizable(true);
  inputsScroll->setFrameShape(QFrame::NoFrame);
  auto* inputsBody = new QWidget(inputsScroll);
  auto* inputsColumn = new QVBoxLayout(inputsBody);
  inputsColumn->setContentsMargins(8, 0, 8, 8);
  inputsColumn->setSpacing(0);
  const QList<QWidget*> analogRows = inputRows(PinRowKind::analogInput);
  if (!analogRows.isEmpty()) inputsColumn->addWidget(inputGroup(QStringLiteral("Analog Inputs"), analogRows));
  // The gap between the groups is added even when one or both groups have no pins.
  inputsColumn->addSpacing(12);
  const QList<QWidget*> digitalRows = inputRows(PinRowKind::digitalInput);
  if (!digitalRows.isEmpty()) inputsColumn->addWidget(inputGroup(QStringLiteral("Digital Inputs"), digitalRows));
  inputsColumn->addStretch(1);
  inputsScroll->setWidget(inputsBody);

  const QList<QWidget*> outputRows = inputRows(PinRowKind::output);
  auto* outputsScroll = new QScrollArea();
  outputsScroll->setWidgetResizable(true);
  outputsScroll->setFrameShape(QFrame::NoFrame);
  auto* outputsBody = new QWidget(outputsScroll);
  auto* outputsColumn = new QVBoxLayout(outputsBody);
  outputsColumn->setContentsMargins(8, 0, 8, 8);
  if (!outputRows.isEmpty()) outputsColumn->addWidget(inputGroup(QStringLiteral("Digital Outputs"), outputRows));
  outputsColumn->addStretch(1);
  outputsScroll->setWidget(outputsBody);

  tabs_->addTab(coloredTabBody(0, inputsScroll), QStringLiteral("Inputs"));
  tabs_->addTab(coloredTabBody(1, outputsScroll), QStringLiteral("Outputs"));
  // The tab is set before currentChanged is connected, so this initial choice is not sent back to
  // the holder.
  tabs_->setCurrentIndex(s.selectedTabIndex);
  connect(tabs_, &QTabWidget::currentChanged, this, [cubit](int index) { cubit->setSelectedTab(index); });

  QWidget* section = configSection(tabs_, QStringLiteral("I/O Configuration"));
  // The pinout button is looked up by name inside the section; when none exists, nothing is
  // connected.
  if (auto* pinout = section->findChild<QPushButton*>(QStringLiteral("showPinout")))
    connect(pinout, &QPushButton::clicked, this, [this] { showPinoutDialog(this, cubit_.configurationCubit()); });
  return section;
}

QCoro::Task<> DeviceConfigurationScreen::pinSetup(PinRowKind kind, int ordinal, QString name) {
  // The shared configuration pointer keeps the configuration alive across the await. The guard
  // reports whether the screen was destroyed meanwhile.
  QPointer<DeviceConfigurationScreen> self(this);
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  if (!cfg) co_return;
  IODevice* device = nullptr;
  switch (kind) {
    case PinRowKind::analogInput:
      device = co_await cubit_.ensureAnalogInput(ordinal, std::nullopt, cfg);
      break;
    case PinRowKind::digitalInput:
      device = co_await cubit_.ensureDigitalInput(ordinal, std::nullopt, cfg);
      break;
    case PinRowKind::output:
      device = co_await cubit_.ensureDigitalOutput(ordinal, name, cfg);
      break;
  }
  // No dialog is opened if the screen is gone or hidden, or if no device was ensured.
  if (!self || !self->isVisible() || !device) co_return;
  showIOSettingsDialog(this, *cfg, *device);
}

QCoro::Task<> DeviceConfigurationScreen::presetSetup(int type, QString canName, bool presetFirst) {
  QPointer<DeviceConfigurationScreen> self(this);
  const std::shared_ptr<ConfigDeserialize> cfg = config();
  if (!cfg) co_return;
  // The CAN name is turned into a pin index, and the network is matched by that pin.
  const qint64 index = TransmissionConfigCubit::canIdOfName(canName, *cfg);
  const auto findNetwork = [&]() -> CanbusNetwork* {
    for (CanbusNetwork* n : TransmissionConfigCubit::canNetworks(*cfg))
      if (n->getPin() == index) return n;
    return nullptr;
  };
  CanbusNetwork* network = presetFirst ? nullptr : findNetwork();
  // Without presetFirst, a missing network is reported before any preset is created.
  if (!presetFirst && !network) {
    showFailure(TransmissionConfigCubit::noCanBusFailure());
    co_return;
  }
  CanbusPresetJson* preset = nullptr;
  try {
    // An error while ensuring the preset is shown only if the screen still exists.
    preset = co_await cubit_.ensurePreset(type, static_cast<int>(index));
  } catch (const std::exception& e) {
    if (self) self->showFailure(QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self || !self->isVisible()) co_return;
  // With presetFirst, the network is looked up only after the preset exists.
  if (presetFirst && !(network = findNetwork())) {
    showFailure(TransmissionConfigCubit::noCanBusFailure());
    co_return;
  }
  // The dialog opens with the preset that was just ensured and the matched network.
  showCanSetupDialog(this, network, *cfg, 0, preset);
}

QCoro::Task<> DeviceConfigurationScreen::configure() {
  QPointer<DeviceConfigurationScreen> self(this);
  // An invalid form shows the validation dialog and stops before the confirmation is asked.
  const bool valid = co_await cubit_.validate();
  if (!self || !self->isVisible()) co_return;
  if (!valid) {
    showValidationDialog(this);
    co_return;
  }
  // The dialog is held by a guarded pointer because it may be destroyed while the coroutine waits
  // for it.
  QPointer<ConfirmationDialog> ask = new ConfirmationDialog(
      QStringLiteral("Configure"),
      QStringLiteral("The configuration will be rebuilt from this form. Maps, calibration values and devices not "
                     "set here return to their defaults."),
      QStringLiteral("Configure"), QStringLiteral("Cancel"), this);
  ask->setModal(true);
  ask->show();
  co_await untilDialogEnded(ask.data());
  // A dialog that is already gone counts as declined.
  const bool confirmed = ask && ask->answer();
  if (ask) ask->deleteLater();
  if (!self || !confirmed) co_return;
  try {
    // Errors from the configure flow are reported only if the screen still exists.
    co_await cubit_.runConfigureFlow();
  } catch (const std::exception& e) {
    if (self) self->showFailure(QString::fromUtf8(e.what()));
  }
}

}  // namespace oskro
