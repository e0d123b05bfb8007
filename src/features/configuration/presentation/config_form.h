#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "core/storage/database_models.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace oskro {

class CanbusNetwork;
class CanbusPresetJson;
class ConfigDeserialize;
class ConfigurationCubit;
class ContentDialog;
class DeviceParameter;
class IODevice;
class IODeviceModel;

// The building blocks of the device configuration form and its dialogs.

// The tab colours, in order, and the one of an index (modulo 6, never negative).
const QList<QColor>& tabPalette();
QColor tabColor(int index);
// Tab backgrounds while not selected and while selected, by pointer state.
QColor tabBackgroundColor(int index, bool hovered, bool pressed);
QColor tabSelectedBackgroundColor(int index, bool hovered, bool pressed);
// The theme's neutral fill (row labels, tab presses), one per look.
QColor neutralFill();

// The font made smaller, a pixel at a time down to the minimum, until every text fits the width.
QFont fitFont(QFont font, const QStringList& texts, int width, int minimumPixels);
// "Comfort", "Sport", "Sport+".
QStringList comboItems();
// The number rounded half away from zero, with "," between groups of three digits.
QString formatThousands(double value);
// The overall diameter in mm of a tyre: rim × 25.4 + width × height / 100 × 2.
double wheelDiameter(int width, int height, int rim);

// A card with rounded corners and a 12-pixel margin: a header with the title (and, for
// "I/O Configuration", a "Show Pinout" button), 8 pixels, then the content.
QWidget* configSection(QWidget* content, const QString& title, QWidget* parent = nullptr);
// A labelled row: the label in a 140-pixel box, 8 pixels, the control filling the rest.
QWidget* configRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
// A card with a title over a column of rows.
QWidget* inputGroup(const QString& title, const QList<QWidget*>& rows, QWidget* parent = nullptr);
// A drop-down of text values, the current one chosen; a choice calls onChosen with its text.
QComboBox* textCombo(const QStringList& values, const QString& current, std::function<void(const QString&)> onChosen,
                     QWidget* parent = nullptr);
// The body of a tab tinted with the tab colour of its index.
QWidget* coloredTabBody(int index, QWidget* content, QWidget* parent = nullptr);
// The look of the form's cards, label boxes, tinted tabs and narrow drop-downs, as one style
// sheet for the screen or dialog that holds them (one sheet, not one per widget: the form is
// rebuilt on every state). applyFormStyle sets it when the look changed.
QString formStyleSheet();
void applyFormStyle(QWidget* widget);

// The parameter tree of a setup dialog: one item per child of `parent`, with the parameter
// editor's rows (not removable; a rename changes nothing else).
struct ParameterTreeRequest {
  IODeviceModel* model = nullptr;
  DeviceParameter* parent = nullptr;
  QList<ConnectorPin> pins;
};
QWidget* makeParameterTree(const ParameterTreeRequest& request, QWidget* parent);

// The dialogs; each is shown non-modally over the parent's window and deletes itself when
// closed.
ContentDialog* showValidationDialog(QWidget* parent);
ContentDialog* showWheelSizeCalculatorDialog(QWidget* parent, std::function<void(double)> onResult);
ContentDialog* showCanSetupDialog(QWidget* parent, CanbusNetwork* network, const ConfigDeserialize& config,
                                  int initialTab, CanbusPresetJson* preset);
ContentDialog* showIOSettingsDialog(QWidget* parent, const ConfigDeserialize& config, IODevice& device);
// The "Show Pinout" dialog with the pinout of the loaded configuration.
ContentDialog* showPinoutDialog(QWidget* parent, ConfigurationCubit& configuration);

// The wheel size calculator's body, for the dialog and its tests.
class WheelSizeCalculator : public QWidget {
  Q_OBJECT
 public:
  explicit WheelSizeCalculator(QWidget* parent = nullptr);
  int width() const { return width_; }
  int heightPercent() const { return height_; }
  int rim() const { return rim_; }
  double diameter() const { return wheelDiameter(width_, height_, rim_); }
  QLabel* tireLine() const { return tire_; }
  QLabel* diameterLine() const { return diameter_; }
  QComboBox* widthBox() const { return widthBox_; }
  QComboBox* heightBox() const { return heightBox_; }
  QComboBox* rimBox() const { return rimBox_; }

 private:
  QComboBox* suggestionBox(const QList<int>& values, int current, const QString& placeholder, int* target);
  void refresh();
  int width_ = 265;
  int height_ = 35;
  int rim_ = 18;
  QLabel* tire_;
  QLabel* diameter_;
  QComboBox* widthBox_;
  QComboBox* heightBox_;
  QComboBox* rimBox_;
};

}  // namespace oskro
