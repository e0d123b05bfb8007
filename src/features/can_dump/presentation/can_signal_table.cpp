/*
 * Shows an editable grid of CAN signal definitions and reports every change through the callbacks
 * in CanSignalTableParams. Rows are CanSignalRow objects keyed by signal id. syncRows keeps a row
 * while the listed pointer for its id is the same, so text typed into it stays. It replaces the
 * row when the pointer differs and drops it when the id is gone. Typed text is debounced and
 * applied to the row's own signal through commit. Choices, deletion, paste and clear instead build
 * a new list and hand it to onChanged, and the owner is expected to feed it back through
 * setParams.
 */
#include "features/can_dump/presentation/can_signal_table.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "components/dialogs/confirmation_dialog.h"
#include "components/icons/icons.h"
#include "features/can_dump/domain/can_signal_formats.h"
#include "features/can_dump/presentation/can_dump_theme.h"

namespace oskro {

namespace {

constexpr int kCellMargin = 3;
// These text boxes appear in the row in their own column order, as textCell places them, not in
// the order of this list.
const QStringList kTextKeys = {"frame",    "offset",   "length",      "multiplier", "add",
                               "muxOffset", "muxLength", "muxValue", "frameLength", "comment"};

// An optional sign and decimal digits, or "0x" and hexadecimal digits; white space around.
std::optional<std::int64_t> readInteger(const QString& text) {
  // Decimal text may carry a sign ("-5" gives -5); "0x1F" gives 31. Bare hex such as "1F" does not
  // read here.
  const QString t = text.trimmed();
  bool ok = false;
  if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
    const QString digits = t.mid(2);
    // A sign after "0x" is turned away, so "0x-1" is not a number.
    if (digits.isEmpty() || digits.startsWith(u'+') || digits.startsWith(u'-')) return std::nullopt;
    const qlonglong v = digits.toLongLong(&ok, 16);
    return ok ? std::optional<std::int64_t>(v) : std::nullopt;
  }
  const qlonglong v = t.toLongLong(&ok, 10);
  return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

// The frame column is plain hex without a prefix: "7DF" gives 2015. An empty or signed text gives
// none.
std::optional<std::int64_t> readHex(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || t.startsWith(u'+') || t.startsWith(u'-')) return std::nullopt;
  bool ok = false;
  const qlonglong v = t.toLongLong(&ok, 16);
  return ok ? std::optional<std::int64_t>(v) : std::nullopt;
}

std::optional<double> readReal(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

QString realText(double v) {
  QString s = QString::number(v, 'g', 17);
  // 'g' with 17 digits can drop the point: 2 prints "2", which becomes "2.0". Texts containing
  // 'e', "nan" or "inf" are left as they are.
  if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i')) s += QStringLiteral(".0");
  return s;
}

QString fieldText(const CanSignalDefinition& s, const QString& key) {
  // Printed as uppercase hex, e.g. 2015 as "7DF", the same form readHex reads back.
  if (key == "frame") return QString::number(s.frame, 16).toUpper();
  if (key == "offset") return QString::number(s.offsetBits);
  if (key == "length") return QString::number(s.lengthBits);
  if (key == "multiplier") return realText(s.multiplier);
  if (key == "add") return realText(s.add);
  if (key == "muxOffset") return QString::number(s.muxOffsetBits);
  if (key == "muxLength") return QString::number(s.muxLengthBits);
  if (key == "muxValue") return QString::number(s.muxValue);
  if (key == "frameLength") return QString::number(s.frameLength);
  // Every key not matched above, in practice "comment", shows the comment text.
  return s.comment;
}

// How a typed text reaches its field; none when it does not read.
std::function<void(CanSignalDefinition&)> applyText(const QString& key, const QString& text) {
  // The helpers capture `text` by reference but run before applyText returns. The functions they
  // return hold only the parsed value and the member pointer.
  auto integer = [&](std::int64_t CanSignalDefinition::*member) -> std::function<void(CanSignalDefinition&)> {
    const auto v = readInteger(text);
    if (!v) return {};
    return [member, n = *v](CanSignalDefinition& s) { s.*member = n; };
  };
  auto real = [&](double CanSignalDefinition::*member) -> std::function<void(CanSignalDefinition&)> {
    const auto v = readReal(text);
    if (!v) return {};
    return [member, n = *v](CanSignalDefinition& s) { s.*member = n; };
  };
  if (key == "frame") {
    const auto v = readHex(text);
    if (!v) return {};
    return [n = *v](CanSignalDefinition& s) { s.frame = n; };
  }
  if (key == "offset") return integer(&CanSignalDefinition::offsetBits);
  if (key == "length") return integer(&CanSignalDefinition::lengthBits);
  if (key == "multiplier") return real(&CanSignalDefinition::multiplier);
  if (key == "add") return real(&CanSignalDefinition::add);
  if (key == "muxOffset") return integer(&CanSignalDefinition::muxOffsetBits);
  if (key == "muxLength") return integer(&CanSignalDefinition::muxLengthBits);
  if (key == "muxValue") return integer(&CanSignalDefinition::muxValue);
  if (key == "frameLength") return integer(&CanSignalDefinition::frameLength);
  // A comment always applies, whatever was typed.
  return [text](CanSignalDefinition& s) { s.comment = text; };
}

QStringList itemTexts(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

QWidget* cell(QWidget* child, int width, Qt::Alignment align = {}) {
  auto* box = new QWidget;
  box->setFixedWidth(width);
  auto* l = new QHBoxLayout(box);
  // kCellMargin on each side; textRoom below subtracts the same margins.
  l->setContentsMargins(kCellMargin, kCellMargin, kCellMargin, kCellMargin);
  l->addWidget(child, 1, align);
  return box;
}

// The room a text has inside a cell of that width (the cell's margins and the box's own).
int textRoom(int cellWidth, int boxPadding) { return cellWidth - 2 * kCellMargin - boxPadding; }

// A label's text cut with "…" to its room, whole in the tooltip when cut.
void setFittedText(QLabel* label, const QString& text, int room) {
  // Polishing first makes the font metrics reflect stylesheet fonts, such as the header's 12px.
  label->ensurePolished();
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
}

// A text box narrower than what it holds shows the whole text in its tooltip.
void tipWhenWider(QLineEdit* edit, int room) {
  // Measured again on every change of the text, including changes made by code.
  const auto follow = [edit, room](const QString& text) {
    edit->setToolTip(edit->fontMetrics().horizontalAdvance(text) > room ? text : QString());
  };
  follow(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, follow);
}

}  // namespace

// One row of the grid: its cells are made once and follow the table's parameters.
class CanSignalRow : public QFrame {
 public:
  CanSignalRow(CanSignalTable& table, CanSignalPtr signal) : table_(table), signal_(std::move(signal)) {
    setObjectName(QStringLiteral("canSignalRow"));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    const auto& cols = CanSignalTable::columns();
    bus_ = new QComboBox;
    bus_->setObjectName(QStringLiteral("bus"));
    can_dump_theme::compactChoice(bus_);
    QObject::connect(bus_, &QComboBox::activated, this, [this](int index) {
      const QVariant v = bus_->itemData(index);
      // An item without data is ignored rather than written to the signal.
      if (!v.isValid()) return;
      // position() looks the signal up at the time of the click, so the row stays right after
      // other rows move. A signal no longer listed gives -1, which replaceAt ignores.
      table_.replaceAt(position(), [bus = v.toLongLong()](CanSignalDefinition& s) { s.bus = bus; });
    });
    l->addWidget(cell(bus_, cols[0].second));
    for (const QString& key : kTextKeys) {
      auto* edit = new QLineEdit(fieldText(*signal_, key));
      edit->setObjectName(key);
      edit->setCursorPosition(0);
      texts_[key] = edit;
      auto* timer = new QTimer(this);
      timer->setSingleShot(true);
      // One single-shot timer per field: each new reading edit restarts it. Typing "1" then "12"
      // within kDebounceMs commits only 12.
      timer->setInterval(CanSignalTable::kDebounceMs);
      timers_[key] = timer;
      // The latest typed value reaches the signal once the field has been quiet long enough.
      QObject::connect(timer, &QTimer::timeout, this, [this, key] {
        auto apply = pending_.take(key);
        if (apply) table_.commit(signal_, apply);
      });
      QObject::connect(edit, &QLineEdit::textEdited, this, [this, key, timer](const QString& text) {
        auto apply = applyText(key, text);
        if (!apply) {
          // The text stays as typed, the signal as it was: what this field typed before is
          // superseded by the text that does not read.
          pending_.remove(key);
          timer->stop();
          return;
        }
        // Only the newest reading per field waits; an older one is replaced.
        pending_[key] = apply;
        timer->start();
      });
    }
    frameModel_ = new QStringListModel(this);
    auto* completer = new QCompleter(frameModel_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The popup lists every frame seen on the row's bus, not only those matching what is typed.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->popup()->setMaximumHeight(380);
    texts_["frame"]->setCompleter(completer);
    QObject::connect(completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
      const auto v = readHex(text);
      if (!v) return;
      // Choosing a frame commits at once. It also drops the frame field's waiting edit and timer,
      // so a late timeout cannot overwrite the choice.
      pending_.remove("frame");
      timers_["frame"]->stop();
      table_.commit(signal_, [n = *v](CanSignalDefinition& s) { s.frame = n; });
    });
    const auto textCell = [&](const QString& key, int column) {
      // Frame and padding of a text box.
      tipWhenWider(texts_[key], textRoom(cols[std::size_t(column)].second, 8));
      l->addWidget(cell(texts_[key], cols[std::size_t(column)].second));
    };
    textCell("frame", 1);
    textCell("offset", 2);
    textCell("length", 3);
    textCell("multiplier", 4);
    textCell("add", 5);
    mode_ = new QComboBox;
    mode_->setObjectName(QStringLiteral("mode"));
    can_dump_theme::compactChoice(mode_);
    // Six modes; the item index is the one that can_signal_mode::fromIndex and index convert.
    for (int i = 0; i < 6; ++i) mode_->addItem(can_signal_mode::label(can_signal_mode::fromIndex(i)), i);
    QObject::connect(mode_, &QComboBox::activated, this, [this](int index) {
      if (index < 0) return;
      table_.replaceAt(position(), [index](CanSignalDefinition& s) { s.mode = can_signal_mode::fromIndex(index); });
    });
    l->addWidget(cell(mode_, cols[6].second));
    show_ = new QCheckBox;
    show_->setObjectName(QStringLiteral("show"));
    QObject::connect(show_, &QCheckBox::clicked, this, [this](bool on) {
      table_.replaceAt(position(), [on](CanSignalDefinition& s) { s.show = on; });
    });
    l->addWidget(cell(show_, cols[7].second, Qt::AlignCenter));
    plot_ = new QComboBox;
    plot_->setObjectName(QStringLiteral("plot"));
    can_dump_theme::compactChoice(plot_);
    QObject::connect(plot_, &QComboBox::activated, this, [this](int index) {
      if (index < 0) return;
      table_.replaceAt(position(), [index](CanSignalDefinition& s) { s.plotIndex = index; });
    });
    l->addWidget(cell(plot_, cols[8].second));
    textCell("muxOffset", 9);
    textCell("muxLength", 10);
    textCell("muxValue", 11);
    textCell("frameLength", 12);
    textCell("comment", 13);
    analysis_ = new QLabel;
    analysis_->setObjectName(QStringLiteral("analysis"));
    QFont f = analysis_->font();
    f.setPixelSize(12);
    analysis_->setFont(f);
    analysis_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->addWidget(cell(analysis_, cols[14].second));
    auto* buttons = new QWidget;
    auto* b = new QHBoxLayout(buttons);
    b->setContentsMargins(0, 0, 0, 0);
    b->setSpacing(2);
    copy_ = new QToolButton;
    copy_->setObjectName(QStringLiteral("copyRow"));
    copy_->setAutoRaise(true);
    copy_->setToolTip(QStringLiteral("Copy"));
    remove_ = new QToolButton;
    remove_->setObjectName(QStringLiteral("deleteRow"));
    remove_->setAutoRaise(true);
    remove_->setToolTip(QStringLiteral("Delete"));
    QObject::connect(copy_, &QToolButton::clicked, this, [this] { table_.copyRow(signal_); });
    // removeAt only reports the shorter list; the row is deleted later by syncRows.
    QObject::connect(remove_, &QToolButton::clicked, this, [this] { table_.removeAt(position()); });
    b->addWidget(copy_);
    b->addWidget(remove_);
    l->addWidget(cell(buttons, cols[15].second));
    setFixedWidth(CanSignalTable::kGridWidth);
  }

  ~CanSignalRow() override {
    // Disposing the table cancels whatever is still waiting.
    for (QTimer* t : timers_) t->stop();
  }

  const CanSignalPtr& signal() const { return signal_; }
  QLineEdit* text(const QString& key) const { return texts_.value(key); }

  // Found by pointer identity, not by id, in the table's current list; -1 when absent.
  int position() const {
    const auto& list = table_.params_.signalList;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i] == signal_) return int(i);
    return -1;
  }

  // Everything but the text boxes follows the signal and the table's parameters.
  void follow(const CanSignalTableParams& p, int index) {
    const CanSignalDefinition& s = *signal_;
    // Restyling a row restyles all its boxes: only when its stripe or the look changed.
    const QString style = QStringLiteral("#canSignalRow { background: %1; }").arg(can_dump_theme::zebra(index % 2 == 0).name());
    if (style != styleSheet()) setStyleSheet(style);
    QStringList busTexts;
    for (std::int64_t bus : p.buses) busTexts << QStringLiteral("CAN%1").arg(bus);
    // The bus choices are rebuilt only when their texts differ, which leaves an open or current
    // choice alone otherwise.
    if (itemTexts(bus_) != busTexts) {
      bus_->clear();
      for (std::int64_t bus : p.buses) bus_->addItem(QStringLiteral("CAN%1").arg(bus), QVariant::fromValue<qlonglong>(bus));
    }
    bus_->setPlaceholderText(QStringLiteral("CAN%1").arg(s.bus));
    // When the signal's bus is not among p.buses, findData gives -1 and the box shows the
    // placeholder "CANn" instead.
    bus_->setCurrentIndex(bus_->findData(QVariant::fromValue<qlonglong>(s.bus)));
    QStringList ids;
    if (auto it = p.framesByBus.find(s.bus); it != p.framesByBus.end())
      for (std::int64_t id : it->second) ids << QString::number(id, 16).toUpper();
    // Frame ids known for this row's bus feed the completer, in the same uppercase hex as the
    // frame box.
    if (frameModel_->stringList() != ids) frameModel_->setStringList(ids);
    mode_->setCurrentIndex(can_signal_mode::index(s.mode));
    show_->setChecked(s.show);
    // At least one plot is offered. For example, plotIndex 5 with 3 plots shows "Plot 3", and the
    // box is disabled while there is a single plot.
    const int plots = std::max(1, p.plotCount);
    if (plot_->count() != plots) {
      plot_->clear();
      for (int i = 0; i < plots; ++i) plot_->addItem(QStringLiteral("Plot %1").arg(i + 1));
    }
    plot_->setCurrentIndex(int(std::clamp<std::int64_t>(s.plotIndex, 0, plots - 1)));
    plot_->setEnabled(plots >= 2);
    // A long list of values is cut to the cell; the tooltip holds it whole.
    const QString summary = p.analysis.value(s.id, QStringLiteral("no samples"));
    if (summary != summary_) {
      summary_ = summary;
      setFittedText(analysis_, summary, textRoom(CanSignalTable::columns()[14].second, 0));
    }
    const QColor text = palette().color(QPalette::Text);
    // The icons are tinted again only when the text colour changed, for example after a switch of
    // look.
    if (text != iconInk_) {
      iconInk_ = text;
      copy_->setIcon(themedIcon(Icon::contentCopy, text));
      remove_->setIcon(themedIcon(Icon::trash, text));
    }
  }

 private:
  CanSignalTable& table_;
  CanSignalPtr signal_;
  QHash<QString, QLineEdit*> texts_;
  QHash<QString, QTimer*> timers_;
  // Edits that read and wait for their field's timer, one per key at most.
  QHash<QString, std::function<void(CanSignalDefinition&)>> pending_;
  QStringListModel* frameModel_;
  QComboBox* bus_;
  QComboBox* mode_;
  QCheckBox* show_;
  QComboBox* plot_;
  QLabel* analysis_;
  // The last analysis text fitted, so an unchanged summary is not measured again.
  QString summary_;
  QColor iconInk_;
  QToolButton* copy_;
  QToolButton* remove_;
};

const std::vector<std::pair<QString, int>>& CanSignalTable::columns() {
  // The widths add to 1620; the last column, without a heading, holds the copy and delete buttons.
  static const std::vector<std::pair<QString, int>> cols = {
      // Wide enough for an extended identifier, "Plot 10" and each heading.
      {"Bus", 90},        {"Frame", 100},     {"Offset", 70},       {"Length", 70},          {"Multiplier", 90},
      {"Add", 70},        {"Mode", 170},      {"Show", 56},         {"Plot", 84},            {"Mux offset", 88},
      {"Mux length", 88}, {"Mux value", 88},  {"FrameLength", 100}, {"Comment", 160},       {"Analysis comment", 220},
      {"", 76}};
  return cols;
}

CanSignalTable::CanSignalTable(CanSignalTableParams params, QWidget* parent)
    : QWidget(parent),
      toggle_(new QToolButton),
      title_(new QLabel),
      clear_(new QPushButton(QStringLiteral("Clear"))),
      paste_(new QPushButton(QStringLiteral("Paste"))),
      add_(new QPushButton(QStringLiteral("Add"))),
      grid_(new QScrollArea),
      rowsHost_(new QWidget),
      empty_(new QLabel(QStringLiteral("No signals defined yet."))) {
  setObjectName(QStringLiteral("canSignalTable"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  toggle_->setObjectName(QStringLiteral("toggleCollapsed"));
  toggle_->setAutoRaise(true);
  title_->setObjectName(QStringLiteral("signalsTitle"));
  QFont bold = title_->font();
  bold.setWeight(QFont::DemiBold);
  title_->setFont(bold);
  titleRow->addWidget(toggle_);
  titleRow->addWidget(title_);
  titleRow->addStretch(1);
  titleRow->addWidget(clear_);
  titleRow->addWidget(paste_);
  titleRow->addWidget(add_);
  layout->addLayout(titleRow);
  connect(toggle_, &QToolButton::clicked, this, [this] {
    if (params_.onToggleCollapsed) params_.onToggleCollapsed();
  });
  connect(clear_, &QPushButton::clicked, this, [this] { confirmClear(); });
  connect(paste_, &QPushButton::clicked, this, [this] { pasteRows(); });
  connect(add_, &QPushButton::clicked, this, [this] {
    if (params_.onAdd) params_.onAdd();
  });

  // The grid: a fixed header over rows that scroll vertically, all scrolling sideways together.
  auto* content = new QWidget;
  // Rows get the same fixed width, so header cells and row cells line up.
  content->setFixedWidth(kGridWidth);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QFrame;
  header->setObjectName(QStringLiteral("canSignalHeader"));
  header->setStyleSheet(QStringLiteral("#canSignalHeader { background: #1F6FD1; } #canSignalHeader QLabel { color: white; "
                                       "font-size: 12px; font-weight: 600; }"));
  auto* h = new QHBoxLayout(header);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  for (const auto& [text, width] : columns()) {
    auto* label = new QLabel(header);
    setFittedText(label, text, textRoom(width, 0));
    h->addWidget(cell(label, width));
  }
  column->addWidget(header);
  auto* rowsScroll = new QScrollArea;
  rowsScroll->setObjectName(QStringLiteral("canSignalRows"));
  rowsScroll->setFrameShape(QFrame::NoFrame);
  rowsScroll->setWidgetResizable(true);
  // The inner area scrolls only vertically and the outer area only sideways. The header stays
  // above the rows and moves sideways with them.
  rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsLayout_ = new QVBoxLayout(rowsHost_);
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  empty_->setObjectName(QStringLiteral("noSignals"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setMinimumHeight(48);
  // The note and the stretch stay at the end of the layout; syncRows inserts rows before them, at
  // indexes 0 to n-1.
  rowsLayout_->addWidget(empty_);
  rowsLayout_->addStretch(1);
  rowsScroll->setWidget(rowsHost_);
  column->addWidget(rowsScroll, 1);
  grid_->setObjectName(QStringLiteral("canSignalGrid"));
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->setWidget(content);
  grid_->setWidgetResizable(true);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(grid_, 1);
  can_dump_theme::follow(this, [this] { syncRows(); });
  // Comes last, since syncRows uses every widget made above.
  setParams(std::move(params));
}

CanSignalTable::~CanSignalTable() = default;

void CanSignalTable::setParams(CanSignalTableParams params) {
  params_ = std::move(params);
  syncRows();
}

void CanSignalTable::syncRows() {
  const auto& list = params_.signalList;
  title_->setText(QStringLiteral("Signals (%1)").arg(list.size()));
  clear_->setEnabled(!list.empty());
  // The chevron points right while collapsed and down while open, and the grid hides while
  // collapsed.
  toggle_->setIcon(themedIcon(params_.collapsed ? Icon::chevronRight : Icon::chevronDown, palette().color(QPalette::Text)));
  grid_->setVisible(!params_.collapsed);
  // Rows of signals no longer listed go, with whatever they held; the others stay as typed.
  QSet<QString> ids;
  for (const auto& s : list) ids.insert(s->id);
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (!ids.contains(it->first)) {
      // Later: the row may be the one whose button asked for its removal.
      it->second->hide();
      it->second->deleteLater();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  rowOrder_.clear();
  for (const auto& s : list) {
    auto it = rows_.find(s->id);
    // Same id but another pointer means a new object for that signal, so a fresh row shows its
    // values in the text boxes.
    if (it == rows_.end() || it->second->signal() != s) {
      if (it != rows_.end()) {
        it->second->hide();
        it->second->deleteLater();
      }
      auto* row = new CanSignalRow(*this, s);
      rows_[s->id] = row;
    }
    rowOrder_.push_back(rows_[s->id]);
  }
  for (int i = 0; i < int(rowOrder_.size()); ++i) {
    // Moves only rows out of place. For example, the list [B, A] over the layout [A, B] moves B to
    // 0, after which A already sits at 1.
    if (rowsLayout_->indexOf(rowOrder_[std::size_t(i)]) != i) {
      rowsLayout_->removeWidget(rowOrder_[std::size_t(i)]);
      rowsLayout_->insertWidget(i, rowOrder_[std::size_t(i)]);
    }
    // The position decides the row's stripe, so follow runs for every row, moved or not.
    rowOrder_[std::size_t(i)]->follow(params_, i);
  }
  empty_->setVisible(list.empty());
}

void CanSignalTable::commit(const CanSignalPtr& signal, const std::function<void(CanSignalDefinition&)>& apply) {
  // Changes the row's own signal object, then reports a copy of the current list, which holds the
  // same pointers. If that list comes back through setParams, syncRows keeps the row and what was
  // typed.
  apply(*signal);
  if (params_.onChanged) params_.onChanged(CanSignalList(params_.signalList));
}

void CanSignalTable::replaceAt(int position, const std::function<void(CanSignalDefinition&)>& apply) {
  // A copy of the list; an out-of-range position, such as -1 for an unlisted signal, changes and
  // reports nothing.
  CanSignalList list = params_.signalList;
  if (position < 0 || position >= int(list.size())) return;
  apply(*list[std::size_t(position)]);
  if (params_.onChanged) params_.onChanged(list);
}

void CanSignalTable::removeAt(int position) {
  CanSignalList list = params_.signalList;
  if (position < 0 || position >= int(list.size())) return;
  // Only the report carries the shorter list; params_ stays as it is until setParams.
  list.erase(list.begin() + position);
  if (params_.onChanged) params_.onChanged(list);
}

// Null when no row exists for the id; field also gives null for a key without a text box.
QWidget* CanSignalTable::rowFor(const QString& id) const {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second;
}

QLineEdit* CanSignalTable::field(const QString& id, const QString& key) const {
  auto it = rows_.find(id);
  return it == rows_.end() ? nullptr : it->second->text(key);
}

QString CanSignalTable::titleText() const { return title_->text(); }

QPushButton* CanSignalTable::titleButton(const QString& text) const {
  for (QPushButton* b : {clear_, paste_, add_})
    if (b->text() == text) return b;
  return nullptr;
}

// Empty while the note is hidden, that is, while there are signals.
QString CanSignalTable::emptyText() const { return empty_->isHidden() ? QString() : empty_->text(); }

void CanSignalTable::copyRow(const CanSignalPtr& signal) {
  // Uses the same "no samples" fallback as the row's analysis cell, so the copied row matches what
  // the grid shows.
  const QString analysis = params_.analysis.value(signal->id, QStringLiteral("no samples"));
  QApplication::clipboard()->setText(signalToClipboardRow(*signal, analysis));
}

void CanSignalTable::pasteRows() {
  const QString text = QApplication::clipboard()->text();
  if (text.trimmed().isEmpty()) return;
  // The ids already in use go with the text, and the rows that parse are added after the existing
  // ones. Blank text or nothing parsed reports nothing.
  const CanSignalList pasted = parseClipboardSignalRows(text, pastedSignalIds(params_.signalList));
  if (pasted.empty()) return;
  CanSignalList list = params_.signalList;
  list.insert(list.end(), pasted.begin(), pasted.end());
  if (params_.onChanged) params_.onChanged(list);
}

void CanSignalTable::confirmClear() {
  auto* dialog = new ConfirmationDialog(
      QStringLiteral("Clear all signals?"),
      QStringLiteral("This removes all %1 signal row(s). This cannot be undone.").arg(params_.signalList.size()),
      QStringLiteral("Clear"), QStringLiteral("Cancel"), this);
  // The dialog deletes itself on close. The QPointer is checked before the table is used once the
  // dialog finishes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<CanSignalTable> self(this);
  connect(dialog, &QDialog::finished, this, [self, dialog] {
    // Only a confirmed answer reports an empty list; cancelling changes nothing.
    if (self && dialog->answer() && self->params_.onChanged) self->params_.onChanged({});
  });
  dialog->open();
}

}  // namespace oskro
