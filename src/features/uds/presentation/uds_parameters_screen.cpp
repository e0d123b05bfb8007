/*
 * Builds the UDS page's widgets and keeps them in step with UdsParametersScreenState. Buttons and
 * edits call the state's methods, and the state's changed signal triggers render, which rewrites
 * every shown value from view(). The state is a child object built on the same adapter and
 * repository. Its start waits for the first showEvent, so nothing is sent before the page appears,
 * and the destructor calls leave.
 */
#include "features/uds/presentation/uds_parameters_screen.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTableWidget>

#include "features/uds/data/iso_tp_adapter.h"
#include "features/uds/data/uds_repository.h"
#include "features/uds/domain/uds_parameters_state.h"

namespace oskro {

using namespace uds;

namespace {

// The order follows InfoRow, so both software rows show the same "SWFL" label, for kSwfl1 and
// kSwfl2.
const std::array<const char*, kInfoRowCount> kInfoLabels{"Type", "VIN", "Immo", "HWEL", "BTLD", "SWFL", "SWFL", "CAFD"};
const std::array<const char*, kRatioRowCount> kRatioLabels{"Status", "Ratio A", "Ratio B"};

// Empty values show as "-", so a field not yet answered never looks blank.
QString shown(const QString& value) { return value.isEmpty() ? QStringLiteral("-") : value; }

QPushButton* button(const QString& text, const char* name, bool filled) {
  auto* b = new QPushButton(text);
  b->setObjectName(QString::fromLatin1(name));
  // The "accent" property selects the filled look in style sheets. Turning autoDefault off keeps
  // Enter in the dialog from pressing this button; the manual field wires Enter itself.
  b->setProperty("accent", filled);
  b->setAutoDefault(false);
  return b;
}

// A card: title, explanation in small muted text, then its content.
QVBoxLayout* card(QFrame*& frame, const QString& title, const QString& explanation, const char* name) {
  // The frame is handed back through the reference, so the caller can place the card while it
  // fills the returned column.
  frame = new QFrame;
  frame->setObjectName(QString::fromLatin1(name));
  frame->setProperty("role", "card");
  // Lets a style-sheet background be painted for the card.
  frame->setAttribute(Qt::WA_StyledBackground, true);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(8);
  auto* heading = new QLabel(title);
  heading->setObjectName(QStringLiteral("cardTitle"));
  QFont f = heading->font();
  f.setPixelSize(16);
  f.setWeight(QFont::DemiBold);
  heading->setFont(f);
  column->addWidget(heading);
  auto* caption = new QLabel(explanation);
  caption->setObjectName(QStringLiteral("cardExplanation"));
  caption->setProperty("role", "caption");
  caption->setWordWrap(true);
  column->addWidget(caption);
  return column;
}

// Two columns, label to value 2 : 3.
QGridLayout* valueTable(QVBoxLayout* into) {
  // The layout is added to the card's column at once, so rows added later appear in place.
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(6);
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 3);
  into->addLayout(grid);
  return grid;
}

QLabel* valueRow(QGridLayout* grid, int row, const QString& label, const QString& name) {
  auto* l = new QLabel(label);
  l->setProperty("role", "secondary");
  // Each value starts as "-", can be selected and copied, and has an object name for lookups by
  // tests.
  auto* v = new QLabel(QStringLiteral("-"));
  v->setObjectName(name);
  v->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(l, row, 0);
  grid->addWidget(v, row, 1, Qt::AlignLeft);
  return v;
}

}  // namespace

UdsParametersScreen::UdsParametersScreen(std::shared_ptr<IsoTpAdapter> adapter, std::shared_ptr<UdsRepository> repository,
                                         QWidget* parent)
    : QWidget(parent),
      adapter_(std::move(adapter)),
      repository_(std::move(repository)),
      state_(new UdsParametersScreenState(adapter_, repository_, this)) {
  setObjectName(QStringLiteral("udsParametersScreen"));
  // The widgets must exist before the first render, because render writes to every one of them.
  build();
  connect(state_, &UdsParametersScreenState::changed, this, &UdsParametersScreen::render);
  // The first render shows the initial view: dashes, "No DTCs" and target 18.
  render();
}

// state_ is a child, so its own destruction would call leave again later; that second call returns
// at once.
UdsParametersScreen::~UdsParametersScreen() {
  // Relay off, subscriptions and timer gone, cable closed, before the widgets go.
  state_->leave();
}

void UdsParametersScreen::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("udsScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // Without a horizontal scroll bar, the page width follows the viewport, and the wide DTC table
  // scrolls on its own.
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll_);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("udsContent"));
  auto* page = new QVBoxLayout(content);
  page->setContentsMargins(0, 0, 4, 0);
  page->setSpacing(12);
  scroll_->setWidget(content);

  // TCM Information and DTC Error List, side by side and equally tall.
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  QFrame* tcm = nullptr;
  auto* tcmColumn = card(tcm, "TCM Information", "Live values populated from the module's UDS responses.", "tcmCard");
  auto* tcmRefresh = button("Refresh", "tcmRefresh", true);
  // Refresh sends identification again and queues the VIN and immobiliser reads again, behind
  // anything already waiting.
  connect(tcmRefresh, &QPushButton::clicked, state_, &UdsParametersScreenState::requestGeneralInfo);
  tcmColumn->addWidget(tcmRefresh, 0, Qt::AlignLeft);
  auto* info = valueTable(tcmColumn);
  for (int row = 0; row < kInfoRowCount; ++row)
    infoValues_[std::size_t(row)] = valueRow(info, row, kInfoLabels[std::size_t(row)], QStringLiteral("infoValue%1").arg(row));
  tcmColumn->addStretch(1);
  top->addWidget(tcm, 1);

  QFrame* dtc = nullptr;
  auto* dtcColumn = card(dtc, "DTC Error List", "Read and clear transmission fault codes.", "dtcCard");
  auto* dtcButtons = new QHBoxLayout;
  auto* read = button("Read", "dtcRead", true);
  auto* clear = button("Clear", "dtcClear", true);
  connect(read, &QPushButton::clicked, state_, &UdsParametersScreenState::readDtcs);
  connect(clear, &QPushButton::clicked, state_, &UdsParametersScreenState::clearDtcs);
  dtcButtons->addWidget(read);
  dtcButtons->addWidget(clear);
  dtcButtons->addStretch(1);
  dtcColumn->addLayout(dtcButtons);
  // The table starts with no rows; render sets the rows and their contents.
  dtcTable_ = new QTableWidget(0, 3);
  dtcTable_->setObjectName(QStringLiteral("dtcTable"));
  dtcTable_->setHorizontalHeaderLabels({"DTC", "Status", "Description"});
  dtcTable_->verticalHeader()->hide();
  dtcTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dtcTable_->setSelectionMode(QAbstractItemView::NoSelection);
  dtcTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  dtcTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  dtcTable_->setColumnWidth(0, 140);
  dtcTable_->setColumnWidth(1, 140);
  dtcTable_->setColumnWidth(2, 640);
  // The fixed sections total 140 + 140 + 640 = 920 pixels; a narrower table shows its own
  // horizontal scroll bar.
  dtcTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  dtcTable_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  dtcTable_->setMinimumHeight(220);
  dtcColumn->addWidget(dtcTable_, 1);
  top->addWidget(dtc, 1);
  page->addLayout(top);

  // Diff Ratio.
  QFrame* ratio = nullptr;
  auto* ratioColumn =
      card(ratio, "Diff Ratio", "Final drive ratio adaptation, decoded from UDS response 62 DA 40.", "ratioCard");
  auto* ratioButtons = new QHBoxLayout;
  auto* ratioRefresh = button("Refresh", "ratioRefresh", true);
  // Clearing the ratio takes the unfilled look, unlike the other actions.
  auto* ratioClear = button("Clear", "ratioClear", false);
  connect(ratioRefresh, &QPushButton::clicked, state_, &UdsParametersScreenState::refreshRatio);
  connect(ratioClear, &QPushButton::clicked, state_, &UdsParametersScreenState::clearRatio);
  ratioButtons->addWidget(ratioRefresh);
  ratioButtons->addWidget(ratioClear);
  ratioButtons->addStretch(1);
  ratioColumn->addLayout(ratioButtons);
  auto* ratios = valueTable(ratioColumn);
  for (int row = 0; row < kRatioRowCount; ++row)
    ratioValues_[std::size_t(row)] = valueRow(ratios, row, kRatioLabels[std::size_t(row)], QStringLiteral("ratioValue%1").arg(row));
  page->addWidget(ratio);

  // Manual UDS and Direct Cable.
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(12);
  QFrame* manual = nullptr;
  auto* manualColumn = card(manual, "Manual UDS", "Send raw hexadecimal requests directly to the module.", "manualCard");
  // Kept as a member so updateManualDirection can flip it between a row and a column.
  manualRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  manualText_ = new QLineEdit;
  manualText_->setObjectName(QStringLiteral("manualText"));
  manualText_->setPlaceholderText("UDS Send Message (hex)");
  auto* send = button("Send", "manualSend", true);
  // sendManual's result is ignored: invalid or empty text sends nothing and leaves the field as it
  // is.
  connect(send, &QPushButton::clicked, this, [this] { state_->sendManual(manualText_->text()); });
  // Return in the field clicks Send, so both paths run the same handler.
  connect(manualText_, &QLineEdit::returnPressed, send, &QPushButton::click);
  manualRow_->addWidget(manualText_, 1);
  manualRow_->addWidget(send);
  manualColumn->addLayout(manualRow_);
  manualColumn->addStretch(1);
  bottom->addWidget(manual, 1);

  QFrame* cable = nullptr;
  auto* cableColumn =
      card(cable, "Direct Cable", "Optional: also relay via a directly-attached ISO-TP UART adapter.", "cableCard");
  auto* cableRow = new QHBoxLayout;
  portList_ = new QComboBox;
  portList_->setObjectName(QStringLiteral("cablePort"));
  portList_->setPlaceholderText("Serial port");
  portList_->setMinimumWidth(160);
  // activated fires only on a user's choice, not on the setCurrentIndex calls in render.
  connect(portList_, &QComboBox::activated, this, [this](int index) {
    state_->selectRawPort(index >= 0 ? std::optional<QString>(portList_->itemText(index)) : std::nullopt);
  });
  targetText_ = new QLineEdit(state_->view().targetText);
  targetText_->setObjectName(QStringLiteral("cableTarget"));
  targetText_->setPlaceholderText("Target ID (hex)");
  targetText_->setMaximumWidth(120);
  // textEdited is not emitted by setText, so render writing the box does not echo back into the
  // state.
  connect(targetText_, &QLineEdit::textEdited, state_, &UdsParametersScreenState::setTargetText);
  connectButton_ = button("Connect", "cableConnect", true);
  connect(connectButton_, &QPushButton::clicked, state_, &UdsParametersScreenState::toggleRawConnection);
  cableRow->addWidget(portList_, 1);
  cableRow->addWidget(targetText_);
  cableRow->addWidget(connectButton_);
  cableColumn->addLayout(cableRow);
  cableStatus_ = new QLabel;
  cableStatus_->setObjectName(QStringLiteral("cableStatus"));
  cableStatus_->setProperty("role", "secondary");
  cableStatus_->setWordWrap(true);
  cableColumn->addWidget(cableStatus_);
  cableColumn->addStretch(1);
  bottom->addWidget(cable, 1);
  page->addLayout(bottom);
  page->addStretch(1);
}

void UdsParametersScreen::render() {
  const UdsParametersView& v = state_->view();
  // Every info row is rewritten on each render, so values cleared in the view disappear from the
  // page too.
  for (int row = 0; row < kInfoRowCount; ++row) infoValues_[std::size_t(row)]->setText(shown(v.generalInfo[std::size_t(row)]));
  // The immobiliser state stands out whenever there is one.
  QLabel* immo = infoValues_[kImmo];
  // Any immobiliser text, Locked or Unlocked, turns the highlight on.
  const bool highlighted = !v.generalInfo[kImmo].isEmpty();
  immo->setStyleSheet(highlighted ? QStringLiteral("QLabel { font-weight: 600; background: palette(highlight); "
                                                   "color: palette(highlighted-text); border-radius: 4px; padding: 1px 8px; }")
                                  : QString());
  // The property mirrors the highlight for lookups and style rules.
  immo->setProperty("highlighted", highlighted);
  for (int row = 0; row < kRatioRowCount; ++row) ratioValues_[std::size_t(row)]->setText(shown(v.diffRatio[std::size_t(row)]));

  if (v.dtcRows.empty()) {
    // An empty list shows one placeholder row rather than an empty table.
    dtcTable_->setRowCount(1);
    dtcTable_->setItem(0, 0, new QTableWidgetItem(QStringLiteral("-")));
    dtcTable_->setItem(0, 1, new QTableWidgetItem(QStringLiteral("-")));
    dtcTable_->setItem(0, 2, new QTableWidgetItem(QStringLiteral("No DTCs")));
  } else {
    // Setting the row count first trims or extends the table; setItem then replaces each cell, and
    // the table deletes the items it replaces.
    dtcTable_->setRowCount(int(v.dtcRows.size()));
    for (int r = 0; r < int(v.dtcRows.size()); ++r) {
      const auto& row = v.dtcRows[std::size_t(r)];
      dtcTable_->setItem(r, 0, new QTableWidgetItem(row.code));
      dtcTable_->setItem(r, 1, new QTableWidgetItem(row.status));
      dtcTable_->setItem(r, 2, new QTableWidgetItem(row.description));
    }
  }

  // The port list is rebuilt only when the listed names change, keeping the choice shown.
  QStringList listed;
  for (int i = 0; i < portList_->count(); ++i) listed << portList_->itemText(i);
  // Clearing and refilling only when the names differ keeps the open list and current choice
  // steady on each timer refresh.
  if (listed != v.rawPorts) {
    // Signals are blocked so the rebuild reports no index changes.
    const QSignalBlocker block(portList_);
    portList_->clear();
    portList_->addItems(v.rawPorts);
  }
  {
    const QSignalBlocker block(portList_);
    // indexOf gives -1 for a name not listed, which shows no choice.
    portList_->setCurrentIndex(v.selectedRawPort ? int(v.rawPorts.indexOf(*v.selectedRawPort)) : -1);
  }
  // The port and target cannot be changed while connected.
  portList_->setEnabled(!v.rawConnected);
  if (targetText_->text() != v.targetText) targetText_->setText(v.targetText);
  targetText_->setEnabled(!v.rawConnected);
  connectButton_->setText(v.rawConnected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
  // Connect needs a chosen port; Disconnect is always available while connected.
  connectButton_->setEnabled(v.rawConnected || v.selectedRawPort.has_value());
  if (v.rawConnected) {
    // The port name comes from the adapter, not the view; when the adapter reports none, only
    // "Connected to " shows.
    cableStatus_->setText(QStringLiteral("Connected to ") + state_->adapter().portName().value_or(QString()));
  } else {
    // A failed open keeps its error shown until a later open succeeds.
    cableStatus_->setText(v.rawError.value_or(QStringLiteral("Not connected")));
  }
}

void UdsParametersScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  state_->start();  // once: later showings change nothing
}

void UdsParametersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The manual row's direction is checked on every resize, so it follows the page width both ways.
  updateManualDirection();
}

void UdsParametersScreen::updateManualDirection() {
  // Below kNarrowWidth, the edit stacks above Send; at kNarrowWidth or wider, they sit side by
  // side.
  manualRow_->setDirection(width() < kNarrowWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace oskro
