#pragma once

#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace oskro::heatmap {

// A logical key as the grid sees it.
enum class Key {
  none, letterA, digit0 = letterA + 26, equal = digit0 + 10, minus, plus, underscore, period,
  numpadAdd, numpadSubtract, numpadDecimal, numpad0, // numpad digits follow numpad0
  arrowUp = numpad0 + 10, arrowDown, arrowLeft, arrowRight, tab, enter, escape, other
};
inline Key letterKey(char c) { return Key(int(Key::letterA) + (c - 'a')); }
inline Key digitKey(int d) { return Key(int(Key::digit0) + d); }
inline Key numpadDigitKey(int d) { return Key(int(Key::numpad0) + d); }

struct KeyEvent {
  enum class Type { down, repeat, up };
  Type type = Type::down;
  Key key = Key::none;
  QString character;  // the text the key types, if any
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  bool isPress() const { return type != Type::up; }
};

// One hotkey combination: modifiers that must be held exactly and one key.
struct ComboSpec {
  bool ctrl = false;
  bool shift = false;
  bool alt = false;
  Key key = Key::none;

  // "Ctrl + Shift + Z", "=", "NumpadAdd", ...; none for a blank text or one without a key.
  static std::optional<ComboSpec> parse(const QString& text);
  bool matches(const KeyEvent& event) const;
  bool operator==(const ComboSpec&) const = default;
};

struct HotkeyDefinition {
  QString id;
  QString label;
  QString combo;
};
// The eleven hotkeys of the grid with their labels and default combinations.
const std::vector<HotkeyDefinition>& defaultHotkeyDefinitions();
using HotkeyTable = std::map<QString, QString>;
HotkeyTable defaultHotkeys();
// The defaults overlaid with every stored entry (entries of other ids are carried along).
HotkeyTable hotkeysWithStored(const std::map<QString, QString>& stored);

// Digit keys and numpad digits give "0" to "9", the period and numpad decimal ".".
QString mapDigit(Key key);

}  // namespace oskro::heatmap
