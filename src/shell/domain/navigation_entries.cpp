/*
 * Builds the side navigation's entries from the connection state and the loaded flags, flattens
 * them for lookup, and picks the entry to highlight and the suggestion list. The main list and the
 * footer are built separately. Flattening walks both lists in pre-order and skips headers and
 * separators. Highlighting and suggestions return pointers into the vectors passed in, so those
 * vectors must outlive the results.
 */
#include "shell/domain/navigation_entries.h"

#include "core/routing/app_routes.h"

namespace oskro {

namespace {

NavEntry item(QString title, QString icon, std::optional<QString> route, bool enabled) {
  NavEntry e;
  e.title = std::move(title);
  e.icon = std::move(icon);
  e.route = std::move(route);
  e.enabled = enabled;
  return e;
}

NavEntry header(QString caption) {
  NavEntry e;
  e.kind = NavEntry::Kind::header;
  e.title = std::move(caption);
  e.enabled = false;
  return e;
}

NavEntry separator() {
  NavEntry e;
  e.kind = NavEntry::Kind::separator;
  e.enabled = false;
  return e;
}

bool sameUnit(const SerialDevicePtr& a, const SerialDevicePtr& b) {
  if (!a || !b) return false;
  // Two entries are the same unit when they are the same object or share a port name. A null entry
  // on either side never matches.
  return a == b || a->portName == b->portName;
}

const SerialDeviceList* unitList(const SerialDeviceState& state) {
  return std::visit(
      [](const auto& s) -> const SerialDeviceList* {
        using S = std::decay_t<decltype(s)>;
        // The loading and empty states carry no device list. Every other state is expected to have
        // a devices member.
        if constexpr (std::is_same_v<S, SerialDeviceLoading> || std::is_same_v<S, SerialDeviceEmpty>)
          return nullptr;
        else
          return &s.devices;
      },
      state);
}

std::vector<NavEntry> unitEntries(const SerialDeviceState& state) {
  if (std::holds_alternative<SerialDeviceLoading>(state)) return {item("Scanning...", "scan", routes::home, false)};
  const SerialDeviceList* units = unitList(state);
  // A state that has a list but no devices gets the same disabled "No Device found" entry as the
  // empty state.
  if (!units || units->empty()) return {item("No Device found", "usbOff", routes::home, false)};
  const SerialDevicePtr connected = currentDevice(state);
  std::vector<NavEntry> entries;
  for (const SerialDevicePtr& unit : *units) {
    // Only the unit actually connected is marked and offers Disconnect; the others cannot be
    // connected while one is.
    const bool isThis = sameUnit(unit, connected);
    NavEntry e = item(unit->name + (isThis ? QStringLiteral(" (Connected)") : QString()),
                      isThis ? "usbConnected" : "usb", std::nullopt, true);
    e.kind = NavEntry::Kind::expandable;
    e.device = unit;
    NavEntry read = item("Read Configuration", "download", std::nullopt, isThis);
    read.action = NavAction::readConfiguration;
    read.device = unit;
    NavEntry link = isThis ? item("Disconnect", "unplug", std::nullopt, true)
                           : item("Connect", "plug", std::nullopt, !connected);
    link.action = isThis ? NavAction::disconnect : NavAction::connect;
    link.device = unit;
    e.children = {read, link};
    entries.push_back(std::move(e));
  }
  return entries;
}

void flattenInto(const std::vector<NavEntry>& entries, std::vector<const NavEntry*>& out) {
  for (const NavEntry& e : entries) {
    // Headers and separators are skipped, and so are any children they hold.
    if (e.kind == NavEntry::Kind::header || e.kind == NavEntry::Kind::separator) continue;
    out.push_back(&e);
    flattenInto(e.children, out);
  }
}

}  // namespace

std::vector<NavEntry> navigationMainEntries(const NavInputs& in) {
  const bool loaded = in.configurationReady;
  const bool connected = isConnected(in.connection);
  std::vector<NavEntry> entries;
  entries.push_back(item("Home", "home", routes::home, true));
  // In top mode the device list and its two headers are left out.
  if (!in.topMode) {
    entries.push_back(header("Available Devices"));
    for (NavEntry& unit : unitEntries(in.connection)) entries.push_back(std::move(unit));
    entries.push_back(header("Device Options"));
  }
  entries.push_back(item("Configuration", "configuration", routes::configuration, loaded));
  entries.push_back(item("Controller", "controller", routes::controllers, loaded));
  entries.push_back(item("I/O Settings", "io", routes::ioSettings, loaded));
  NavEntry tuning = item("Tuning", "tuning", routes::mapTuning, loaded);
  tuning.accentTile = true;
  entries.push_back(std::move(tuning));
  NavEntry expert = item("Expert Tools", "expert", std::nullopt, true);
  expert.kind = NavEntry::Kind::expandable;
  expert.children = {
      item("Pressure Calculator", "calculator", routes::pressureCalculator, loaded),
      item("Segment Reader", "segments", routes::segmentReader, connected || in.offlineBackupLoaded),
      item("Config Compare", "compare", routes::configCompare, true),
  };
  entries.push_back(std::move(expert));
  return entries;
}

std::vector<NavEntry> navigationFooterEntries(const NavInputs& in) {
  return {separator(),
          item("Can Dump", "canDump", routes::canDump, true),
          item("Data Logger", "dataLogger", routes::dataLogger, true),
          item("Firmware Loader", "firmware", routes::firmwareLoader, isConnected(in.connection)),
          separator(),
          item("Settings", "settings", routes::settings, true)};
}

std::vector<const NavEntry*> flattenNavigation(const std::vector<NavEntry>& main, const std::vector<NavEntry>& footer) {
  std::vector<const NavEntry*> out;
  flattenInto(main, out);
  flattenInto(footer, out);
  return out;
}

const NavEntry* highlightedNavEntry(const std::vector<NavEntry>& main, const std::vector<NavEntry>& footer,
                                    const QString& path) {
  const auto flat = flattenNavigation(main, footer);
  for (const NavEntry* e : flat)
    if (e->route && *e->route == path) return e;
  // With no match, the first flattened entry is used, which is Home in the main list.
  return flat.empty() ? nullptr : flat.front();
}

std::vector<const NavEntry*> navigationSuggestions(const std::vector<NavEntry>& main) {
  std::vector<const NavEntry*> out;
  for (const NavEntry& e : main) {
    // Enabled expandables come first, each followed by its enabled children, such as a unit's Read
    // Configuration and Connect actions.
    if (e.kind != NavEntry::Kind::expandable || !e.enabled) continue;
    out.push_back(&e);
    for (const NavEntry& child : e.children)
      if (child.enabled) out.push_back(&child);
  }
  // Only top-level plain items are added here; expandable children were handled in the first pass.
  for (const NavEntry& e : main)
    if (e.kind == NavEntry::Kind::item && e.enabled) out.push_back(&e);
  return out;
}

}  // namespace oskro
