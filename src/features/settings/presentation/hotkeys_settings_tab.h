#pragma once

#include <QFrame>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/preferences/app_config.h"

class QKeyEvent;
class QLabel;
class QPushButton;

namespace oskro {

// One editing command of the map tuning table that can be bound to a key combination.
struct HotkeyCommand {
  QString id;
  QString label;
  QString helper;
  QString defaultCombination;
};

// The eleven commands, in the order the tab lists them.
const std::vector<HotkeyCommand>& hotkeyCommands();
// The default combination of a command id, or an empty text for an unknown id.
QString defaultHotkeyFor(const QString& id);

// One row of the hotkey table: label with hint, the combination ("Not set" when empty),
// "Set New" ("Press keys..." while capturing) and "Reset".
class HotkeyEditor : public QFrame {
  Q_OBJECT
 public:
  HotkeyEditor(const QString& label, const QString& hint, const QString& value, bool capturing,
               std::function<void()> onStartCapture, std::function<void()> onReset, QWidget* parent = nullptr);

  void setValue(const QString& value);
  void setCapturing(bool capturing);
  bool isCapturing() const { return capturing_; }

  QLabel* valueLabel() const { return value_; }
  QPushButton* setNewButton() const { return setNew_; }
  QPushButton* resetButton() const { return reset_; }
  QLabel* captureHint() const { return captureHint_; }

 private:
  QLabel* value_;
  QPushButton* setNew_;
  QPushButton* reset_;
  QLabel* captureHint_;
  bool capturing_ = false;
};

// The Hotkeys tab: one HotkeyEditor per command. "Set New" captures the next accepted
// key with the modifiers held ("Ctrl", "Shift", "Alt", in that order) and reports the
// complete new map through the change callback.
class HotkeysSettingsTab : public QWidget {
  Q_OBJECT
 public:
  HotkeysSettingsTab(HotkeyMap hotkeys, std::function<void(const HotkeyMap&)> onChanged,
                     QWidget* parent = nullptr);

  // The map of the settings record, after the screen has committed a change.
  void setHotkeys(const HotkeyMap& hotkeys);
  const HotkeyMap& hotkeys() const { return hotkeys_; }

  std::optional<QString> capturingId() const { return capturing_; }
  HotkeyEditor* editor(const QString& id) const;
  // The widget that receives the key events while a command is capturing.
  QWidget* focusPoint() const { return focusPoint_; }

  void startHotkeyCapture(const QString& id);
  // True when the event was taken by the capture.
  bool captureKeyHandler(QKeyEvent* event);
  void updateHotkey(const QString& id, const QString& text);
  void resetHotkey(const QString& id);

  // The key name of a pressed key ("A".."Z", "0".."9", "=", "-", "NumpadAdd",
  // "NumpadSubtract"), or none when the key cannot be bound.
  static std::optional<QString> canonicalKeyLabel(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  static QString encodeHotkey(bool alt, bool ctrl, const QString& keyName, bool shift);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString shownValue(const QString& id) const;
  void refreshRows();

  HotkeyMap hotkeys_;
  std::function<void(const HotkeyMap&)> onChanged_;
  std::optional<QString> capturing_;
  QWidget* focusPoint_;
  std::vector<std::pair<QString, HotkeyEditor*>> rows_;
};

}  // namespace oskro
