// Importing CANX files on the Inputs tab: real files in a temp folder, the configuration's
// model and CAN factory, the file picker answered directly (the desktop's dialog is the
// platform's). Bad files end with a message and an unchanged model.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "../support_fixture.h"
#include "components/controls/info_bar.h"
#include "core/preferences/app_theme.h"
#include "features/configuration/domain/config_file_dialogs.h"
#include "features/io_settings/domain/canx_import_rules.h"
#include "features/io_settings/presentation/canx_import_dialog.h"
#include "model/kinds/canbus_frames.h"
#include "support/app_test_support.h"
#include "support/await_sync.h"
#include "support/screenshot.h"
#include "support/wait_until.h"

namespace oskro {
namespace {

using test::waitUntil;

// The open-file request is answered with `path` and the extensions it was asked for are recorded;
// the save request always answers nothing.
class PickedFile : public ConfigFileDialogs {
 public:
  std::optional<QString> path;
  QStringList askedFor;
  QCoro::Task<std::optional<QString>> pickSavePath(QString, QString, QStringList) override { co_return std::nullopt; }
  QCoro::Task<std::optional<QString>> pickOpenPath(QStringList extensions) override {
    askedFor = extensions;
    std::optional<QString> answer = path;  // a copy: the member answers every call
    co_return answer;
  }
};

// Two frames; the module has no "id" and a base of 0x1A0.
const QByteArray kBus = R"(<CANbuseXport>
  <mob canbusID="1A0">
    <frame id="Engine" offset="0x2">
      <channel id="Speed" type="u16-le" byteOffset="0"/>
      <channel id="Torque" type="s16-le" byteOffset="2"/>
    </frame>
    <frame id="Brakes" offset="0x10">
      <channel id="Pressure" type="u16-be" byteOffset="0"/>
      <channel id="Speedo" type="u8" byteOffset="4"/>
      <channel id="Pad" type="u8" byteOffset="5"/>
    </frame>
  </mob>
</CANbuseXport>)";

// formatCanxHex pads to at least four hex digits but keeps longer values whole, so 0x12345 stays
// five digits. parseCanxHex trims spaces and accepts a 0x prefix in either case or bare hex. It
// rejects values past the id type's range: 0x800 fails for Standard but passes for Extended, and
// 0x20000000 fails for Extended. It also rejects negative values, empty text, a bare or doubled
// prefix, non-hex digits and overlong input.
TEST(CanxImportRules, HexFormsNamesAndFilter) {
  EXPECT_EQ(formatCanxHex(0x1a0), "0x01a0");
  EXPECT_EQ(formatCanxHex(0x12345), "0x12345");
  EXPECT_EQ(formatCanxHex(0), "0x0000");
  const auto standard = config::CanbusInputConfiguration::Standard;
  const auto extended = config::CanbusInputConfiguration::Extended;
  struct Case {
    const char* text;
    CanxIdType type;
    std::optional<qint64> value;
  };
  const Case cases[] = {
      {"0x200", standard, 0x200},     {" 0X1A0 ", standard, 0x1a0},   {"7ff", standard, 0x7ff},
      {"0x800", standard, {}},        {"0x800", extended, 0x800},     {"1fffffff", extended, 0x1fffffff},
      {"20000000", extended, {}},     {"10x5", standard, {}},         {"-1", standard, {}},
      {"", standard, {}},             {"0x", standard, {}},           {"0x0x5", standard, {}},
      {"12g", standard, {}},          {"ffffffffffffffffff", extended, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseCanxHex(c.text, c.type), c.value) << c.text;

  // With no module id the file name is cut at its first dot, so "bus.main.canx" gives "bus". A
  // given id wins, and a name without a dot stays whole.
  EXPECT_EQ(canxStartName(std::nullopt, "bus.main.canx"), "bus");
  EXPECT_EQ(canxStartName(QString("ECU"), "bus.main.canx"), "ECU");
  EXPECT_EQ(canxStartName(std::nullopt, "plain"), "plain");

  const canx::ParseResult parsed = canx::parse(QString::fromUtf8(kBus));
  const auto names = [](const std::vector<CanxFrame>& frames) {
    QStringList out;
    for (const auto& f : frames) {
      QStringList channels;
      for (const auto& c : f.channels) channels << c.name;
      out << f.id + ":" + channels.join(",");
    }
    return out;
  };
  // An empty filter keeps every frame. Matching trims the text and ignores case. A frame whose id
  // matches keeps all its channels, so " BRAKE " keeps all three of Brakes. Otherwise only
  // matching channels are kept: "speed" leaves Speed in Engine and Speedo in Brakes. Frames with
  // no match drop out.
  EXPECT_EQ(names(filterCanxFrames(parsed.frames, "")), QStringList({"Engine:Speed,Torque", "Brakes:Pressure,Speedo,Pad"}));
  EXPECT_EQ(names(filterCanxFrames(parsed.frames, " BRAKE ")), QStringList({"Brakes:Pressure,Speedo,Pad"}));
  EXPECT_EQ(names(filterCanxFrames(parsed.frames, "speed")), QStringList({"Engine:Speed", "Brakes:Speedo"}));
  EXPECT_TRUE(filterCanxFrames(parsed.frames, "nothing").empty());
}

class CanxImport : public ::testing::TestWithParam<ThemeMode> {
 protected:
  static void SetUpTestSuite() { test::installAppLook(); }
  // The picker is made the shared file dialog before the view is shown, and TearDown removes it.
  // The 900x600 view is the widget the import shows its messages on.
  void SetUp() override {
    appTheme().setMode(GetParam());
    ASSERT_TRUE(dir.isValid());
    ConfigFileDialogs::setShared(picker);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void TearDown() override {
    ConfigFileDialogs::setShared(nullptr);
    // Bars still on the view are dismissed so the next test counts only its own messages.
    for (InfoBar* bar : InfoBar::shownOn(&view)) bar->dismiss();
    appTheme().setMode(ThemeMode::dark);
  }
  // The QFile closes when it leaves scope, so the bytes are on disk before the import reads the
  // returned full path.
  QString file(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  CanbusNetwork* network(qint64 id) {
    // The pin is the number the dialog shows as "CAN n".
    auto* n = f.add<CanbusNetwork>(nullptr);
    n->setPin(id);
    return n;
  }
  // Starts the import and gives the dialog once it is up (null when none came).
  CanxImportDialog* startImport() {
    // The task is kept in the fixture so it stays alive while the test drives the dialog. The wait
    // ends when a visible import dialog appears, or when the task finished without one, in which
    // case null is returned; null also comes back on timeout.
    task.emplace(importCanxFile(&view, f.config));
    CanxImportDialog* dialog = nullptr;
    waitUntil([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if ((dialog = qobject_cast<CanxImportDialog*>(w)) && dialog->isVisible()) return true;
      dialog = nullptr;
      return task->isReady();
    });
    return dialog;
  }
  // The task is moved out, so each finish must follow its own startImport.
  bool finish() { return test::awaitSync(std::move(*task)); }
  QStringList messages() const {
    QStringList out;
    // shownOn takes a non-const widget, hence the const_cast in this const helper.
    for (InfoBar* bar : InfoBar::shownOn(const_cast<QWidget*>(&view))) out << bar->message();
    return out;
  }
  QStringList labels(CanxImportDialog* d) const {
    QStringList out;
    // Each row's text plus its check state, so one comparison checks both order and selection.
    for (QCheckBox* b : d->listBoxes()) out << b->text() + (b->isChecked() ? " [x]" : " [ ]");
    return out;
  }
  QString look() const { return GetParam() == ThemeMode::dark ? "dark" : "light"; }

  QTemporaryDir dir;
  std::shared_ptr<PickedFile> picker = std::make_shared<PickedFile>();
  test::IoFixture f;
  QWidget view;
  std::optional<QCoro::Task<bool>> task;
};

// Each bad file gives no dialog, a false result and exactly one message starting with the expected
// text, and leaves the device count unchanged. For the missing and broken files only the common
// prefix is compared.
TEST_P(CanxImport, BadFilesEndWithAMessageAndAnUnchangedModel) {
  network(1);
  const size_t before = f.model.devices().size();
  struct Case {
    QString path;
    QString message;
  };
  const Case cases[] = {
      {file("root.canx", "<Other><mob><frame id='a'/></mob></Other>"), "Selected file is not a valid CANX file."},
      {file("empty.canx", "<CANbuseXport><mob canbusID='1'/></CANbuseXport>"), "Selected file is not a valid CANX file."},
      {file("latin1.canx", "<CANbuseXport><mob><frame id='M\xfc'/></mob></CANbuseXport>"),
       "Failed to parse CANX file: the file is not UTF-8 text"},
      {dir.filePath("missing.canx"), "Failed to parse CANX file: "},
      {file("broken.canx", "<CANbuseXport><mob>"), "Failed to parse CANX file: "},
  };
  for (const Case& c : cases) {
    picker->path = c.path;
    // Earlier bars are dismissed so messages() sees only this case's message.
    for (InfoBar* bar : InfoBar::shownOn(&view)) bar->dismiss();
    EXPECT_EQ(startImport(), nullptr) << c.path.toStdString();
    EXPECT_FALSE(finish());
    ASSERT_EQ(messages().size(), 1) << c.path.toStdString();
    EXPECT_TRUE(messages().first().startsWith(c.message)) << messages().first().toStdString();
    EXPECT_EQ(f.model.devices().size(), before);
  }
  // Every open request asked only for the canx extension.
  EXPECT_EQ(picker->askedFor, QStringList({"canx"}));

  // Nothing picked: nothing at all.
  picker->path.reset();
  // With the picker answering nothing, the import ends false and shows no message at all.
  for (InfoBar* bar : InfoBar::shownOn(&view)) bar->dismiss();
  EXPECT_EQ(startImport(), nullptr);
  EXPECT_FALSE(finish());
  EXPECT_TRUE(messages().isEmpty());
}

TEST_P(CanxImport, WithoutNetworkNothingIsOffered) {
  // The file is valid; the missing network alone stops the import, with one message and before any
  // dialog.
  picker->path = file("bus.canx", kBus);
  EXPECT_EQ(startImport(), nullptr);
  EXPECT_FALSE(finish());
  EXPECT_EQ(messages(), QStringList({"Create a CAN bus network before importing CANX."}));
  EXPECT_TRUE(f.model.devices().empty());
}

TEST_P(CanxImport, DialogChoosesChannelsAndTheSecondParseUsesTheChosenBase) {
  // Two networks with pins 1 and 3. The dialog starts with the name taken from the file name, the
  // base from the module's canbusID, the first network and all five channels chosen.
  network(1);
  network(3);
  picker->path = file("bus.main.canx", kBus);
  CanxImportDialog* dialog = startImport();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Import CANX file: bus.main.canx");
  EXPECT_EQ(dialog->nameBox()->text(), "bus");
  EXPECT_EQ(dialog->baseBox()->text(), "0x01a0");
  EXPECT_EQ(dialog->networkCombo()->currentText(), "CAN 1");
  EXPECT_EQ(dialog->counter()->text(), "Select channels: 5/5");
  // Each channel shows base plus frame offset: 0x1a0 + 0x2 = 0x1a2 for Engine, and 0x1a0 + 0x10 =
  // 0x1b0 for Brakes.
  EXPECT_EQ(labels(dialog), QStringList({"Speed  0x01a2 [x]", "Torque  0x01a2 [x]", "Pressure  0x01b0 [x]",
                                         "Speedo  0x01b0 [x]", "Pad  0x01b0 [x]"}));
  QTest::qWait(20);
  EXPECT_FALSE(test::saveScreenshot(dialog, "canx_import_flat_" + look()).isEmpty());

  // Nothing chosen: OK is off; all under a filter chooses only what shows.
  dialog->selectNone();
  // With nothing chosen OK is off. Under the filter "speed", selectAll checks only Speed and
  // Speedo, which is why clearing the filter shows 2/5.
  EXPECT_FALSE(dialog->button("OK")->isEnabled());
  dialog->filterBox()->setText("speed");
  dialog->selectAll();
  EXPECT_TRUE(dialog->button("OK")->isEnabled());
  dialog->filterBox()->clear();
  EXPECT_EQ(dialog->counter()->text(), "Select channels: 2/5");
  dialog->showFramesBox()->setChecked(true);
  // Frame rows show the offset and chosen/total, and stay unchecked unless every channel is
  // chosen. Channel rows show their type in place of the id.
  EXPECT_EQ(labels(dialog), QStringList({"Engine  0x0002  1/2 [ ]", "Speed  u16-le [x]", "Torque  s16-le [ ]",
                                         "Brakes  0x0010  1/3 [ ]", "Pressure  u16-be [ ]", "Speedo  u8 [x]",
                                         "Pad  u8 [ ]"}));
  // Clicking the Engine row chooses both its channels: Torque joins Speed, and Speedo stays
  // chosen, giving 3 of 5.
  dialog->listBoxes().at(0)->click();  // the whole Engine frame
  ASSERT_TRUE(waitUntil([&] { return dialog->counter()->text() == "Select channels: 3/5"; }));
  QTest::qWait(20);
  EXPECT_FALSE(test::saveScreenshot(dialog, "canx_import_frames_" + look()).isEmpty());

  // A base that is no Standard id keeps the dialog open.
  for (const char* bad : {"0x800", "10x5", "-1"}) {
    // 0x800 is past the Standard range, while "10x5" and "-1" do not parse; in each case OK leaves
    // the dialog open.
    dialog->baseBox()->setText(bad);
    dialog->button("OK")->click();
    EXPECT_TRUE(dialog->isVisible()) << bad;
  }
  // The new base is used in the second parse: 0x200 + 0x2 = 0x202 for Engine channels and 0x200 +
  // 0x10 = 0x210 for Speedo. The name is trimmed, and index 1 is the network with pin 3.
  dialog->baseBox()->setText("0x200");
  dialog->nameBox()->setText("  Engine bus ");
  dialog->networkCombo()->setCurrentIndex(1);
  dialog->button("OK")->click();
  ASSERT_TRUE(finish());
  EXPECT_EQ(messages(), QStringList({"Imported 3 CANX channels."}));
  auto groups = f.model.devicesInCategory(DeviceType::input);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0]->itemName(), "Engine bus");
  QStringList imported;
  // With a name, the chosen channels become grouped inputs of a single group device, and each one
  // is also in the configuration's input frame table. The id prints in hex, or -1 when it has no
  // value.
  for (IDevice* d : groups[0]->groupedInputs()) {
    auto* input = dynamic_cast<CanbusSignalInput*>(d);
    imported << QStringLiteral("%1 0x%2 CAN%3").arg(d->itemName()).arg(input->frameId->intValue().value_or(-1), 0, 16).arg(d->getPin());
    EXPECT_TRUE(f.config->canbusFactory().inputFrames->contains(input));
  }
  EXPECT_EQ(imported, QStringList({"Speed 0x202 CAN3", "Torque 0x202 CAN3", "Speedo 0x210 CAN3"}));
}

// Cancel ends the task false and adds nothing. A name of only spaces gives no group, so all five
// channels become separate input devices.
TEST_P(CanxImport, UnnamedImportAddsSeparateInputsAndCancelAddsNothing) {
  network(1);
  picker->path = file("bus.canx", kBus);
  CanxImportDialog* dialog = startImport();
  ASSERT_NE(dialog, nullptr);
  dialog->button("Cancel")->click();
  EXPECT_FALSE(finish());
  EXPECT_EQ(f.model.inputDevices().size(), 0u);

  dialog = startImport();
  ASSERT_NE(dialog, nullptr);
  dialog->nameBox()->setText("   ");
  dialog->button("OK")->click();
  ASSERT_TRUE(finish());
  EXPECT_EQ(f.model.devicesInCategory(DeviceType::input).size(), 5u);
  EXPECT_EQ(messages().last(), "Imported 5 CANX channels.");
}

INSTANTIATE_TEST_SUITE_P(Looks, CanxImport, ::testing::Values(ThemeMode::dark, ThemeMode::light),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "dark" : "light"; });

}  // namespace
}  // namespace oskro
