#pragma once

#include <QAbstractButton>
#include <QAbstractListModel>
#include <QFrame>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QListView;
class QVariantAnimation;

namespace oskro {

// The entries of a flyout list: "Not selected", a separator, the items that pass the
// filter, or "No matches" when none does.
class FlyoutListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum class Kind { clear, separator, item, noMatches };
  enum Roles { KindRole = Qt::UserRole + 1, ItemIndexRole, SelectedRole };

  FlyoutListModel(QString placeholder, bool multiple, QObject* parent = nullptr);

  // The labels of all items, in order; filtering works on their lower-case form.
  void setLabels(QStringList labels);
  // Keeps the items whose lower-case label contains the trimmed lower-case filter.
  void setFilter(const QString& filter);
  // The items selected, and whether the selection is empty (it may hold members that
  // are not items, such as a caller's stand-in for no choice).
  void setSelection(const std::vector<int>& selectedIndices, bool nothingSelected);

  // Item indices that passed the filter, in item order.
  const std::vector<int>& filtered() const { return filtered_; }
  Kind kindAt(int row) const;
  int itemIndexAt(int row) const;  // -1 for entries that are not items
  int rowOfItem(int itemIndex) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QString placeholder_;
  bool multiple_;
  QStringList labels_;
  QStringList lowered_;
  std::vector<int> filtered_;
  std::vector<char> selected_;
  bool nothingSelected_ = true;
};

// The drop-down for choosing one or several items of a possibly long list: a button that
// shows the current choice and opens a flyout with a filter box and the list.
class MultiSelectFlyout : public QWidget {
  Q_OBJECT
 public:
  // The button's pointer states, as handed to the button colour function.
  struct PointerStates {
    bool hovered = false;
    bool pressed = false;
  };
  using ItemLabel = std::function<QString(const QVariant&)>;
  using Changed = std::function<void(const QVariantList&)>;
  using ButtonColor = std::function<std::optional<QColor>(QWidget*, const QVariantList&, PointerStates)>;

  MultiSelectFlyout(QVariantList items, QVariantList selected, ItemLabel itemLabel, Changed onChanged,
                    QString placeholder, QString filterHint, ButtonColor buttonColor, bool multiple,
                    QWidget* parent = nullptr);
  ~MultiSelectFlyout() override;

  // The caller's rebuild with a selection: taken over only when its contents differ from
  // the previous one given.
  void setSelected(const QVariantList& selected);
  const QVariantList& selected() const { return selected_; }

  QString buttonText() const;
  QAbstractButton* button() const { return button_; }
  void open();
  void close();
  bool isOpen() const;
  QFrame* flyout() const { return flyout_; }
  QLineEdit* filterEdit() const { return filter_; }
  QListView* listView() const { return list_; }
  FlyoutListModel* model() const { return model_; }
  QVariantAnimation* scrollAnimation() const { return scroll_; }
  // The scroll offset the list last moved to bring the choice into view.
  std::optional<int> lastScrollTarget() const { return lastScrollTarget_; }

  // Greatest height of the flyout: 60 % of the screen unless set.
  int maximumFlyoutHeight() const;
  void setMaximumFlyoutHeight(int height) { maxHeight_ = height; }

  // The scroll offset that puts the item at `position` of the filtered list near the
  // middle of a flyout of greatest height `flyoutHeight` (before clamping).
  static int scrollOffsetFor(int position, int flyoutHeight);

 signals:
  void flyoutOpened();
  void flyoutClosed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void toggle(const QVariant& item);
  void clearSelection();
  void rebuild();
  void bringChoiceIntoView();
  void activateRow(int row);
  std::vector<int> selectedIndices() const;

  QVariantList items_;
  QVariantList given_;
  QVariantList selected_;
  ItemLabel itemLabel_;
  Changed onChanged_;
  QString placeholder_;
  ButtonColor buttonColor_;
  bool multiple_;
  std::optional<int> maxHeight_;
  std::optional<int> lastScrollTarget_;

  QAbstractButton* button_;
  QFrame* flyout_;
  QLineEdit* filter_;
  QListView* list_;
  FlyoutListModel* model_;
  QVariantAnimation* scroll_;
};

}  // namespace oskro
