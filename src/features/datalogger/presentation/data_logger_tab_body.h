#pragma once

#include <QCoro/QCoroTask>
#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

#include "components/icons/icons.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace oskro {

class DataLoggerCubit;
class DataLoggerScreen;
class LivePlotTabStrip;
class MultiSplitColumn;
class OverflowCommandBar;
class SharedViewportController;
struct PlotSpec;

// The glyph of a toolbar item with the count of time-frame extractions in a badge at its top
// right ("99+" above 99); a count below 1 is the glyph alone.
QIcon toolbarBadgeIcon(Icon icon, const QColor& color, int count);
QString toolbarBadgeText(int count);
// The tooltip of "Original".
QString originalTooltip(int extractDepth);

// One tab of the data logger page: its toolbar, in the "Live" tab the live plot tab strip, and
// the plot column over the tab's holder and window.
class DataLoggerTabBody : public QWidget {
  Q_OBJECT
 public:
  struct Context {
    DataLoggerCubit* holder = nullptr;
    SharedViewportController* viewport = nullptr;
    bool* axisScalingEnabled = nullptr;
    int* resetViewCount = nullptr;
    bool live = false;
  };
  DataLoggerTabBody(DataLoggerScreen& screen, Context context, QWidget* parent = nullptr);

  const Context& context() const { return context_; }
  // Reads the holder, the page record and the flags again.
  void refresh();
  QToolButton* toolbarItem(const QString& objectName) const;
  QComboBox* rateSelector() const { return rate_; }
  MultiSplitColumn* column() const { return column_; }
  LivePlotTabStrip* strip() const { return strip_; }
  QWidget* noPlotsNotice() const { return noPlots_; }
  // The plots the column shows: the active live plot tab's, or all of a file holder's.
  QList<PlotSpec> shownPlots();

  // Commands.
  QCoro::Task<> addPlot();
  QCoro::Task<> editChannels(QString plotId);
  QCoro::Task<> clearLogs();
  QCoro::Task<> exportLogs();
  void resetView();
  void setFollow(bool follow);
  void original();
  void zoomOut();
  void zoomIn();
  void toggleAxisScaling();
  void showPerspectiveMenu();

 private:
  QToolButton* addItem(const QString& name, Icon icon, const QString& text, std::function<void()> action);
  void addSeparator();
  void refreshToolbar();
  void refreshPlots();

  DataLoggerScreen& screen_;
  Context context_;
  OverflowCommandBar* toolbar_;
  std::map<QString, QToolButton*> items_;
  QComboBox* rate_ = nullptr;
  LivePlotTabStrip* strip_ = nullptr;
  QStackedLayout* plotArea_;
  QWidget* noPlots_;
  QLabel* noPlotsText_;
  MultiSplitColumn* column_;
  // Turns the ring that "Opening..." shows in place of its glyph.
  QTimer* openingSpin_;
  int openingAngle_ = 0;
};

}  // namespace oskro
