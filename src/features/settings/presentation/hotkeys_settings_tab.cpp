/*
 * Lists the map tuning table's editing commands with their defaults and lets the user rebind them.
 * HotkeysSettingsTab makes one HotkeyEditor per command. Its "Set New" button calls
 * startHotkeyCapture, which marks that command as capturing and moves focus to a 1 x 1 focus point
 * whose key events the tab filters. The next bindable key press becomes a canonical name, is
 * joined with the held modifiers and is handed to updateHotkey. That reports a whole new map
 * through the change callback without changing hotkeys_, and the tab shows stored values only
 * after setHotkeys brings the map back.
 */
#include "features/settings/presentation/hotkeys_settings_tab.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "features/settings/presentation/settings_widgets.h"

namespace oskro {

const std::vector<HotkeyCommand>& hotkeyCommands() {
  // Built once on first call; the order here is the order of the tab's rows.
  static const std::vector<HotkeyCommand> commands = {
      {"copy", "Copy", "Copy selected cells", "Ctrl + C"},
      {"paste", "Paste", "Paste clipboard into selection", "Ctrl + V"},
      {"undo", "Undo", "Undo last change", "Ctrl + Z"},
      {"redo", "Redo", "Redo (Visual Studio: Ctrl + Y)", "Ctrl + Shift + Z"},
      {"selectAll", "Select all", "Select all cells", "Ctrl + A"},
      {"incSmall", "Increase (small)", "Default: Ctrl + =, adds 0.1", "Ctrl + ="},
      {"incNormal", "Increase (normal)", "Default: =, adds 1", "="},
      {"incBig", "Increase (big)", "Default: Shift + =, adds 10", "Shift + ="},
      {"decSmall", "Decrease (small)", "Default: Ctrl + -, subtracts 0.1", "Ctrl + -"},
      {"decNormal", "Decrease (normal)", "Default: -, subtracts 1", "-"},
      {"decBig", "Decrease (big)", "Default: Shift + -, subtracts 10", "Shift + -"},
  };
  return commands;
}

// Linear search by id; the first matching command wins.
QString defaultHotkeyFor(const QString& id) {
  for (const auto& command : hotkeyCommands())
    if (command.id == id) return command.defaultCombination;
  return {};
}

HotkeyEditor::HotkeyEditor(const QString& label, const QString& hint, const QString& value, bool capturing,
                           std::function<void()> onStartCapture, std::function<void()> onReset, QWidget* parent)
    : QFrame(parent),
      value_(new QLabel(this)),
      setNew_(new QPushButton(this)),
      reset_(new QPushButton(QStringLiteral("Reset"), this)),
      captureHint_(new QLabel(
          QStringLiteral("Press desired shortcut (e.g., Ctrl + Y). Mods+key will be captured and applied."), this)) {
  setObjectName("hotkeyEditor");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 10, 4, 0);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* title = new QLabel(label, this);
  title->setProperty("role", "rowTitle");
  auto* helper = new QLabel(hint, this);
  helper->setProperty("role", "caption");
  texts->addWidget(title);
  texts->addWidget(helper);
  row->addLayout(texts, 1);
  value_->setObjectName("hotkeyValue");
  value_->setMinimumWidth(140);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(value_);
  setNew_->setMinimumWidth(110);
  setNew_->setFocusPolicy(Qt::NoFocus);
  reset_->setFocusPolicy(Qt::NoFocus);
  row->addWidget(setNew_);
  row->addWidget(reset_);
  column->addLayout(row);
  captureHint_->setProperty("role", "caption");
  column->addWidget(captureHint_);
  auto* divider = new QFrame(this);
  divider->setProperty("role", "divider");
  divider->setFixedHeight(1);
  column->addSpacing(4);
  column->addWidget(divider);
  // Empty callbacks are not connected, and the buttons then do nothing.
  if (onStartCapture) connect(setNew_, &QPushButton::clicked, this, [f = std::move(onStartCapture)] { f(); });
  if (onReset) connect(reset_, &QPushButton::clicked, this, [f = std::move(onReset)] { f(); });
  // Applied after the widgets exist, so the initial state goes through the same setters as later
  // updates.
  setValue(value);
  setCapturing(capturing);
}

void HotkeyEditor::setValue(const QString& value) {
  value_->setText(value.isEmpty() ? QStringLiteral("Not set") : value);
}

void HotkeyEditor::setCapturing(bool capturing) {
  capturing_ = capturing;
  setNew_->setText(capturing ? QStringLiteral("Press keys...") : QStringLiteral("Set New"));
  setNew_->setProperty("accent", capturing);
  // The style sheet reads the "accent" property only on polish, so unpolish and polish make the
  // changed property show.
  setNew_->style()->unpolish(setNew_);
  setNew_->style()->polish(setNew_);
  captureHint_->setVisible(capturing);
}

HotkeysSettingsTab::HotkeysSettingsTab(HotkeyMap hotkeys, std::function<void(const HotkeyMap&)> onChanged,
                                       QWidget* parent)
    : QWidget(parent), hotkeys_(std::move(hotkeys)), onChanged_(std::move(onChanged)), focusPoint_(new QWidget(this)) {
  setObjectName("hotkeysSettingsTab");
  focusPoint_->setObjectName("hotkeyFocusPoint");
  // The focus point is the one widget that takes keyboard focus for capture; the row buttons use
  // NoFocus, so clicking them leaves focus where startHotkeyCapture puts it.
  focusPoint_->setFocusPolicy(Qt::StrongFocus);
  focusPoint_->setFixedSize(1, 1);
  focusPoint_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new SettingsTabContent({}, this);
  layout->addWidget(content);
  content->addItem(new SettingsSectionTitle(QStringLiteral("Map Tuning Table Hotkeys")));
  auto* card = new QFrame;
  card->setProperty("role", "card");
  card->setAttribute(Qt::WA_StyledBackground, true);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(12, 2, 12, 10);
  cardColumn->setSpacing(0);
  for (const auto& command : hotkeyCommands()) {
    const QString id = command.id;
    auto* editor = new HotkeyEditor(command.label, command.helper, shownValue(id), false,
                                    [this, id] { startHotkeyCapture(id); }, [this, id] { resetHotkey(id); });
    rows_.emplace_back(id, editor);
    cardColumn->addWidget(editor);
  }
  content->addItem(card);
  // Raised above the content so it sits on top of the other widgets, though it is only one pixel
  // in size.
  focusPoint_->raise();
}

HotkeyEditor* HotkeysSettingsTab::editor(const QString& id) const {
  for (const auto& [rowId, editor] : rows_)
    if (rowId == id) return editor;
  return nullptr;
}

// A stored combination wins; a command missing from the map shows its default.
QString HotkeysSettingsTab::shownValue(const QString& id) const {
  if (auto stored = hotkeyFor(hotkeys_, id)) return *stored;
  return defaultHotkeyFor(id);
}

void HotkeysSettingsTab::setHotkeys(const HotkeyMap& hotkeys) {
  hotkeys_ = hotkeys;
  refreshRows();
}

void HotkeysSettingsTab::refreshRows() {
  for (const auto& [id, editor] : rows_) {
    editor->setValue(shownValue(id));
    // At most one row shows the capturing state: the one whose id equals capturing_.
    editor->setCapturing(capturing_ == id);
  }
}

void HotkeysSettingsTab::startHotkeyCapture(const QString& id) {
  capturing_ = id;
  refreshRows();
  // Focus must move here for the event filter to see the next key.
  focusPoint_->setFocus(Qt::OtherFocusReason);
}

bool HotkeysSettingsTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == focusPoint_) {
    // Accepting ShortcutOverride makes the key arrive as a normal key press at the focus point
    // instead of firing an application shortcut.
    if (event->type() == QEvent::ShortcutOverride && capturing_) {
      // While capturing, every key belongs to the capture, not to a shortcut elsewhere.
      event->accept();
      return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (captureKeyHandler(key)) {
        key->accept();
        return true;
      }
      // Presses the capture does not take, and every key release, go on to normal handling.
      key->ignore();
      return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool HotkeysSettingsTab::captureKeyHandler(QKeyEvent* event) {
  // Auto-repeats and releases never count, and nothing is taken while no command is capturing.
  if (!capturing_ || event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool alt = mods.testFlag(Qt::AltModifier);
  switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return true;  // a modifier alone never ends the capture
    default:
      break;
  }
  const auto name = canonicalKeyLabel(event->key(), mods, event->text());
  // For example, Tab or F1 give no name, so the row keeps waiting for a bindable key.
  if (!name) return true;  // swallowed; the capture goes on
  const QString id = *capturing_;
  // Cleared before updateHotkey, so the refresh that follows a committed change already shows the
  // row out of capture.
  capturing_.reset();
  // Example: Ctrl and Shift held with the = key, which is reported as Plus while Shift is down,
  // gives "Ctrl + Shift + =".
  updateHotkey(id, encodeHotkey(alt, ctrl, *name, shift));
  refreshRows();
  return true;
}

std::optional<QString> HotkeysSettingsTab::canonicalKeyLabel(int key, Qt::KeyboardModifiers modifiers,
                                                              const QString& text) {
  // Only the key code and modifiers decide the name; the typed text plays no part.
  Q_UNUSED(text);
  const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
  if (keypad) {
    // The keypad's own keys have names of their own; only its plus and minus are bound.
    if (key == Qt::Key_Plus) return QStringLiteral("NumpadAdd");
    if (key == Qt::Key_Minus) return QStringLiteral("NumpadSubtract");
    return std::nullopt;
  }
  // Letters and digits map to one character each, e.g. Key_C gives "C".
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('A' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar('0' + (key - Qt::Key_0)));
  // With Shift held the toolkit reports the shifted symbol of the key; the digit row's
  // symbols name their digit key, as on a US layout.
  static const QString shiftedDigits = QStringLiteral(")!@#$%^&*(");
  if (modifiers.testFlag(Qt::ShiftModifier) && key < 0x80) {
    // A shifted digit key arrives as its symbol, and its position in the list is the digit: "@" at
    // index 2 gives "2".
    const qsizetype digit = shiftedDigits.indexOf(QChar(key));
    if (digit >= 0) return QString(QChar('0' + static_cast<int>(digit)));
  }
  // Plus and underscore are the shifted forms of = and -, so each key keeps one name whether or
  // not Shift is held; Shift itself is recorded as a modifier.
  if (key == Qt::Key_Equal || key == Qt::Key_Plus) return QStringLiteral("=");
  if (key == Qt::Key_Minus || key == Qt::Key_Underscore) return QStringLiteral("-");
  return std::nullopt;
}

// The modifiers always come out as Ctrl, Shift, Alt whatever the argument order: alt and ctrl set
// with "Z" give "Ctrl + Alt + Z".
QString HotkeysSettingsTab::encodeHotkey(bool alt, bool ctrl, const QString& keyName, bool shift) {
  QStringList parts;
  if (ctrl) parts << QStringLiteral("Ctrl");
  if (shift) parts << QStringLiteral("Shift");
  if (alt) parts << QStringLiteral("Alt");
  parts << keyName;
  return parts.join(QStringLiteral(" + "));
}

void HotkeysSettingsTab::updateHotkey(const QString& id, const QString& text) {
  QString value = text.trimmed();
  // An empty or blank text stores the default rather than an empty binding.
  if (value.isEmpty()) value = defaultHotkeyFor(id);
  HotkeyMap next = hotkeys_;
  bool found = false;
  // Every entry with the id is overwritten, so duplicates stay consistent; a missing id is
  // appended at the end.
  for (auto& [key, combination] : next) {
    if (key == id) {
      combination = value;
      found = true;
    }
  }
  if (!found) next.emplace_back(id, value);
  // hotkeys_ itself is left unchanged, and without a callback the edit goes nowhere.
  if (onChanged_) onChanged_(next);
}

// Reset writes the default into the map explicitly instead of removing the entry.
void HotkeysSettingsTab::resetHotkey(const QString& id) { updateHotkey(id, defaultHotkeyFor(id)); }

}  // namespace oskro
