#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "features/map_tuning/domain/tuner_page_math.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace oskro {

// The strip above a map's table: the unit's newest live lookup, the "Log" and "3D" switches and,
// opened, the recorded lookups newest first. 30 high closed, 126 open, over 160 ms.
class LiveValueLogPanel : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    std::vector<tuner_page::LiveMapValueLogEntry> entries;
    bool hasLiveValue = false;
    bool expanded = false;
    bool show3D = false;
    bool can3D = false;
    std::function<void()> onToggleLog;
    std::function<void(bool)> on3DChanged;
    std::function<void()> onClear;  // none while there is nothing to clear
  };
  static constexpr int kClosedHeight = 30;
  static constexpr int kOpenHeight = 126;
  static constexpr int kRowHeight = 22;

  explicit LiveValueLogPanel(QWidget* parent = nullptr);
  void setParams(Params params);
  const Params& params() const { return params_; }

  QString headerText() const;
  QToolButton* logSwitch() const { return log_; }
  QToolButton* surfaceSwitch() const { return surface_; }
  QToolButton* clearButton() const { return clear_; }
  // The text the open list shows without entries (empty with entries).
  QString emptyListText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  class EntryList;
  void animateTo(int height);

  Params params_;
  QLabel* statusIcon_ = nullptr;
  QLabel* header_ = nullptr;
  QToolButton* log_ = nullptr;
  QToolButton* surface_ = nullptr;
  QToolButton* clear_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  EntryList* list_ = nullptr;
  QVariantAnimation* heightAnimation_ = nullptr;
  int targetHeight_ = kClosedHeight;
};

}  // namespace oskro
