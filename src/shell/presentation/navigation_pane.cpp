/*
 * Builds the navigation pane. The entries come from shell rules that take the connection state,
 * configuration readiness, the offline backup flag and the layout mode. rebuild turns them into
 * two trees, or in top mode into a bar of tool buttons. entryOf_ maps tree items to entries inside
 * main_ and footer_, so those pointers last only until the next rebuild, which follows device,
 * status and palette changes and the mode setters. Clicks, buttons and suggestions all go through
 * tap, which navigates, opens settings or runs the entry's action; applyHighlight then marks the
 * entry for the current route.
 */
#include "shell/presentation/navigation_pane.h"

#include "components/dialogs/dialog_end.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include "components/dialogs/content_dialog.h"
#include "components/icons/icons.h"
#include "components/theme/app_style.h"
#include "components/window/app_window.h"
#include "core/routing/app_routes.h"
#include "core/routing/router.h"
#include "link/discovery/serial_device_cubit.h"
#include "shell/domain/app_holders.h"
#include "shell/domain/shell_rules.h"

namespace oskro {

namespace {

constexpr int kExpandedWidth = 280;
constexpr int kCollapsedWidth = 48;
constexpr int kIndentation = 14;
constexpr int kItemHeight = 36;

// The trees' look; %1 is the selected entry's indicator.
QString treeStyle() {
  // Filling %1 with kItemHeight and then %2 with the literal "%1" leaves a fresh %1 for the
  // indicator. For example, the result contains "min-height: 36px", and a later arg(bar) drops bar
  // into the selected-item rule.
  return QStringLiteral(
             "QTreeWidget { background: transparent; border: none; }"
             "QTreeWidget::item { min-height: %1px; border-radius: 4px; padding-left: 2px; }"
             "QTreeWidget::item:hover:enabled { background: rgba(128,128,128,0.15); }"
             "QTreeWidget::item:selected { background: rgba(128,128,128,0.28); color: palette(text); %2 }"
             "QTreeWidget::branch:selected { background: transparent; border: none; }")
      .arg(kItemHeight)
      .arg(QStringLiteral("%1"));
}

// Set to true in addItem on entries whose accentTile flag is on; read by the delegate.
constexpr int kAccentTileRole = Qt::UserRole + 1;

// Paints the red tile behind an entry that asks for one, whatever its state.
class NavItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.data(kAccentTileRole).toBool()) {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(Qt::NoPen);
      painter->setBrush(QColor(0xc4, 0x2b, 0x1c));
      // The tile is inset 2 px at the top and bottom with 4 px corners. It is painted before the
      // default paint, so the icon and text are drawn over it.
      painter->drawRoundedRect(QRectF(option.rect).adjusted(0, 2, 0, -2), 4, 4);
      painter->restore();
    }
    QStyledItemDelegate::paint(painter, option, index);
  }
};

QTreeWidget* makeTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setIndentation(kIndentation);
  tree->setRootIsDecorated(true);
  tree->setFrameShape(QFrame::NoFrame);
  tree->setFocusPolicy(Qt::NoFocus);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setIconSize(QSize(20, 20));
  tree->setAttribute(Qt::WA_TranslucentBackground);
  tree->viewport()->setAutoFillBackground(false);
  tree->setItemDelegate(new NavItemDelegate(tree));
  // The property is read back by setAccentColor to keep the current indicator setting when the
  // colour changes.
  tree->setProperty("stickyIndicator", true);
  tree->setStyleSheet(treeStyle().arg(QStringLiteral("border-left: 3px solid palette(highlight);")));
  return tree;
}

// An entry's icon by the name the entry gives; none for a name the icon set lacks.
QIcon entryIcon(const QString& name, const QColor& color) {
  const std::optional<Icon> icon = iconNamed(name);
  return icon ? themedIcon(*icon, color) : QIcon();
}

// Only item and expandable entries become buttons in the top bar; headers and separators do not.
bool isSelectable(const NavEntry& e) { return e.kind == NavEntry::Kind::item || e.kind == NavEntry::Kind::expandable; }

}  // namespace

NavigationPane::NavigationPane(ShellContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  setObjectName("navigationPane");
  setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 6);
  layout->setSpacing(4);

  auto* headerRow = new QHBoxLayout;
  headerRow->setContentsMargins(0, 0, 0, 0);
  toggle_ = new QToolButton(this);
  toggle_->setObjectName("paneToggle");
  toggle_->setAutoRaise(true);
  toggle_->setFixedSize(40, 40);
  headerRow->addWidget(toggle_);
  header_ = new QLabel(QStringLiteral("Zelvo Oskro"), this);
  header_->setObjectName("paneHeader");
  header_->setFixedHeight(40);
  QFont headerFont = header_->font();
  headerFont.setBold(true);
  headerFont = AppStyle::scaled(headerFont, 1.15);
  header_->setFont(headerFont);
  headerRow->addWidget(header_, 1);
  layout->addLayout(headerRow);

  auto* searchRow = new QHBoxLayout;
  searchButton_ = new QToolButton(this);
  searchButton_->setObjectName("paneSearchButton");
  searchButton_->setAutoRaise(true);
  searchButton_->setFixedSize(40, 36);
  searchRow->addWidget(searchButton_);
  search_ = new QLineEdit(this);
  search_->setObjectName("paneSearch");
  search_->setPlaceholderText(QStringLiteral("Search"));
  search_->setClearButtonEnabled(true);
  searchIcon_ = search_->addAction(themedIcon(Icon::search, palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
  searchIcon_->setEnabled(false);  // decoration: it does not react to clicks
  searchRow->addWidget(search_, 1);
  layout->addLayout(searchRow);

  suggestionModel_ = new QStringListModel(this);
  completer_ = new QCompleter(suggestionModel_, this);
  completer_->setCaseSensitivity(Qt::CaseInsensitive);
  // Matching is case-insensitive and by substring, so "fig" also offers "Configuration".
  completer_->setFilterMode(Qt::MatchContains);
  completer_->setCompletionMode(QCompleter::PopupCompletion);
  completer_->setMaxVisibleItems(10);
  completer_->popup()->setMaximumHeight(380);
  search_->setCompleter(completer_);
  connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model());
    // The popup shows a filtered proxy, so the row is mapped back to suggestionModel_. That row
    // matches suggestions_, because rebuild fills the model in the same order.
    const int row = proxy ? proxy->mapToSource(index).row() : index.row();
    // Deferred until the completer's signal has returned, so clearing the field and any rebuild
    // that tap triggers happen outside its handling.
    QTimer::singleShot(0, this, [this, row] { chooseSuggestion(row); });
  });

  mainTree_ = makeTree(this, "paneMainEntries");
  // The main tree takes the spare height, so the footer tree stays at the bottom.
  layout->addWidget(mainTree_, 1);
  footerTree_ = makeTree(this, "paneFooterEntries");
  // No scroll bar is needed, because rebuild sets the footer tree's height to fit its rows.
  footerTree_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(footerTree_);

  topBar_ = new QWidget(this);
  topBar_->setObjectName("paneTopBar");
  topBarLayout_ = new QHBoxLayout(topBar_);
  topBarLayout_->setContentsMargins(4, 2, 4, 2);
  topBarLayout_->setSpacing(2);
  layout->addWidget(topBar_);

  for (QTreeWidget* tree : {mainTree_, footerTree_}) {
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
      const NavEntry* entry = entryOf_.value(item);
      if (!entry || !entry->enabled) return;
      // An expandable entry with neither a route nor an action only toggles its children.
      if (entry->kind == NavEntry::Kind::expandable && !entry->route && entry->action == NavAction::none) {
        item->setExpanded(!item->isExpanded());
        applyHighlight();
        return;
      }
      // tap can trigger a rebuild (for example, through a connection state change), which replaces
      // main_ and footer_ and would leave the entry pointer dangling, so a copy is passed.
      const NavEntry copy = *entry;
      QPointer<NavigationPane> self(this);
      tap(copy);
      if (!self) return;
      applyHighlight();
      // A pane opened over the page steps aside once an entry has been chosen.
      setOverlayOpen(false);
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      // Expansion is remembered by title, so addItem can restore it after a rebuild recreates the
      // items.
      if (const NavEntry* e = entryOf_.value(item)) expanded_.insert(e->title);
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
      if (const NavEntry* e = entryOf_.value(item)) expanded_.remove(e->title);
    });
  }
  connect(toggle_, &QToolButton::clicked, this, [this] { setOverlayOpen(!overlayOpen_); });
  connect(searchButton_, &QToolButton::clicked, this, &NavigationPane::openSearch);

  if (context_.router) connect(context_.router, &Router::locationChanged, this, &NavigationPane::applyHighlight);
  if (context_.holders)
    connect(&context_.holders->serialDeviceCubit(), &SerialDeviceCubit::stateChanged, this, &NavigationPane::rebuild);
  if (context_.holders)
    if (ConfigurationStatus* status = context_.holders->configurationStatus())
      connect(status, &ConfigurationStatus::changed, this, &NavigationPane::rebuild);
  // The entries are built before applyMode, because applyMode rewrites the texts of the items that
  // rebuild creates.
  rebuild();
  applyMode();
}

void NavigationPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The entry icons are drawn in the text colour of the palette they were made with.
  if (event->type() == QEvent::PaletteChange && !repaintPending_) {
    // The flag merges several palette changes that arrive before the event loop runs into a single
    // rebuild.
    repaintPending_ = true;
    QTimer::singleShot(0, this, [this] {
      repaintPending_ = false;
      rebuild();
      applyMode();
    });
  }
}

void NavigationPane::setLayoutMode(PaneLayout mode) {
  if (mode_ == mode) return;
  mode_ = mode;
  // A mode change always closes the overlay; rebuild follows, because the top flag is an input to
  // the entries and to the top bar.
  overlayOpen_ = false;
  rebuild();
  applyMode();
  emit layoutModeChanged();
}

void NavigationPane::setOfflineBackupLoaded(bool loaded) {
  if (offlineBackupLoaded_ == loaded) return;
  offlineBackupLoaded_ = loaded;
  rebuild();
}

void NavigationPane::setStickyIndicator(bool sticky) {
  for (QTreeWidget* tree : {mainTree_, footerTree_}) tree->setProperty("stickyIndicator", sticky);
  // When the indicator is not sticky, the bar text is empty and the selected rule gets no border.
  const QString bar = sticky ? QStringLiteral("border-left: 3px solid %1;").arg(accent_.name()) : QString();
  for (QTreeWidget* tree : {mainTree_, footerTree_})
    tree->setStyleSheet(treeStyle().arg(bar));
}

void NavigationPane::setAccentColor(const QColor& color) {
  accent_ = color;
  QPalette p = header_->palette();
  p.setColor(QPalette::WindowText, color);
  header_->setPalette(p);
  header_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  // Reapplies the style with the current sticky setting, so the indicator takes the new accent
  // colour.
  setStickyIndicator(mainTree_->property("stickyIndicator").toBool());
}

void NavigationPane::setBackgroundColors(const QColor& docked, const QColor& overlay, const QColor& edge) {
  dockedBackground_ = docked;
  overlayBackground_ = overlay;
  overlayEdge_ = edge;
  applyBackground();
}

// Opened over the page, the pane covers it: without a fill of its own the page would show
// through the entries. Whether the fill is painted at all follows WA_StyledBackground (off
// while a window effect lets the backdrop through).
void NavigationPane::applyBackground() {
  const QString css = overlayOpen_ ? QStringLiteral("#navigationPane { background: %1; border-right: 1px solid %2; }")
                                         .arg(overlayBackground_.name(), overlayEdge_.name())
                                   : QStringLiteral("#navigationPane { background: %1; }").arg(dockedBackground_.name());
  // The style sheet is replaced only when it differs, which avoids a needless restyle.
  if (styleSheet() != css) setStyleSheet(css);
}

void NavigationPane::rebuild() {
  NavInputs in;
  if (context_.holders) {
    in.connection = context_.holders->serialDeviceCubit().state();
    if (ConfigurationStatus* status = context_.holders->configurationStatus()) in.configurationReady = status->isReady();
  }
  in.offlineBackupLoaded = offlineBackupLoaded_;
  in.topMode = mode_ == PaneLayout::top;
  main_ = navigationMainEntries(in);
  footer_ = navigationFooterEntries(in);
  suggestions_ = navigationSuggestions(main_);
  QStringList texts;
  for (const NavEntry* e : suggestions_) texts << e->title;
  suggestionModel_->setStringList(texts);
  // The map is cleared before fillTree, whose clear() deletes the old items the keys point to.
  entryOf_.clear();
  fillTree(mainTree_, main_);
  fillTree(footerTree_, footer_);
  int footerHeight = 0;
  for (int i = 0; i < footerTree_->topLevelItemCount(); ++i)
    footerHeight += footerTree_->visualItemRect(footerTree_->topLevelItem(i)).height();
  // Only top-level rows are summed, plus 4 px. With the size hints set in addItem, two entries of
  // 36 px and one separator of 9 px give 81 + 4 = 85.
  footerTree_->setFixedHeight(qMax(footerHeight, 0) + 4);
  fillTopBar();
  // fillTree sets full titles, so the collapsed state is applied to them afterwards.
  applyItemTexts();
  applyHighlight();
}

// A collapsed pane is only as wide as an icon: its entries show their icon alone (the
// title stays in the tooltip) and the section headers step aside.
bool NavigationPane::isCollapsed() const {
  return (mode_ == PaneLayout::compact || mode_ == PaneLayout::minimal) && !overlayOpen_;
}

void NavigationPane::applyItemTexts() {
  const bool collapsed = isCollapsed();
  for (auto it = entryOf_.begin(); it != entryOf_.end(); ++it) {
    const NavEntry& e = *it.value();
    // Separators have no text, headers are hidden when collapsed, and other items keep their icon
    // and tooltip but lose their visible title.
    if (e.kind == NavEntry::Kind::separator) continue;
    if (e.kind == NavEntry::Kind::header)
      it.key()->setHidden(collapsed);
    else
      it.key()->setText(0, collapsed ? QString() : e.title);
  }
}

void NavigationPane::fillTree(QTreeWidget* tree, const std::vector<NavEntry>& entries) {
  tree->clear();
  for (const NavEntry& e : entries) addItem(tree, nullptr, e);
}

void NavigationPane::addItem(QTreeWidget* tree, QTreeWidgetItem* parent, const NavEntry& e) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  // The stored pointer refers into the vector passed to fillTree, so it is valid only while main_
  // or footer_ stays unchanged.
  entryOf_.insert(item, &e);
  const QColor text = palette().color(QPalette::Text);
  switch (e.kind) {
    case NavEntry::Kind::header: {
      item->setText(0, e.title);
      item->setFlags(Qt::ItemIsEnabled);
      QFont f = item->font(0);
      f.setBold(true);
      f = AppStyle::scaled(f, 0.9);
      item->setFont(0, f);
      item->setForeground(0, palette().color(QPalette::PlaceholderText));
      item->setSizeHint(0, QSize(0, 28));
      return;
    }
    case NavEntry::Kind::separator: {
      // Separators cannot be selected or clicked; a horizontal frame set as the item widget draws
      // the line.
      item->setFlags(Qt::NoItemFlags);
      item->setSizeHint(0, QSize(0, 9));
      auto* line = new QFrame(tree);
      line->setFrameShape(QFrame::HLine);
      line->setObjectName("paneSeparator");
      line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,0.35);"));
      tree->setItemWidget(item, 0, line);
      return;
    }
    default:
      break;
  }
  item->setText(0, e.title);
  // The icon is white on an accent tile and the palette's text colour elsewhere.
  item->setIcon(0, entryIcon(e.icon, e.accentTile ? QColor(Qt::white) : text));
  item->setToolTip(0, e.title);
  item->setSizeHint(0, QSize(0, kItemHeight));
  // Disabled entries get no flags, so they can be neither selected nor activated.
  Qt::ItemFlags flags = e.enabled ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
  item->setFlags(flags);
  if (e.accentTile) {
    item->setData(0, kAccentTileRole, true);
    item->setForeground(0, QColor(Qt::white));
  }
  for (const NavEntry& child : e.children) addItem(tree, item, child);
  // Expansion is set after the children are added, using the titles remembered in expanded_.
  if (e.kind == NavEntry::Kind::expandable) item->setExpanded(expanded_.contains(e.title));
}

void NavigationPane::fillTopBar() {
  while (QLayoutItem* old = topBarLayout_->takeAt(0)) {
    // Old buttons are deleted later, not at once, because this can run from a button's own click
    // through tap and rebuild, while that button is still emitting.
    if (old->widget()) old->widget()->deleteLater();
    delete old;
  }
  if (mode_ != PaneLayout::top) return;
  const QColor text = palette().color(QPalette::Text);
  auto addButton = [&](const NavEntry& e) {
    // Headers are skipped, and separators become vertical lines.
    if (!isSelectable(e)) {
      if (e.kind == NavEntry::Kind::separator) {
        auto* line = new QFrame(topBar_);
        line->setFrameShape(QFrame::VLine);
        topBarLayout_->addWidget(line);
      }
      return;
    }
    auto* button = new QToolButton(topBar_);
    button->setText(e.title);
    button->setIcon(entryIcon(e.icon, text));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    // Buttons are checkable so that applyHighlight can mark the current one, matching on the
    // navTitle property.
    button->setCheckable(true);
    button->setEnabled(e.enabled);
    button->setProperty("navTitle", e.title);
    if (e.accentTile) button->setStyleSheet(QStringLiteral("QToolButton { background: #c42b1c; color: white; }"));
    if (e.kind == NavEntry::Kind::expandable) {
      auto* menu = new QMenu(button);
      for (const NavEntry& child : e.children) {
        QAction* action = menu->addAction(entryIcon(child.icon, text), child.title);
        action->setEnabled(child.enabled);
        // The child is captured by value, because main_ can be rebuilt before the action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, copy = child] { tap(copy); });
      }
      button->setMenu(menu);
      button->setPopupMode(QToolButton::InstantPopup);
    } else {
      connect(button, &QToolButton::clicked, this, [this, copy = e] {
        tap(copy);
        applyHighlight();
      });
    }
    topBarLayout_->addWidget(button);
  };
  for (const NavEntry& e : main_) addButton(e);
  // The stretch pushes the footer entries to the far end of the bar.
  topBarLayout_->addStretch(1);
  for (const NavEntry& e : footer_) addButton(e);
}

QTreeWidgetItem* NavigationPane::itemFor(const QString& title) const {
  // The first non-header item with a matching title is returned. Hash order is unspecified, so
  // with duplicate titles either item may come back.
  for (auto it = entryOf_.begin(); it != entryOf_.end(); ++it)
    if (it.value()->title == title && it.value()->kind != NavEntry::Kind::header) return it.key();
  return nullptr;
}

void NavigationPane::applyHighlight() {
  // Without a router, the home route is highlighted.
  const QString path = context_.router ? context_.router->location().path : routes::home;
  highlighted_ = highlightedNavEntry(main_, footer_, path);
  for (QTreeWidget* tree : {mainTree_, footerTree_}) {
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
  }
  for (auto it = entryOf_.begin(); it != entryOf_.end(); ++it) {
    // Entries are matched by pointer, because highlighted_ points into the same main_ and footer_
    // that entryOf_ refers to.
    if (it.value() != highlighted_) continue;
    QTreeWidgetItem* item = it.key();
    item->setSelected(true);
    // Ancestors are expanded so the selected child is visible; the itemExpanded handler then also
    // records them in expanded_.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  }
  for (QToolButton* button : topBar_->findChildren<QToolButton*>())
    button->setChecked(highlighted_ && button->property("navTitle").toString() == highlighted_->title);
}

void NavigationPane::applyMode() {
  const bool top = mode_ == PaneLayout::top;
  const bool collapsed = isCollapsed();
  mainTree_->setVisible(!top);
  footerTree_->setVisible(!top);
  topBar_->setVisible(top);
  toggle_->setVisible(!top);
  toggle_->setIcon(themedIcon(Icon::menu, palette().color(QPalette::Text)));
  header_->setVisible(!top && !collapsed);
  search_->setVisible(!top && !collapsed);
  searchButton_->setVisible(!top && collapsed);
  searchButton_->setIcon(themedIcon(Icon::search, palette().color(QPalette::Text)));
  searchIcon_->setIcon(themedIcon(Icon::search, palette().color(QPalette::Text)));
  for (QTreeWidget* tree : {mainTree_, footerTree_}) {
    tree->setRootIsDecorated(!collapsed);
    tree->setIndentation(collapsed ? 0 : kIndentation);
  }
  if (top) {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    // Docked, the width is 48 px collapsed and 280 px expanded; top mode lets the layout size the
    // pane freely.
    setFixedWidth(collapsed ? kCollapsedWidth : kExpandedWidth);
  }
  applyItemTexts();
  // The overlay state is also exposed as the dynamic property "overlay".
  setProperty("overlay", overlayOpen_);
  applyBackground();
}

void NavigationPane::setOverlayOpen(bool open) {
  // Only the compact and minimal modes can open over the page; other modes force the overlay
  // closed.
  if (mode_ != PaneLayout::compact && mode_ != PaneLayout::minimal) open = false;
  if (overlayOpen_ == open) return;
  overlayOpen_ = open;
  applyMode();
  // The pane is raised above its sibling widgets so that it covers the page.
  if (open) raise();
  emit overlayChanged(open);
}

void NavigationPane::openSearch() {
  // The search field is hidden while collapsed, so the overlay is opened before it takes focus.
  setOverlayOpen(true);
  search_->setFocus(Qt::OtherFocusReason);
}

QStringList NavigationPane::suggestionTexts() const { return suggestionModel_->stringList(); }

void NavigationPane::chooseSuggestion(int index) {
  // Out-of-range indices, such as a row from a model left over from before a rebuild, are ignored.
  if (index < 0 || index >= static_cast<int>(suggestions_.size())) return;
  // The entry is copied for the same reason as for clicks: tap can rebuild suggestions_.
  const NavEntry entry = *suggestions_[static_cast<std::size_t>(index)];
  QPointer<NavigationPane> self(this);
  tap(entry);
  if (!self) return;
  search_->clear();
  search_->clearFocus();
  setOverlayOpen(false);
}

void NavigationPane::goUnlessThere(const QString& route) {
  // The full location is compared, so choosing the current route does not navigate again.
  if (context_.router && context_.router->location().full() != route) context_.router->go(route);
}

void NavigationPane::tap(const NavEntry& entry) {
  // The settings route opens a dialog instead of navigating, and only when the router exists and
  // is not already at settings.
  if (entry.route == routes::settings) {
    if (context_.router && context_.router->location().full() != routes::settings) openSettingsDialog();
    return;
  }
  // An entry with both a route and an action navigates first and then runs the action.
  if (entry.route) goUnlessThere(*entry.route);
  runOwnAction(entry);
}

void NavigationPane::runOwnAction(const NavEntry& entry) {
  switch (entry.action) {
    case NavAction::none:
      break;
    case NavAction::readConfiguration:
      if (context_.actions.readConfiguration) context_.actions.readConfiguration();
      break;
    case NavAction::connect:
      // Connecting needs the device carried by the entry; without one, nothing happens.
      if (context_.holders && entry.device) context_.holders->serialDeviceCubit().connect(*entry.device);
      break;
    case NavAction::disconnect:
      disconnectUnit();
      break;
  }
}

QCoro::Task<> NavigationPane::disconnectUnit() {
  if (!context_.holders) co_return;
  // The disconnection runs as a coroutine that continues after the user answers the question.
  QCoro::Task<> disconnecting = disconnectAfterQuestion(context_.holders->serialDeviceCubit(), this);
  co_await std::move(disconnecting);
}

namespace {

QCoro::Task<bool> askToDisconnect(QPointer<QWidget> view) {
  if (!view) co_return false;
  // Held by QPointer because the dialog can be destroyed while the coroutine is suspended; the
  // result is read only if it still exists.
  QPointer<ContentDialog> dialog = new ContentDialog(SerialDeviceCubit::disconnectTitle(), view->window());
  auto* question = new QLabel(SerialDeviceCubit::disconnectQuestion(), dialog);
  question->setWordWrap(true);
  dialog->body()->addWidget(question);
  ContentDialog* d = dialog;
  dialog->addButton(QStringLiteral("No"), false, [d] { d->reject(); });
  dialog->addButton(QStringLiteral("Yes"), true, [d] { d->accept(); });
  dialog->open();
  co_await untilDialogEnded(dialog);
  // A dialog that is gone, or closed in any way other than Yes, counts as no.
  const bool yes = dialog && dialog->result() == QDialog::Accepted;
  if (dialog) dialog->deleteLater();
  co_return yes;
}

}  // namespace

QCoro::Task<> disconnectAfterQuestion(SerialDeviceCubit& cubit, QPointer<QWidget> view) {
  // Made before it is awaited: no temporaries live across a suspension.
  QCoro::Task<> disconnecting = cubit.disconnect([view] { return askToDisconnect(view); }, QPointer<QObject>(view.data()));
  co_await std::move(disconnecting);
}

void NavigationPane::openSettingsDialog() {
  // A second request is ignored while settingsDialog_ still refers to an open dialog.
  if (settingsDialog_) return;
  QWidget* host = window();
  auto* dialog = new QDialog(host);
  dialog->setObjectName("settingsDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QStringLiteral("Settings"));
  auto* layout = new QVBoxLayout(dialog);
  const auto factory = context_.screens.find(routes::settings);
  // If no settings screen is registered, an empty widget takes its place.
  QWidget* content = factory != context_.screens.end() ? factory->second(dialog) : new QWidget(dialog);
  layout->addWidget(content, 1);
  auto* footer = new QHBoxLayout;
  footer->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), dialog);
  close->setProperty("accent", true);
  footer->addWidget(close);
  layout->addLayout(footer);
  connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
  // Each side of the dialog is derived from the matching side of the host window by
  // settingsDialogSide.
  dialog->setFixedSize(settingsDialogSide(host->width()), settingsDialogSide(host->height()));
  settingsDialog_ = dialog;
  dialog->open();
}

}  // namespace oskro
