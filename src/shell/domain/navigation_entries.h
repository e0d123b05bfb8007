#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "link/discovery/serial_device_state.h"

namespace oskro {

// What a pane entry does when tapped besides going to its route.
enum class NavAction { none, readConfiguration, connect, disconnect };

// One entry of the navigation pane.
struct NavEntry {
  enum class Kind { item, expandable, header, separator };
  Kind kind = Kind::item;
  QString title;
  QString icon;  // name of the icon drawn for it
  std::optional<QString> route;
  bool enabled = true;
  NavAction action = NavAction::none;
  SerialDevicePtr device;  // the unit of a unit entry and its children
  bool accentTile = false;  // drawn on a red tile ("Tuning")
  std::vector<NavEntry> children;

  bool operator==(const NavEntry&) const = default;
};

// What the entries depend on.
struct NavInputs {
  SerialDeviceState connection = SerialDeviceLoading{};
  bool configurationReady = false;   // a configuration is loaded
  bool offlineBackupLoaded = false;  // a dropped backup's segments are held without a unit
  bool topMode = false;              // the pane sits on top: no unit list, no headers
};

// The main entries: pages, the unit list with its actions, the expert tools.
std::vector<NavEntry> navigationMainEntries(const NavInputs& inputs);
// The footer: CAN dump, data logger, firmware loader, settings.
std::vector<NavEntry> navigationFooterEntries(const NavInputs& inputs);

// The main and footer entries flattened in order (an expandable item before its children),
// without headers and separators.
std::vector<const NavEntry*> flattenNavigation(const std::vector<NavEntry>& main, const std::vector<NavEntry>& footer);
// The entry highlighted for a location path: the first flattened entry with that route,
// else the first entry.
const NavEntry* highlightedNavEntry(const std::vector<NavEntry>& main, const std::vector<NavEntry>& footer,
                                    const QString& path);

// The search suggestions: every expandable main entry followed by its children, then every
// other main item; entries that are disabled are left out.
std::vector<const NavEntry*> navigationSuggestions(const std::vector<NavEntry>& main);

}  // namespace oskro
