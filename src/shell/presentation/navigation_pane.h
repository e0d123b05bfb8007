#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "shell/domain/navigation_entries.h"
#include "shell/presentation/shell_context.h"

class QAction;
class QCompleter;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStringListModel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace oskro {
class SerialDeviceCubit;

// How the pane is laid out (the theme's pane display mode).
enum class PaneLayout { top, expanded, compact, minimal };

// The main window's menu: the pages, the discovered units with their actions, the expert
// tools, the footer and a search box over the entries. Which entries are enabled follows the
// connection and configuration states; the highlighted entry follows the router's location.
class NavigationPane : public QWidget {
  Q_OBJECT

 public:
  NavigationPane(ShellContext& context, QWidget* parent = nullptr);

  void setLayoutMode(PaneLayout mode);
  PaneLayout layoutMode() const { return mode_; }
  void setOfflineBackupLoaded(bool loaded);
  void setAccentColor(const QColor& color);
  // The pane's own background, and the fill and edge it has while opened over the page.
  void setBackgroundColors(const QColor& docked, const QColor& overlay, const QColor& edge);
  // The sticky indicator marks the highlighted entry with a bar; the end indicator shows none.
  void setStickyIndicator(bool sticky);

  // Builds the entries again from the current states.
  void rebuild();

  const std::vector<NavEntry>& mainEntries() const { return main_; }
  const std::vector<NavEntry>& footerEntries() const { return footer_; }
  // The entry shown highlighted.
  const NavEntry* highlighted() const { return highlighted_; }
  // The shown item of an entry with this title (first match), or nullptr.
  QTreeWidgetItem* itemFor(const QString& title) const;
  QTreeWidget* mainTree() const { return mainTree_; }
  QTreeWidget* footerTree() const { return footerTree_; }
  QLineEdit* searchBox() const { return search_; }
  QCompleter* completer() const { return completer_; }
  QStringList suggestionTexts() const;
  QWidget* topBar() const { return topBar_; }
  QLabel* header() const { return header_; }
  QDialog* settingsDialog() const { return settingsDialog_; }
  // True while a collapsed pane is opened over the page.
  bool isOverlayOpen() const { return overlayOpen_; }

  // Runs an entry's tap as the pane does on a click.
  void tap(const NavEntry& entry);
  // Chooses a search suggestion by its position in the suggestion list.
  void chooseSuggestion(int index);
  // Opens the search of a collapsed pane: the pane opens and the search box takes the focus.
  void openSearch();
  // Closes the pane opened over the page (a press beside it does so).
  void closeOverlay() { setOverlayOpen(false); }

 signals:
  // The collapsed pane opened or closed over the page.
  void overlayChanged(bool open);
  // The pane changed its layout mode.
  void layoutModeChanged();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  bool isCollapsed() const;
  void applyItemTexts();
  void fillTree(QTreeWidget* tree, const std::vector<NavEntry>& entries);
  void addItem(QTreeWidget* tree, QTreeWidgetItem* parent, const NavEntry& entry);
  void fillTopBar();
  void applyHighlight();
  void applyMode();
  void applyBackground();
  void setOverlayOpen(bool open);
  void runOwnAction(const NavEntry& entry);
  void goUnlessThere(const QString& route);
  void openSettingsDialog();
  QCoro::Task<> disconnectUnit();

  ShellContext& context_;
  PaneLayout mode_ = PaneLayout::expanded;
  bool offlineBackupLoaded_ = false;
  bool overlayOpen_ = false;
  bool repaintPending_ = false;
  std::vector<NavEntry> main_;
  std::vector<NavEntry> footer_;
  std::vector<const NavEntry*> suggestions_;
  const NavEntry* highlighted_ = nullptr;
  QHash<QTreeWidgetItem*, const NavEntry*> entryOf_;
  QSet<QString> expanded_;

  QToolButton* toggle_;
  QLabel* header_;
  QToolButton* searchButton_;
  QLineEdit* search_;
  QAction* searchIcon_;
  QCompleter* completer_;
  QStringListModel* suggestionModel_;
  QTreeWidget* mainTree_;
  QTreeWidget* footerTree_;
  QWidget* topBar_;
  QHBoxLayout* topBarLayout_;
  QColor accent_{0x60, 0xcd, 0xff};
  QColor dockedBackground_{0x20, 0x20, 0x20};
  QColor overlayBackground_{0x27, 0x27, 0x27};
  QColor overlayEdge_{0x3a, 0x3a, 0x3a};
  QPointer<QDialog> settingsDialog_;
};

// Asks "Disconnect device" over the window of `view`, then disconnects on "Yes".
QCoro::Task<> disconnectAfterQuestion(SerialDeviceCubit& cubit, QPointer<QWidget> view);

}  // namespace oskro
