/*
 * Shows transient message bars as direct children of a window and stacks them from the top. showOn
 * creates a bar and calls arrange, which lays out every live bar in the order findChildren returns
 * them. Each bar runs arrange again when the window resizes, through its event filter, and when it
 * is dismissed. The single-shot timer and the close button both lead to dismiss, which marks the
 * bar, hides it and schedules its deletion. paintEvent draws a rounded card tinted by the severity
 * colour, with a solid strip along its left edge.
 */
#include "components/controls/info_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "components/icons/icons.h"
#include "components/theme/theme_colors.h"
#include "core/base/timing.h"

namespace oskro {

namespace {

constexpr int kTopMargin = 12;
constexpr int kGap = 8;
constexpr int kMaxWidth = 640;
constexpr int kMarkWidth = 4;

// Info, and any value outside the listed cases, falls through to the accent brush; warning uses a
// fixed colour rather than a theme colour.
QColor severityColor(InfoBarSeverity severity, const ThemeColors& colors) {
  switch (severity) {
    case InfoBarSeverity::success: return colors.success;
    case InfoBarSeverity::warning: return QColor(0xfc, 0xe1, 0x00);
    case InfoBarSeverity::error: return colors.error;
    case InfoBarSeverity::info: break;
  }
  return colors.accentBrush;
}

}  // namespace

QString toString(InfoBarSeverity severity) {
  switch (severity) {
    case InfoBarSeverity::info: return QStringLiteral("InfoBarSeverity.info");
    case InfoBarSeverity::success: return QStringLiteral("InfoBarSeverity.success");
    case InfoBarSeverity::warning: return QStringLiteral("InfoBarSeverity.warning");
    case InfoBarSeverity::error: return QStringLiteral("InfoBarSeverity.error");
  }
  // Reached only for a value outside the four enumerators, giving an empty string.
  return {};
}

InfoBar* InfoBar::showOn(QWidget* host, const QString& message, InfoBarSeverity severity) {
  if (!host) return nullptr;
  // Bars are parented to the top-level window, so they float over all of it rather than over one
  // child widget.
  QWidget* window = host->window() ? host->window() : host;
  auto* bar = new InfoBar(window, message, severity);
  bar->show();
  bar->raise();
  // The new bar is not dismissed, so shownOn already includes it and arrange places it below the
  // others.
  arrange(window);
  return bar;
}

std::vector<InfoBar*> InfoBar::shownOn(QWidget* host) {
  std::vector<InfoBar*> bars;
  if (!host) return bars;
  QWidget* window = host->window() ? host->window() : host;
  // A dismissed bar stays a child until deleteLater runs; skipping it lets the remaining bars
  // close the gap at once.
  for (InfoBar* bar : window->findChildren<InfoBar*>(QString(), Qt::FindDirectChildrenOnly))
    if (!bar->dismissed_) bars.push_back(bar);
  return bars;
}

InfoBar::InfoBar(QWidget* host, const QString& message, InfoBarSeverity severity)
    : QWidget(host), message_(message), severity_(severity), timer_(new QTimer(this)) {
  setObjectName("infoBar");
  setAttribute(Qt::WA_TranslucentBackground);
  auto* row = new QHBoxLayout(this);
  // The left margin clears the 4-pixel severity strip plus 14 pixels of padding.
  row->setContentsMargins(kMarkWidth + 14, 10, 8, 10);
  row->setSpacing(10);
  text_ = new QLabel(message, this);
  text_->setObjectName("infoBarText");
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  row->addWidget(text_, 1);
  closeButton_ = new QToolButton(this);
  closeButton_->setObjectName("infoBarClose");
  closeButton_->setAutoRaise(true);
  closeButton_->setToolTip(QStringLiteral("Close"));
  closeButton_->setIcon(themedIcon(Icon::close, ThemeColors::current().text));
  row->addWidget(closeButton_, 0, Qt::AlignTop);
  connect(closeButton_, &QToolButton::clicked, this, &InfoBar::dismiss);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &InfoBar::dismiss);
  timing::start(*timer_, kShownFor);
  // Every bar filters the same host, so one resize runs arrange once per bar.
  host->installEventFilter(this);
}

void InfoBar::dismiss() {
  // The guard lets the timer firing after a close click, or the reverse, do nothing.
  if (dismissed_) return;
  dismissed_ = true;
  timer_->stop();
  hide();
  // The host is read before deleteLater; deletion is deferred, so the bar is still valid while the
  // signal is emitted and arrange runs.
  QWidget* host = parentWidget();
  emit dismissed();
  deleteLater();
  if (host) arrange(host);
}

bool InfoBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) arrange(parentWidget());
  return QWidget::eventFilter(watched, event);
}

void InfoBar::arrange(QWidget* host) {
  int y = kTopMargin;
  // Host width minus 48, kept between 200 and 640: a 1000-pixel host gives 640, a 500-pixel one
  // gives 452, a 150-pixel one gives 200.
  const int width = std::min(kMaxWidth, std::max(200, host->width() - 48));
  for (InfoBar* bar : shownOn(host)) {
    // The label wraps, so the height comes from the layout at the chosen width.
    const int height = bar->layout()->hasHeightForWidth() ? bar->layout()->totalHeightForWidth(width)
                                                          : bar->sizeHint().height();
    // Centred horizontally; the first bar sits at y 12 and each next one 8 pixels below the
    // previous bar's bottom.
    bar->setGeometry((host->width() - width) / 2, y, width, height);
    // Raising keeps every bar above children added to the window after it.
    bar->raise();
    y += height + kGap;
  }
}

void InfoBar::paintEvent(QPaintEvent*) {
  const ThemeColors colors = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1-pixel border on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(box, 6, 6);
  const QColor mark = severityColor(severity_, colors);
  // The tint is stronger on a dark theme, 0.12 against 0.08.
  p.fillPath(path, blend(colors.card, mark, colors.isDark() ? 0.12 : 0.08));
  p.setPen(QPen(blend(colors.faintStroke, mark, 0.35), 1));
  p.drawPath(path);
  p.save();
  // Clipping to the rounded path makes the strip's left corners follow the card's rounding.
  p.setClipPath(path);
  p.fillRect(QRectF(box.left(), box.top(), kMarkWidth, box.height()), mark);
  p.restore();
}

}  // namespace oskro
