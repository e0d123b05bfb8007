/*
 * Parses hotkey texts such as "Ctrl + Shift + Z" into a ComboSpec that holds exact modifiers and
 * one key, and tests key events against it. It also builds the table that maps hotkey ids to
 * combination texts, starting from the built-in defaults and applying stored overrides. Parsing
 * splits the text on '+' and passes each lowercased part to mapKey, which either sets a modifier
 * on the spec or names a key. mapDigit separately turns digit keys into the text they type.
 */
#include "features/map_tuning/domain/heatmap/heatmap_hotkeys.h"

#include <QStringList>

namespace oskro::heatmap {

namespace {

// Sets a modifier or gives the key a part names; nothing for other parts.
std::optional<Key> mapKey(const QString& part, ComboSpec& spec) {
  // Single letters and digits map by their offset from letterA and digit0, so "z" gives letterA +
  // 25 and "7" gives digit0 + 7.
  if (part.size() == 1) {
    const QChar c = part.front();
    if (c >= u'a' && c <= u'z') return letterKey(char(c.unicode()));
    if (c >= u'0' && c <= u'9') return digitKey(c.unicode() - u'0');
  }
  // "plus" and "=" both give equal, the key that types '+' with Shift; "add" on its own gives the
  // separate plus key.
  if (part == u"=" || part == u"plus" || part == u"equals") return Key::equal;
  if (part == u"-" || part == u"_" || part == u"minus" || part == u"subtract") return Key::minus;
  if (part == u"add") return Key::plus;
  if (part == u"numpadadd") return Key::numpadAdd;
  if (part == u"numpad-" || part == u"numpadsubtract") return Key::numpadSubtract;
  if (part == u"ctrl" || part == u"control") spec.ctrl = true;
  if (part == u"shift") spec.shift = true;
  if (part == u"alt" || part == u"option") spec.alt = true;
  return std::nullopt;
}

}  // namespace

std::optional<ComboSpec> ComboSpec::parse(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  ComboSpec spec;
  bool hasKey = false;
  for (const QString& raw : text.split(u'+')) {
    const QString part = raw.trimmed().toLower();
    if (part.isEmpty()) continue;
    const std::optional<Key> key = mapKey(part, spec);
    // Only the first key part counts, so in "A + B" the B is dropped, while modifiers anywhere in
    // the text still apply.
    if (key && !hasKey) {
      spec.key = *key;
      hasKey = true;
    }
  }
  if (!hasKey) return std::nullopt;
  return spec;
}

bool ComboSpec::matches(const KeyEvent& event) const {
  if (!event.isPress()) return false;
  // Modifiers must match exactly: "Ctrl + =" does not fire while Shift is also held. Repeat events
  // count as presses.
  if (event.ctrl != ctrl || event.shift != shift || event.alt != alt) return false;
  // Equal and minus combos also accept their numpad and shifted counterparts, so "=" fires from
  // numpad add as well; every other key must match exactly.
  if (key == Key::equal) return event.key == Key::equal || event.key == Key::numpadAdd || event.key == Key::plus;
  if (key == Key::minus)
    return event.key == Key::minus || event.key == Key::numpadSubtract || event.key == Key::underscore;
  return event.key == key;
}

const std::vector<HotkeyDefinition>& defaultHotkeyDefinitions() {
  static const std::vector<HotkeyDefinition> table{
      {"copy", "Copy", "Ctrl + C"},
      {"paste", "Paste", "Ctrl + V"},
      {"undo", "Undo", "Ctrl + Z"},
      {"redo", "Redo", "Ctrl + Shift + Z"},
      {"selectAll", "Select all", "Ctrl + A"},
      {"incSmall", "Increase (small)", "Ctrl + ="},
      {"incNormal", "Increase (normal)", "="},
      {"incBig", "Increase (big)", "Shift + ="},
      {"decSmall", "Decrease (small)", "Ctrl + -"},
      {"decNormal", "Decrease (normal)", "-"},
      {"decBig", "Decrease (big)", "Shift + -"},
  };
  return table;
}

HotkeyTable defaultHotkeys() {
  HotkeyTable table;
  for (const auto& d : defaultHotkeyDefinitions()) table[d.id] = d.combo;
  return table;
}

HotkeyTable hotkeysWithStored(const std::map<QString, QString>& stored) {
  HotkeyTable table = defaultHotkeys();
  // Stored entries replace defaults with the same id, and ids that are absent from the defaults
  // are added.
  for (const auto& [id, combo] : stored) table[id] = combo;
  return table;
}

QString mapDigit(Key key) {
  const int k = int(key);
  // Both digit ranges are ten consecutive values, so digit0 + 7 and numpad0 + 7 both give "7".
  if (k >= int(Key::digit0) && k < int(Key::digit0) + 10) return QString::number(k - int(Key::digit0));
  if (k >= int(Key::numpad0) && k < int(Key::numpad0) + 10) return QString::number(k - int(Key::numpad0));
  if (key == Key::period || key == Key::numpadDecimal) return QStringLiteral(".");
  return {};
}

}  // namespace oskro::heatmap
