/*
 * Turns per-clutch coefficients and a torque range into pressure curves, a chart and a converted
 * table, and can write the result into a loaded map. PressureCalculatorCubit loads fill the
 * coefficient fields and torque texts through onState, then calculate runs. calculate reads the
 * field texts and the stored minText_, maxText_ and stepText_, and keeps results_. rebuildResults
 * turns results_ into chart and table cards, which layoutResults places side by side or stacked.
 * applyPressuresToMapTuning confirms, then writes results_ into the map tagged 239.
 */
#include "features/expert_mode/presentation/pressure_calculator_screen.h"

#include <QAreaSeries>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QValueAxis>
#include <cmath>

#include "components/controls/info_bar.h"
#include "components/icons/icons.h"
#include <QEasingCurve>
#include "components/theme/theme_colors.h"
#include "features/configuration/domain/configuration_cubit.h"
#include "features/expert_mode/domain/offline_segment_cache.h"
#include "features/expert_mode/presentation/expert_dialogs.h"
#include "features/expert_mode/presentation/expert_widgets.h"
#include "link/discovery/serial_device_cubit.h"
#include "model/config/config_deserialize.h"
#include "model/controllers/map_data_table_model.h"
#include "model/controllers/map_list_model.h"

namespace oskro {

namespace {

// Clutch A is drawn in amber and clutch B in blue; cyan is used only for axis lines and grid
// lines.
const QColor kAmber(0xFF, 0xB3, 0x00);
const QColor kBlue(0x1E, 0x88, 0xE5);
const QColor kCyan(0x00, 0xBC, 0xD4);

// Takes the colour by value, so the shared constants keep their own opacity.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// A number box whose text is the torque text of its value.
class TorqueBox : public QDoubleSpinBox {
 public:
  using QDoubleSpinBox::QDoubleSpinBox;
  QString textFromValue(double value) const override { return formatTorque(value); }
  // Reading takes the trimmed text as a plain double, so a text that does not parse reads as 0.
  double valueFromText(const QString& text) const override { return text.trimmed().toDouble(); }
  QValidator::State validate(QString& text, int&) const override {
    bool ok = false;
    const QString t = text.trimmed();
    // Empty text and a lone minus are Intermediate so that typing can start; any other text must
    // parse as a double, or the keystroke is rejected.
    if (t.isEmpty() || t == QStringLiteral("-")) return QValidator::Intermediate;
    t.toDouble(&ok);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
  }
};

QDoubleSpinBox* torqueBox(const char* name, double step, double minimum) {
  auto* box = new TorqueBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setDecimals(6);
  box->setRange(minimum, 1e12);
  box->setSingleStep(step);
  // With keyboard tracking off, the value settles only when editing finishes, which is the signal
  // the screen listens to.
  box->setKeyboardTracking(false);
  box->setMinimumWidth(140);
  return box;
}

QString tooltipText(bool clutchA, const QPointF& p) {
  // Torque is truncated to whole Nm, pressure shown with one decimal, and the converted value is
  // pressure × 100 / 1024; e.g. pressure 512.0 converts to 50.00.
  return (clutchA ? QStringLiteral("🟡 Clutch A") : QStringLiteral("🔵 Clutch B")) + QStringLiteral("\nTorque: ") +
         QString::number(static_cast<qint64>(std::trunc(p.x()))) + QStringLiteral(" Nm\nPressure: ") +
         QString::number(p.y(), 'f', 1) + QStringLiteral(" bar\nConverted: ") + QString::number(100 * p.y() / 1024, 'f', 2);
}

}  // namespace

PressureCalculatorScreen::PressureCalculatorScreen(SerialDeviceCubit& serialDevice, ConfigurationCubit* configuration,
                                                   QWidget* parent)
    : QWidget(parent), serial_(serialDevice), configuration_(configuration) {
  setObjectName(QStringLiteral("pressureCalculatorScreen"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("pressureScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  // The viewport is kept because layoutResults takes the card width and height from it.
  scrollViewport_ = scroll->viewport();
  auto* page = new QWidget;
  scroll->setWidget(page);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Clutch Pressure Calculator"));
  title->setObjectName(QStringLiteral("pageTitle"));
  title->setProperty("role", "pageTitle");
  header->addWidget(title, 1);
  refresh_ = new QToolButton;
  refresh_->setObjectName(QStringLiteral("refreshEstimations"));
  refresh_->setIconSize(QSize(22, 22));
  refresh_->setAutoRaise(true);
  refresh_->setToolTip(QStringLiteral("Refresh"));
  header->addWidget(refresh_);
  column->addLayout(header);

  auto* torques = new QHBoxLayout;
  torques->setSpacing(16);
  minBox_ = torqueBox("minTorque", 100, 0);
  maxBox_ = torqueBox("maxTorque", 100, 0);
  stepBox_ = torqueBox("torqueStep", 50, 1);
  const std::pair<const char*, QDoubleSpinBox*> boxes[] = {
      {"Min torque (Nm)", minBox_}, {"Max torque (Nm)", maxBox_}, {"Step (Nm)", stepBox_}};
  for (const auto& [label, box] : boxes) {
    auto* w = new QVBoxLayout;
    w->setSpacing(4);
    auto* l = new QLabel(QString::fromUtf8(label));
    l->setProperty("role", "secondary");
    w->addWidget(l);
    w->addWidget(box);
    torques->addLayout(w);
  }
  torques->addStretch(1);
  column->addLayout(torques);
  // Each box writes back into its own stored text; calculate reads those texts, not the box
  // values.
  connect(minBox_, &QDoubleSpinBox::editingFinished, this, [this] { commitTorque(minBox_, minText_); });
  connect(maxBox_, &QDoubleSpinBox::editingFinished, this, [this] { commitTorque(maxBox_, maxText_); });
  connect(stepBox_, &QDoubleSpinBox::editingFinished, this, [this] { commitTorque(stepBox_, stepText_); });

  auto* cards = new QHBoxLayout;
  cards->setSpacing(16);
  // Builds one clutch card whose three line edits A, B and C are stored into fields[0..2]; the
  // prefix serves as both the object name and the style sheet selector for the coloured border.
  const auto coeffPanel = [](const QString& name, const QString& subtitle, const QColor& colour, QLineEdit** fields,
                             const char* prefix) {
    auto* f = expertCard(prefix);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-left: 4px solid %2; }").arg(QString::fromLatin1(prefix), colour.name()));
    auto* c = new QVBoxLayout(f);
    c->setContentsMargins(16, 12, 16, 14);
    c->setSpacing(8);
    auto* heading = boldLabel(name, 16);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    c->addWidget(heading);
    auto* sub = new QLabel(subtitle);
    sub->setProperty("role", "caption");
    c->addWidget(sub);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    const char* letters[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      auto* v = new QVBoxLayout;
      v->setSpacing(4);
      v->addWidget(new QLabel(QString::fromLatin1(letters[i])));
      fields[i] = new QLineEdit;
      fields[i]->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("_") + QString::fromLatin1(letters[i]));
      fields[i]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
      fields[i]->setMinimumWidth(96);
      v->addWidget(fields[i]);
      row->addLayout(v, 1);
    }
    c->addLayout(row);
    return f;
  };
  cards->addWidget(coeffPanel(QStringLiteral("Clutch A"), QStringLiteral("R - 2 - 4 - 6 gears"), kAmber, coeffA_, "clutchA"), 1);
  cards->addWidget(coeffPanel(QStringLiteral("Clutch B"), QStringLiteral("1 - 3 - 5 - 7 gears"), kBlue, coeffB_, "clutchB"), 1);
  column->addLayout(cards);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  calculate_ = new QPushButton(QStringLiteral("Calculate && Draw"));  // "&&" shows one "&"
  calculate_->setObjectName(QStringLiteral("calculateButton"));
  calculate_->setProperty("accent", true);
  calculate_->setMinimumWidth(170);
  apply_ = new QPushButton(QStringLiteral("Apply Pressures"));
  apply_->setObjectName(QStringLiteral("applyButton"));
  apply_->setMinimumWidth(170);
  actions->addWidget(calculate_);
  actions->addWidget(apply_);
  actions->addStretch(1);
  column->addLayout(actions);
  // A press on Calculate reports input errors, while the calculations after a torque edit stay
  // silent.
  connect(calculate_, &QPushButton::clicked, this, [this] { calculate(true); });
  connect(apply_, &QPushButton::clicked, this, [this] { applyPressuresToMapTuning(); });
  connect(refresh_, &QToolButton::clicked, this, [this] { refreshEstimations(); });

  results_host_ = new QWidget;
  results_host_->setObjectName(QStringLiteral("pressureResults"));
  column->addWidget(results_host_);
  column->addStretch(1);

  // Listening before the first load: a held backup answers within the call.
  connect(&cubit_, &PressureCalculatorCubit::stateChanged, this, [this](const PressureCalculatorState& s) { onState(s); });
  // Only the step to connected loads again, not every later state of a connected unit.
  connect(&serial_, &SerialDeviceCubit::stateChanged, this, [this, wasConnected = isConnected(serial_.state())](const SerialDeviceState& s) mutable {
    updateControls();
    const bool now = isConnected(s);
    // wasConnected starts from the state at construction, so an already connected unit does not
    // load again here; the constructor's own load at its end covers that case.
    if (now && !wasConnected) refreshEstimations();
    wasConnected = now;
  });
  if (configuration_) connect(configuration_, &ConfigurationCubit::stateChanged, this, [this] { updateControls(); });
  // The boxes show the stored texts first, the results area is built (hidden while there are no
  // results), and the buttons are set before any load starts.
  syncTorqueBoxes();
  rebuildResults();
  updateControls();
  if (sourceExists()) refreshEstimations();
}

// A source is either a connected device or any segment held in the offline cache.
bool PressureCalculatorScreen::sourceExists() const { return isConnected(serial_.state()) || OfflineSegmentCache::hasAny(); }

bool PressureCalculatorScreen::loading() const { return std::holds_alternative<PressureCalculatorLoading>(cubit_.state()); }

void PressureCalculatorScreen::showBar(const QString& title, const QString& text, int severity) {
  // A non-empty text goes on a second line under the title; severity travels as int and is cast
  // back to InfoBarSeverity.
  InfoBar::showOn(this, text.isEmpty() ? title : title + QLatin1Char('\n') + text, static_cast<InfoBarSeverity>(severity));
}

void PressureCalculatorScreen::refreshEstimations() {
  // Without a source no load is started, and the user gets a warning instead.
  if (!sourceExists()) {
    showBar(QStringLiteral("No estimation source"), QStringLiteral("Connect to a device or restore a backup with dynamic adaptation."),
            static_cast<int>(InfoBarSeverity::warning));
    return;
  }
  cubit_.load();
}

void PressureCalculatorScreen::updateControls() {
  const ThemeColors colors = ThemeColors::current();
  const bool source = sourceExists();
  // Refresh needs a source and no load in progress, Calculate is blocked only while loading and
  // then reads "Loading...", and Apply needs results.
  refresh_->setEnabled(source && !loading());
  refresh_->setIcon(themedIcon(Icon::refresh, source ? colors.text : colors.disabledText, colors.disabledText));
  calculate_->setEnabled(!loading());
  calculate_->setText(loading() ? QStringLiteral("Loading...") : QStringLiteral("Calculate && Draw"));
  apply_->setEnabled(hasResults());
}

void PressureCalculatorScreen::onState(const PressureCalculatorState& state) {
  updateControls();
  const auto onLoaded = [this](const QList<EstimationsModel>& estimations, std::optional<double> minTorque,
                               std::optional<double> maxTorque) {
    // An empty estimation list leaves the coefficient fields as they were.
    if (!estimations.isEmpty()) {
      // Estimation id 85 fills clutch A and id 84 clutch B; the first estimation with that id
      // decides, and it fills the fields only if it has at least three theta values.
      const auto fill = [this, &estimations](int id, QLineEdit** fields) {
        for (const auto& e : estimations) {
          if (e.id != id) continue;
          if (e.thetaValues.size() >= 3)
            for (int i = 0; i < 3; ++i) {
              fields[i]->setText(formatCoeff(e.thetaValues[i]));
              fields[i]->setCursorPosition(0);  // the start of a long number stays in view
            }
          return;
        }
      };
      fill(85, coeffA_);
      fill(84, coeffB_);
    }
    // The torque range is taken only when both ends are given; the step text stays as it was.
    if (minTorque && maxTorque) {
      minText_ = formatTorque(*minTorque);
      maxText_ = formatTorque(*maxTorque);
      syncTorqueBoxes();
    }
    // Every successful load ends in a calculation that reports errors, so unusable loaded
    // coefficients raise the error bar.
    calculate(true);
  };
  const auto onError = [this](const QString& message) {
    showBar(QStringLiteral("Failed to load estimation data"), message, static_cast<int>(InfoBarSeverity::error));
  };
  // Other states, such as loading, take the empty fallback and change nothing beyond the controls
  // updated above.
  maybeWhen<void>(state, {.loaded = onLoaded, .error = onError}, [] {});
}

void PressureCalculatorScreen::syncTorqueBoxes() {
  const std::pair<QDoubleSpinBox*, const QString*> pairs[] = {{minBox_, &minText_}, {maxBox_, &maxText_}, {stepBox_, &stepText_}};
  for (const auto& [box, text] : pairs) {
    // Signals are blocked so that setting a box emits no change signals; a text that does not
    // parse clears the box instead.
    QSignalBlocker block(box);
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    if (ok) box->setValue(v);
    else box->clear();
  }
}

void PressureCalculatorScreen::commitTorque(QDoubleSpinBox* box, QString& field) {
  // An empty box leaves the stored text unchanged; otherwise the value is rounded to whole Nm,
  // e.g. 1234.6 becomes 1235, then formatted, shown back and used for a silent calculation.
  if (box->cleanText().trimmed().isEmpty()) return;
  field = formatTorque(std::round(box->value()));
  syncTorqueBoxes();
  calculate(false);
}

void PressureCalculatorScreen::calculate(bool showErrors) {
  PressureInputs in;
  for (int i = 0; i < 3; ++i) {
    in.coefficientsA[i] = coeffA_[i]->text();
    in.coefficientsB[i] = coeffB_[i]->text();
  }
  in.minTorque = minText_;
  in.maxTorque = maxText_;
  in.step = stepText_;
  PressureCalculation result = calculatePressures(in);
  // On error results_ keeps the previous calculation and nothing is redrawn.
  if (result.error) {
    if (!showErrors) return;
    // A bad coefficient is an error; any other input error is a warning, with the row limit added
    // for the too-many-rows case.
    if (*result.error == PressureInputError::invalidCoefficient)
      showBar(QStringLiteral("Invalid coefficient input"), {}, static_cast<int>(InfoBarSeverity::error));
    else
      showBar(QStringLiteral("Please enter valid torque range and step"),
              *result.error == PressureInputError::tooManyRows ? QStringLiteral("At most %1 torque rows.").arg(kMaxTorqueRows) : QString(),
              static_cast<int>(InfoBarSeverity::warning));
    return;
  }
  // When the calculation returns an adjusted max text, it replaces maxText_ and shows in the max
  // box.
  if (result.results->adjustedMaxText) {
    maxText_ = *result.results->adjustedMaxText;
    syncTorqueBoxes();
  }
  results_ = std::move(*result.results);
  rebuildResults();
  updateControls();
}

QWidget* PressureCalculatorScreen::buildChart() {
  const ThemeColors colors = ThemeColors::current();
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setMargins(QMargins(4, 4, 4, 4));
  chart->setAnimationOptions(QChart::SeriesAnimations);
  chart->setAnimationDuration(600);
  chart->setAnimationEasingCurve(QEasingCurve::InOutCubic);
  double top = 0;
  for (const auto& p : results_.pointsA) top = std::max(top, p.y());
  for (const auto& p : results_.pointsB) top = std::max(top, p.y());
  // The y range runs to the highest pressure rounded up to whole hundreds, e.g. 437 gives 500, and
  // falls back to 0..100 when no pressure is positive.
  const double yMax = std::ceil(top / 100) * 100;
  // With no torques x spans 0..1, and a single torque t gives t..t+1, so the range never has zero
  // width.
  const double xMin = results_.torques.isEmpty() ? 0 : *std::min_element(results_.torques.begin(), results_.torques.end());
  const double xMax = results_.torques.isEmpty() ? 1 : *std::max_element(results_.torques.begin(), results_.torques.end());
  auto* xAxis = new QValueAxis;
  auto* yAxis = new QValueAxis;
  xAxis->setRange(xMin, xMax > xMin ? xMax : xMin + 1);
  yAxis->setRange(0, yMax > 0 ? yMax : 100);
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);
  // Each clutch gets an area filled down to zero under its points and a 4-pixel round-capped curve
  // on top; unstyled, the curve is drawn at 40% opacity and has no hover tooltip.
  const auto bar = [&](const QList<QPointF>& points, const QColor& colour, bool clutchA) {
    const QColor line = styled_ ? colour : withAlpha(colour, 0.4);
    auto* upper = new QLineSeries;
    upper->append(points);
    auto* lower = new QLineSeries;
    for (const auto& p : points) lower->append(p.x(), 0);
    auto* area = new QAreaSeries(upper, lower);
    area->setName(clutchA ? QStringLiteral("Clutch A") : QStringLiteral("Clutch B"));
    area->setBrush(withAlpha(colour, 0.2));
    area->setPen(Qt::NoPen);
    chart->addSeries(area);
    area->attachAxis(xAxis);
    area->attachAxis(yAxis);
    auto* curve = new QLineSeries;
    curve->setObjectName(clutchA ? QStringLiteral("clutchASeries") : QStringLiteral("clutchBSeries"));
    curve->append(points);
    QPen pen(line, 4);
    pen.setCapStyle(Qt::RoundCap);
    curve->setPen(pen);
    chart->addSeries(curve);
    curve->attachAxis(xAxis);
    curve->attachAxis(yAxis);
    if (styled_)
      connect(curve, &QLineSeries::hovered, this, [this, clutchA](const QPointF& point, bool state) {
        if (state) QToolTip::showText(QCursor::pos(), tooltipText(clutchA, point), this);
        else QToolTip::hideText();
      });
  };
  bar(results_.pointsA, kAmber, true);
  bar(results_.pointsB, kBlue, false);
  // Grid and labels show only in the styled mode, and the ticks are anchored at 0 so they land on
  // whole hundreds.
  for (QValueAxis* axis : {xAxis, yAxis}) {
    axis->setGridLineVisible(styled_);
    axis->setLabelsVisible(styled_);
    axis->setGridLinePen(QPen(withAlpha(kCyan, 0.2), 1));
    axis->setLabelsColor(colors.secondaryText);
    axis->setLinePen(QPen(Qt::transparent));
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setMinorGridLineVisible(false);
    axis->setLabelFormat(QStringLiteral("%.0f"));
  }
  // Labels on whole hundreds; a wide range takes every second, fifth ... hundred so that the
  // labels stay readable.
  const auto hundreds = [](double span, int most) {
    // E.g. an x span of 1500 gives 15 steps; 15/1 is more than 8 but 15/2 = 7.5 is not, so x ticks
    // fall every 200. Past a factor of 100 the interval becomes ceil(steps/most) hundreds.
    const double steps = std::ceil(span / 100.0);
    for (double m : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
      if (steps / m <= most) return 100.0 * m;
    return 100.0 * std::ceil(steps / most);
  };
  xAxis->setTickInterval(hundreds(xAxis->max() - xAxis->min(), 8));
  yAxis->setTickInterval(hundreds(yAxis->max(), 10));
  if (styled_) {
    xAxis->setTitleText(QStringLiteral("Torque (Nm)"));
    xAxis->setTitleBrush(colors.secondaryText);
    xAxis->setLineVisible(true);
    xAxis->setLinePen(QPen(withAlpha(kCyan, 0.3), 3));
  } else {
    xAxis->setLineVisible(false);
    yAxis->setLineVisible(false);
  }
  // The y axis line stays hidden in both modes; only the styled x axis draws a thick cyan line.
  yAxis->setLineVisible(false);
  chartView_ = new QChartView(chart);
  chartView_->setObjectName(QStringLiteral("pressureChart"));
  chartView_->setRenderHint(QPainter::Antialiasing);
  chartView_->setStyleSheet(QStringLiteral("background: transparent;"));
  return chartView_;
}

void PressureCalculatorScreen::rebuildResults() {
  // The old layout and every direct child card are deleted, and the card pointers are reset, so
  // layoutResults and a queued resize never touch deleted widgets.
  delete results_host_->layout();
  for (QWidget* w : results_host_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete w;
  chartCard_ = nullptr;
  tableCard_ = nullptr;
  chartView_ = nullptr;
  results_host_->setVisible(hasResults());
  if (!hasResults()) return;
  chartCard_ = expertCard("chartCard");
  chartCard_->setParent(results_host_);
  auto* cc = new QVBoxLayout(chartCard_);
  cc->setContentsMargins(14, 10, 14, 10);
  auto* chartHeader = new QHBoxLayout;
  chartHeader->addWidget(boldLabel(QStringLiteral("Torque vs Clutch Pressure")), 1);
  auto* style = new QToolButton;
  style->setObjectName(QStringLiteral("chartStyleButton"));
  style->setAutoRaise(true);
  const ThemeColors colors = ThemeColors::current();
  style->setIcon(themedIcon(Icon::refresh, styled_ ? colors.accentBrush : withAlpha(colors.text, 0.4)));
  // The rebuild is queued because it deletes this very button while its clicked signal is still
  // being delivered.
  connect(style, &QToolButton::clicked, this, [this] {
    styled_ = !styled_;
    QMetaObject::invokeMethod(this, [this] { rebuildResults(); }, Qt::QueuedConnection);
  });
  chartHeader->addWidget(style);
  cc->addLayout(chartHeader);
  cc->addWidget(buildChart(), 1);

  tableCard_ = expertCard("tableCard");
  tableCard_->setParent(results_host_);
  auto* tc = new QVBoxLayout(tableCard_);
  tc->setContentsMargins(14, 10, 14, 10);
  tc->addWidget(boldLabel(QStringLiteral("Converted Results (Pressure × 100 / 1024):")));
  // One row per torque; where a converted list is shorter, value() shows 0.00.
  auto* table = new QTableWidget(static_cast<int>(results_.torques.size()), 3);
  table->setObjectName(QStringLiteral("pressureTable"));
  table->setHorizontalHeaderLabels({QStringLiteral("Torque (Nm)"), QStringLiteral("Clutch A"), QStringLiteral("Clutch B")});
  table->verticalHeader()->hide();
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setFixedWidth(360);
  for (int r = 0; r < results_.torques.size(); ++r) {
    const QString cells[] = {QString::number(static_cast<qint64>(std::trunc(results_.torques[r]))),
                             QString::number(results_.convertedA.value(r), 'f', 2), QString::number(results_.convertedB.value(r), 'f', 2)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setTextAlignment(Qt::AlignCenter);
      table->setItem(r, c, item);
    }
  }
  table->setColumnWidth(0, 116);
  table->setColumnWidth(1, 116);
  table->setColumnWidth(2, 116);
  tc->addWidget(table, 1, Qt::AlignHCenter);
  chartCard_->show();
  tableCard_->show();
  // The fresh cards need a layout of their own, so they are placed at once for the current width.
  layoutResults();
}

void PressureCalculatorScreen::layoutResults() {
  if (!chartCard_ || !tableCard_) return;
  // Before the host has a width, the viewport width less the 48 pixels of left and right page
  // margins is used.
  const int width = results_host_->width() > 0 ? results_host_->width() : scrollViewport_->width() - 48;
  // At 820 pixels or more the chart and table sit side by side at 2:1, both 46% of the viewport
  // height held between 320 and 520 (an 800-pixel viewport gives 368); narrower, they stack at 300
  // and 340 pixels.
  wide_ = width >= 820;
  // Deleting the layout leaves the cards alive, since they are children of the host, not of the
  // layout.
  delete results_host_->layout();
  QBoxLayout* layout = wide_ ? static_cast<QBoxLayout*>(new QHBoxLayout(results_host_))
                             : static_cast<QBoxLayout*>(new QVBoxLayout(results_host_));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(16);
  if (wide_) {
    const int height = std::clamp(static_cast<int>(scrollViewport_->height() * 0.46), 320, 520);
    chartCard_->setFixedHeight(height);
    tableCard_->setFixedHeight(height);
    layout->addWidget(chartCard_, 2);
    layout->addWidget(tableCard_, 1);
  } else {
    chartCard_->setFixedHeight(300);
    tableCard_->setFixedHeight(340);
    layout->addWidget(chartCard_);
    layout->addWidget(tableCard_);
  }
}

void PressureCalculatorScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Queued so that the relayout reads the new sizes once the resize has been handled; nothing is
  // queued while there are no result cards.
  if (chartCard_) QMetaObject::invokeMethod(this, [this] { layoutResults(); }, Qt::QueuedConnection);
}

QCoro::Task<> PressureCalculatorScreen::applyPressuresToMapTuning() {
  // self tells whether the screen was destroyed while the confirmation dialog was awaited.
  QPointer<PressureCalculatorScreen> self(this);
  // All three lists must be non-empty; otherwise the user is told to calculate first.
  if (results_.torques.isEmpty() || results_.convertedA.isEmpty() || results_.convertedB.isEmpty()) {
    showBar(QStringLiteral("Calculate pressures first"), {}, static_cast<int>(InfoBarSeverity::warning));
    co_return;
  }
  std::shared_ptr<ConfigDeserialize> loaded = configuration_ ? ConfigurationStateX::config(configuration_->state()) : nullptr;
  MapDataTableModel* target = nullptr;
  // The target is the first map table in the loaded configuration whose protoTag is 239; with no
  // configuration cubit or no loaded config, none is found.
  if (loaded)
    for (IMapDataTableModel* m : loaded->mapListModel().mapList())
      if (auto* table = dynamic_cast<MapDataTableModel*>(m); table && table->meta().protoTag == 239) {
        target = table;
        break;
      }
  if (!target) {
    showBar(QStringLiteral("Torque-Clutch Pressure map not found"), QStringLiteral("Load a configuration that contains this map."),
            static_cast<int>(InfoBarSeverity::warning));
    co_return;
  }
  const QString name = target->meta().name;
  QPointer<MapDataTableModel> guard(target);
  const PressureResults written = results_;  // the last calculation, whatever was typed since
  const bool yes = co_await confirmExpertAction(this, QStringLiteral("Apply pressures?"),
                                                QStringLiteral("This will overwrite ") + name +
                                                    QStringLiteral(" with the calculated pressure table."),
                                                QStringLiteral("Apply"), QStringLiteral("Cancel"));
  // Nothing is written when the answer is no, or when the screen or the map was destroyed during
  // the dialog.
  if (!yes || !self || !guard) co_return;
  // The saved torques and converted values go in with the map's current x values; the returned row
  // count is reported in the success bar.
  const int rows = applyPressureMap(*guard, buildPressureMap(written.torques, written.convertedA, written.convertedB, guard->data().xValues));
  if (configuration_) configuration_->refreshLoadedConfig();
  showBar(QStringLiteral("Pressures applied"),
          QStringLiteral("Updated ") + name + QStringLiteral(" with ") + QString::number(rows) + QStringLiteral(" torque rows."),
          static_cast<int>(InfoBarSeverity::success));
}

}  // namespace oskro
