/*
 * Checks the navigation pane's rules without widgets: which main and footer entries exist and are
 * enabled for each serial-device state, how unit rows mark the connected port, what top mode
 * leaves out, which entry a path highlights, and what the search suggests. Each test builds a
 * NavInputs, a device state followed by three flags with topMode last, and calls the domain
 * functions directly. The last test covers shell_rules: the live-data interval, when the
 * transmission bar shows, and the settings dialog size. The `unit` helper makes devices whose
 * titles can collide, so port is what tells them apart.
 */
#include "shell/domain/navigation_entries.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "shell/domain/shell_rules.h"

namespace oskro {
namespace {

// The name is built from the serial, so the default "Unknown" gives "Unknown Device", the title
// the pane shows for the row; two units on different ports with no serial get the same title.
SerialDevicePtr unit(const QString& port, const QString& serial = "Unknown") {
  auto d = std::make_shared<SerialDevice>();
  d->portName = port;
  d->serialNumber = serial;
  d->name = serial + " Device";
  return d;
}

// The titles of the enabled entries, flattened.
QStringList enabledTitles(const std::vector<NavEntry>& main, const std::vector<NavEntry>& footer) {
  // Titles come out in flattened order, parents before their children, and the expected lists
  // below are written in that order; disabled entries are dropped, so a changed enable rule shows
  // up as a missing or extra title.
  QStringList out;
  for (const NavEntry* e : flattenNavigation(main, footer))
    if (e->enabled) out << e->title;
  return out;
}

// The cases differ by one input each. "unit listed" adds the unit row and its Connect but not its
// Read Configuration, which waits for a connection. "offline backup" adds only Segment Reader.
// Connected with a loaded configuration adds the configuration pages, Pressure Calculator and
// Firmware Loader. Headers such as "Available Devices" never appear in these lists.
TEST(NavigationEntries, EnableRulesFollowConnectionConfigurationAndOfflineBackup) {
  const auto a = unit("/dev/ttyACM0");
  struct Case {
    const char* name;
    NavInputs in;
    QStringList enabled;
  };
  const std::vector<Case> cases = {
      {"nothing attached", {SerialDeviceEmpty{}, false, false, false},
       {"Home", "Expert Tools", "Config Compare", "Can Dump", "Data Logger", "Settings"}},
      {"unit listed", {SerialDeviceSuccess{{a}}, false, false, false},
       {"Home", "Unknown Device", "Connect", "Expert Tools", "Config Compare", "Can Dump", "Data Logger", "Settings"}},
      {"offline backup", {SerialDeviceEmpty{}, false, true, false},
       {"Home", "Expert Tools", "Segment Reader", "Config Compare", "Can Dump", "Data Logger", "Settings"}},
      {"connected and loaded", {SerialDeviceConnected{a, {a}}, true, false, false},
       {"Home", "Unknown Device (Connected)", "Read Configuration", "Disconnect", "Configuration", "Controller",
        "I/O Settings", "Tuning", "Expert Tools", "Pressure Calculator", "Segment Reader", "Config Compare",
        "Can Dump", "Data Logger", "Firmware Loader", "Settings"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enabledTitles(navigationMainEntries(c.in), navigationFooterEntries(c.in)), c.enabled) << c.name;
  }
}

// Collects the rows between the "Available Devices" header and the next header; each unit row
// carries two children, Read Configuration first and Connect or Disconnect second.
TEST(NavigationEntries, UnitListStatesAndTheConnectedMarkOnlyOnTheConnectedUnit) {
  auto unitRow = [](const NavInputs& in) {
    const auto main = navigationMainEntries(in);
    std::vector<NavEntry> units;
    bool inside = false;
    for (const NavEntry& e : main) {
      if (e.kind == NavEntry::Kind::header) {
        inside = e.title == "Available Devices";
        continue;
      }
      if (inside) units.push_back(e);
    }
    return units;
  };
  // While scanning and after an error the section still holds exactly one disabled placeholder
  // row, so the list never looks empty; the placeholder routes to "/".
  auto loading = unitRow({SerialDeviceLoading{}});
  ASSERT_EQ(loading.size(), 1u);
  EXPECT_EQ(loading[0].title, "Scanning...");
  EXPECT_FALSE(loading[0].enabled);
  EXPECT_EQ(loading[0].route, QString("/"));
  auto none = unitRow({SerialDeviceError{{}, nullptr, "x"}});
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].title, "No Device found");
  EXPECT_FALSE(none[0].enabled);

  // Two units with the same "Unknown" serial number: only the one on the connected port is marked.
  const auto a = unit("/dev/ttyACM0");
  const auto b = unit("/dev/ttyACM1");
  // b is connected out of {a, b}. Both have serial "Unknown", so a match on the serial would mark
  // both rows; only b's row gets the suffix. a's Connect and Read Configuration are disabled while
  // another unit holds the connection.
  auto connected = unitRow({SerialDeviceConnected{b, {a, b}}});
  ASSERT_EQ(connected.size(), 2u);
  EXPECT_EQ(connected[0].title, "Unknown Device");
  EXPECT_EQ(connected[1].title, "Unknown Device (Connected)");
  EXPECT_EQ(connected[0].children[1].title, "Connect");
  EXPECT_FALSE(connected[0].children[1].enabled);
  EXPECT_FALSE(connected[0].children[0].enabled);  // Read Configuration
  EXPECT_EQ(connected[1].children[1].title, "Disconnect");
  EXPECT_EQ(connected[1].children[1].action, NavAction::disconnect);
  EXPECT_TRUE(connected[1].children[0].enabled);
  // The child carries the device it acts on, so choosing a's Connect targets a even though a and b
  // share a title.
  EXPECT_EQ(connected[0].children[1].device, a);

  // After a disconnect no row keeps the "(Connected)" mark, and every Connect is enabled again,
  // including the one on the unit that was connected last.
  auto disconnected = unitRow({SerialDeviceDisconnected{{a, b}, b}});
  ASSERT_EQ(disconnected.size(), 2u);
  for (const NavEntry& e : disconnected) {
    EXPECT_FALSE(e.title.endsWith("(Connected)"));
    EXPECT_EQ(e.children[1].title, "Connect");
    EXPECT_TRUE(e.children[1].enabled);
  }
}

// With topMode set, the main list is only the pages: no header and no unit row, although a unit is
// listed. With topMode cleared, the footer holds six entries.
TEST(NavigationEntries, TopModeLeavesOutUnitsAndHeadersOnly) {
  NavInputs in{SerialDeviceSuccess{{unit("p")}}, true, false, true};
  const auto main = navigationMainEntries(in);
  QStringList titles;
  for (const NavEntry& e : main) titles << e.title;
  EXPECT_EQ(titles, (QStringList{"Home", "Configuration", "Controller", "I/O Settings", "Tuning", "Expert Tools"}));
  in.topMode = false;
  EXPECT_EQ(navigationFooterEntries(in).size(), 6u);
}

// With no device, "/device/map" still highlights Tuning and the segment-reader path its own entry;
// "/advanced" and the unknown "/nowhere" both fall back to Home.
TEST(NavigationEntries, HighlightFollowsThePathAndFallsBackToHome) {
  const NavInputs in{SerialDeviceEmpty{}, false, false, false};
  const auto main = navigationMainEntries(in);
  const auto footer = navigationFooterEntries(in);
  const std::vector<std::pair<QString, QString>> cases = {
      {"/", "Home"},           {"/advanced", "Home"},        {"/settings", "Settings"},
      {"/candump", "Can Dump"}, {"/device/map", "Tuning"},    {"/expert-mode/segment-reader", "Segment Reader"},
      {"/nowhere", "Home"}};
  for (const auto& [path, title] : cases) EXPECT_EQ(highlightedNavEntry(main, footer, path)->title, title) << path.toStdString();
}

// Expected order: each unit followed by its enabled children, then the other expandable entry's
// enabled children, then the plain items. The disabled Read Configuration is skipped in the first
// case, and Expert Tools gains children once connected and loaded.
TEST(NavigationEntries, SuggestionsListExpandablesWithChildrenThenItemsAndSkipDisabledOnes) {
  const auto a = unit("/dev/ttyACM0", "ZOZ1");
  const auto b = unit("/dev/ttyACM1", "ZOZ2");
  auto titles = [](const NavInputs& in) {
    QStringList out;
    const auto main = navigationMainEntries(in);  // the suggestions point into it
    for (const NavEntry* e : navigationSuggestions(main)) out << e->title;
    return out;
  };
  EXPECT_EQ(titles({SerialDeviceSuccess{{a, b}}, false, false, false}),
            (QStringList{"ZOZ1 Device", "Connect", "ZOZ2 Device", "Connect", "Expert Tools", "Config Compare", "Home"}));
  EXPECT_EQ(titles({SerialDeviceConnected{a, {a}}, true, false, false}),
            (QStringList{"ZOZ1 Device (Connected)", "Read Configuration", "Disconnect", "Expert Tools",
                         "Pressure Calculator", "Segment Reader", "Config Compare", "Home", "Configuration",
                         "Controller", "I/O Settings", "Tuning"}));
}

// The cases fit 1000 / hz rounded to the nearest millisecond: 30 Hz gives 33.3 and so 33, 60 Hz
// gives 16.7 and so 17, and 16 Hz gives 62.5 and so 63, with the half rounded up.
TEST(ShellRules, IntervalsTransmissionBarAndSettingsDialogSize) {
  for (const auto& [hz, ms] : std::vector<std::pair<int, int>>{{10, 100}, {30, 33}, {50, 20}, {60, 17}, {16, 63}})
    EXPECT_EQ(liveDataIntervalMs(hz), ms) << hz;

  EXPECT_TRUE(showsTransmissionBar(true, true, "/device/configuration"));
  EXPECT_TRUE(showsTransmissionBar(true, true, "/device/map"));
  EXPECT_TRUE(showsTransmissionBar(true, true, "/datalogger?x=1"));  // the exact locations only
  for (const char* hidden : {"/datalogger", "/firmware-loader", "/advanced", "/candump", "/expert-mode/config-compare"})
    EXPECT_FALSE(showsTransmissionBar(true, true, hidden)) << hidden;
  // Either flag being false hides the bar even on a location that shows it.
  EXPECT_FALSE(showsTransmissionBar(false, true, "/device/map"));
  EXPECT_FALSE(showsTransmissionBar(true, false, "/device/map"));

  // The cases fit 80 % of the side held between 520 and 900: 1000 gives 800, 400 gives 320 and is
  // raised to 520, and 2000 gives 1600 and is capped at 900.
  for (const auto& [side, expected] : std::vector<std::pair<int, int>>{{400, 520}, {650, 520}, {1000, 800}, {2000, 900}})
    EXPECT_EQ(settingsDialogSide(side), expected) << side;
}

}  // namespace
}  // namespace oskro
