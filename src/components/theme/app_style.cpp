/*
 * Turns a ThemeColors set into the application's whole look: a QPalette, one style sheet with its
 * colour placeholders filled in, and a Fusion-based proxy style that draws arrows, check boxes,
 * radio buttons and the focus glow itself. AppStyle::install sets the style and the font once.
 * apply then derives ThemeColors from the AppTheme, records them as the installed set, pushes the
 * palette and then the style sheet to the application, and emits applied. The palette feeds
 * OskroStyle: its Highlight, HighlightedText, Text, Base and Light roles are what check boxes and
 * radio buttons are painted with.
 */
#include "components/theme/app_style.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include "components/icons/icons.h"

namespace oskro {

namespace {

// Opaque colours become #rrggbb. Any other alpha is written as rgba with alpha as a 0–255 integer,
// e.g. QColor(0, 0, 0, 38) gives "rgba(0, 0, 0, 38)".
QString css(const QColor& c) {
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

// Active and Inactive get identical roles, so a window keeps its colours when it loses focus. The
// Disabled group overrides only the roles set below; its other roles keep what the freshly
// constructed QPalette started with.
QPalette themePalette(const ThemeColors& c) {
  QPalette p;
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Window, c.window);
    p.setColor(group, QPalette::WindowText, c.text);
    p.setColor(group, QPalette::Base, c.control);
    p.setColor(group, QPalette::AlternateBase, c.card);
    p.setColor(group, QPalette::Text, c.text);
    p.setColor(group, QPalette::Button, c.control);
    p.setColor(group, QPalette::ButtonText, c.text);
    p.setColor(group, QPalette::BrightText, c.error);
    p.setColor(group, QPalette::Highlight, c.accentBrush);
    p.setColor(group, QPalette::HighlightedText, c.onAccent);
    p.setColor(group, QPalette::ToolTipBase, c.card);
    p.setColor(group, QPalette::ToolTipText, c.text);
    p.setColor(group, QPalette::PlaceholderText, c.secondaryText);
    p.setColor(group, QPalette::Link, c.accentBrush);
    // Light is the hover fill that OskroStyle paints into unchecked check boxes and radio buttons.
    p.setColor(group, QPalette::Light, c.controlHover);
    p.setColor(group, QPalette::Midlight, c.controlBorder);
    p.setColor(group, QPalette::Mid, c.controlBorder);
    p.setColor(group, QPalette::Dark, c.divider);
    // Shadow does not follow the theme: it is a fixed black at alpha 90 in both looks.
    p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
  }
  p.setColor(QPalette::Disabled, QPalette::Window, c.window);
  p.setColor(QPalette::Disabled, QPalette::Base, c.control);
  p.setColor(QPalette::Disabled, QPalette::Button, c.control);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText})
    p.setColor(QPalette::Disabled, role, c.disabledText);
  // Disabled Highlight is what OskroStyle fills a checked, disabled check box or radio button
  // with.
  p.setColor(QPalette::Disabled, QPalette::Highlight, c.disabledBorder);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, c.disabledText);
  p.setColor(QPalette::Disabled, QPalette::Mid, c.disabledBorder);
  return p;
}

namespace {

// The style sheet takes images from files only: the drawn chevrons are written once per
// colour into a folder of this process.
QString chevronFile(const QColor& color) {
  // Computed once per process from the temp directory and the process id, so separately running
  // instances write to separate folders.
  static const QString folder =
      QDir::temp().filePath(QStringLiteral("zelvo-oskro-style-%1").arg(QCoreApplication::applicationPid()));
  // Called on every lookup; mkpath also succeeds when the folder already exists.
  QDir().mkpath(folder);
  // The colour's ARGB value, zero-padded to eight hex digits, names the file, so each distinct
  // colour, alpha included, maps to one file; e.g. opaque 0x5f5f5f gives
  // chevron-down-16-ff5f5f5f.png.
  const QString path = QDir(folder).filePath(QStringLiteral("chevron-down-16-%1.png").arg(color.rgba(), 8, 16, QLatin1Char('0')));
  // Existing files are reused, so switching themes back and forth draws each chevron colour at
  // most once per process.
  if (!QFileInfo::exists(path)) iconPixmap(Icon::chevronDown, color, 16, 2.0).save(path, "PNG");
  return path;
}

}  // namespace

// Builds the sheet from a template whose @name placeholders are replaced by plain text
// substitution. Selectors on the role and accent properties match widgets that set those dynamic
// properties. Colours that ThemeColors lacks (hover and pressed accents, the bottom stroke, focus
// fill, strong selection, scroll handle) are derived here from the brightness.
QString themeStyleSheet(const ThemeColors& c) {
  QString s = QStringLiteral(R"(
QWidget { color: @text; }
QWidget:disabled { color: @disabledText; }
QToolTip { background: @card; color: @text; border: 1px solid @controlBorder; border-radius: 4px; padding: 4px 6px; }

#titleBar { background: @titleBar; }
#titleBar #titleLabel { color: @text; font-size: 12px; }
#titleBar QToolButton { background: transparent; border: none; color: @text; border-radius: 0; }
#titleBar QToolButton:hover { background: @selection; }
#titleBar QToolButton:pressed { background: @controlPressed; }
#titleBar QToolButton#closeButton:hover { background: #c42b1c; color: #ffffff; }
#titleBar QToolButton#closeButton:pressed { background: #b22a1b; color: #ffffff; }
#appWindow, #contentPlaceholder { background: @window; }

QDialog { background: @surface; }
#flyoutPanel { background: @card; border: 1px solid @controlBorder; }
#flyoutPanel QListView { background: transparent; border: none; }
#contentDialogFooter { background: @window; border-top: 1px solid @divider; }
QLabel[role="dialogTitle"] { font-size: 20px; font-weight: 600; }
QLabel[role="pageTitle"] { font-size: 28px; font-weight: 600; }
QLabel[role="sectionTitle"] { font-size: 16px; font-weight: 600; padding: 14px 0px 4px 0px; margin: 0px; }
*[role="secondary"] { color: @secondaryText; }
*[role="secondary"]:disabled { color: @disabledText; }
*[role="caption"] { color: @secondaryText; font-size: 11px; }
QLabel[role="rowTitle"] { font-weight: 600; }
QLabel[role="success"] { color: @success; }
QLabel[role="error"] { color: @error; }

QFrame[role="card"] { background: @card; border: 1px solid @faintStroke; border-radius: 8px; }
QFrame[role="panel"] { background: @surface; border: 1px solid @faintStroke; border-radius: 8px; }
QFrame[role="settingsRow"] { background: @card; border: 1px solid @faintStroke; border-radius: 8px; }
QFrame[role="settingsRow"] QLabel { background: transparent; border: none; }
QFrame[role="divider"] { background: @divider; border: none; max-height: 1px; min-height: 1px; }
QWidget[role="surface"] { background: @surface; }

QPushButton, QToolButton[role="button"] {
  background: @control; color: @text; border: 1px solid @controlBorder; border-radius: 4px;
  padding: 5px 12px; min-height: 20px;
}
QPushButton:hover, QToolButton[role="button"]:hover { background: @controlHover; }
QPushButton:pressed, QToolButton[role="button"]:pressed { background: @controlPressed; color: @secondaryText; }
QPushButton:disabled, QToolButton[role="button"]:disabled { background: @control; color: @disabledText; border-color: @disabledBorder; }
QPushButton[accent="true"] { background: @accentBrush; color: @onAccent; border: 1px solid @accentBrush; }
QPushButton[accent="true"]:hover { background: @accentHover; border-color: @accentHover; }
QPushButton[accent="true"]:pressed { background: @accentPressed; border-color: @accentPressed; color: @onAccent; }
QPushButton[accent="true"]:disabled { background: @disabledBorder; border-color: @disabledBorder; color: @disabledText; }
QPushButton:focus { outline: none; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox {
  background: @control; color: @text; border: 1px solid @controlBorder; border-bottom: 1px solid @bottomStroke;
  border-radius: 4px; padding: 4px 8px; selection-background-color: @accentBrush; selection-color: @onAccent;
}
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover { background: @controlHover; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus { background: @focusFill; border-bottom: 2px solid @accentBrush; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: @disabledText; border-color: @disabledBorder; }
QPlainTextEdit[readOnly="true"], QTextEdit[readOnly="true"] { background: @card; border-bottom: 1px solid @controlBorder; }

QComboBox {
  background: @control; color: @text; border: 1px solid @controlBorder; border-radius: 4px;
  padding: 4px 30px 4px 10px; min-height: 20px;
}
QComboBox:hover { background: @controlHover; }
QComboBox:on { background: @controlPressed; }
QComboBox::drop-down { border: none; width: 28px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(@chevronDown); width: 16px; height: 16px; }
QComboBox::down-arrow:disabled { image: url(@chevronDownDisabled); }
QComboBox QAbstractItemView {
  background: @card; color: @text; border: 1px solid @controlBorder; padding: 4px; outline: none;
  selection-background-color: @selection; selection-color: @text;
}

QTabBar { qproperty-drawBase: 0; }
QTabBar::tab {
  background: transparent; color: @secondaryText; border: none; border-bottom: 2px solid transparent;
  padding: 10px 16px; margin: 0px; font-weight: 600;
}
QTabBar::tab:hover { color: @text; background: @selection; }
QTabBar::tab:selected { color: @text; border-bottom: 3px solid @accentBrush; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 3px; min-height: 28px; margin: 0 2px; }
QScrollBar::handle:vertical:hover { background: @secondaryText; margin: 0; border-radius: 3px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 3px; min-width: 28px; margin: 2px 0; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

QListView, QTreeView, QTableView {
  background: @card; color: @text; border: 1px solid @faintStroke; border-radius: 6px; outline: none;
  selection-background-color: @selection; selection-color: @text;
}
QListView::item, QTreeView::item { padding: 4px 6px; border-radius: 4px; }
QListView::item:hover, QTreeView::item:hover { background: @selection; }
QListView::item:selected, QTreeView::item:selected { background: @selectionStrong; color: @text; }
QHeaderView::section { background: @card; color: @secondaryText; border: none; border-bottom: 1px solid @divider; padding: 4px 8px; }

QMenu { background: @card; color: @text; border: 1px solid @controlBorder; border-radius: 8px; padding: 4px; }
QMenu::item { padding: 6px 24px 6px 12px; border-radius: 4px; }
QMenu::item:selected { background: @selection; }
QMenu::separator { height: 1px; background: @divider; margin: 4px 8px; }

QCheckBox, QRadioButton { spacing: 8px; background: transparent; }
QProgressBar { background: @control; border: none; border-radius: 2px; height: 4px; text-align: center; }
QProgressBar::chunk { background: @accentBrush; border-radius: 2px; }
)");
  // Hover and pressed accents move the accent 10 % and 20 % of the way toward black in a dark look
  // and toward white in a light one; toward black, a channel of 200 becomes 180 and 160.
  const QColor accentHover = blend(c.accentBrush, c.isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), 0.10);
  const QColor accentPressed = blend(c.accentBrush, c.isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255), 0.20);
  const QColor bottomStroke = c.isDark() ? QColor(0x8a, 0x8a, 0x8a) : QColor(0x86, 0x86, 0x86);
  const QColor focusFill = c.isDark() ? QColor(0x1f, 0x1f, 0x1f) : QColor(0xff, 0xff, 0xff);
  // Strong selection and the scroll handle are translucent white in dark looks and translucent
  // black in light ones, tinting whatever lies beneath them.
  const QColor selectionStrong = c.isDark() ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22);
  const QColor scrollHandle = c.isDark() ? QColor(255, 255, 255, 90) : QColor(0, 0, 0, 90);
  // Every placeholder the template uses needs an entry here or in the chevron replacements; an
  // unmatched @name stays in the sheet as literal text. Names that begin another name come after
  // it: @cardHover before @card, @controlHover, @controlPressed and @controlBorder before
  // @control, and @selectionStrong before @selection. Replacing @card first would turn @cardHover
  // into something like #ffffffHover.
  const std::pair<const char*, QColor> vars[] = {
      {"@accentHover", accentHover},       {"@accentPressed", accentPressed},
      {"@accentBrush", c.accentBrush},     {"@onAccent", c.onAccent},
      {"@titleBar", c.titleBar},           {"@window", c.window},
      {"@surface", c.surface},             {"@cardHover", c.cardHover},
      {"@card", c.card},                   {"@controlHover", c.controlHover},
      {"@controlPressed", c.controlPressed}, {"@controlBorder", c.controlBorder},
      {"@control", c.control},             {"@disabledBorder", c.disabledBorder},
      {"@divider", c.divider},             {"@faintStroke", c.faintStroke},
      {"@secondaryText", c.secondaryText}, {"@disabledText", c.disabledText},
      {"@text", c.text},                   {"@selectionStrong", selectionStrong},
      {"@selection", c.selection},         {"@success", c.success},
      {"@error", c.error},                 {"@bottomStroke", bottomStroke},
      {"@focusFill", focusFill},           {"@scrollHandle", scrollHandle},
  };
  // The disabled chevron is replaced first because @chevronDown is a prefix of
  // @chevronDownDisabled. The other order would leave "Disabled" glued to the enabled file's path.
  s.replace(QLatin1String("@chevronDownDisabled"), chevronFile(c.disabledText));
  s.replace(QLatin1String("@chevronDown"), chevronFile(c.secondaryText));
  // Longer names first where one name begins another (accentBrush before accent..., etc.).
  for (const auto& [name, color] : vars) s.replace(QLatin1String(name), css(color));
  return s;
}

// Example: a window 3840 logical pixels wide at a device pixel ratio of 3 measures 11520 physical
// pixels and gets a 2.0 glow; at ratio 2 it gets none.
qreal focusGlowFor(qreal physicalWindowWidth) { return physicalWindowWidth >= 11520 ? 2.0 : 0.0; }

// Fusion is the base, and anything not overridden below falls through to it.
OskroStyle::OskroStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Check and radio indicators get an 18 px square. drawPrimitive insets it by 1 px on each side, so
// the drawn box is 16 px.
int OskroStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
  switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
      return 18;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int OskroStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const {
  if (hint == SH_ComboBox_Popup) return 0;  // a list below the box, not a menu over it
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

// Colours come from the option's palette, with the Active or Disabled group chosen by
// State_Enabled, so the palette from themePalette decides how these primitives look. Elements not
// listed fall back to Fusion.
void OskroStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const {
  const QPalette& pal = option->palette;
  const bool enabled = option->state & State_Enabled;
  const bool hovered = option->state & State_MouseOver;
  switch (element) {
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight: {
      const Icon kind = element == PE_IndicatorArrowDown ? Icon::chevronDown
                            : element == PE_IndicatorArrowUp ? Icon::chevronUp
                            : element == PE_IndicatorArrowLeft ? Icon::chevronLeft
                                                               : Icon::chevronRight;
      const QRectF r = option->rect;
      // The chevron is at most 12 px and never larger than the shorter side. For example, a 20×16
      // rect gets a 12 px box centred in it, and a 10×16 rect gets a 10 px box.
      const qreal side = std::min<qreal>(12, std::min(r.width(), r.height()));
      const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
      paintIcon(*painter, kind, box, pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text));
      return;
    }
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, true);
      const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
      const bool on = option->state & State_On;
      // State_NoChange is the partially checked state. It is filled like a checked box but marked
      // with Icon::remove instead of Icon::check.
      const bool partial = option->state & State_NoChange;
      if (on || partial) {
        QColor fill = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
        // Hover brightens the accent fill by 8 %; disabled boxes do not react to hover.
        if (hovered && enabled) fill = fill.lighter(108);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(r, 4, 4);
        const QColor mark = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::HighlightedText);
        if (on)
          paintIcon(*painter, Icon::check, r.adjusted(2.5, 2.5, -2.5, -2.5), mark);
        else
          paintIcon(*painter, Icon::remove, r.adjusted(3, 3, -3, -3), mark);
      } else {
        // The pen set here only fixes the 1.0 width. Its colour is replaced below by the text
        // colour at 60 % alpha, or 30 % when disabled.
        painter->setPen(QPen(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text), 1.0));
        // Base and Light are read from the palette's current colour group, not from the
        // Active/Disabled choice used for the border.
        QColor fill = pal.color(QPalette::Base);
        if (hovered && enabled) fill = pal.color(QPalette::Light);
        painter->setBrush(fill);
        QPen pen = painter->pen();
        QColor border = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        border.setAlphaF(enabled ? 0.6f : 0.3f);
        pen.setColor(border);
        painter->setPen(pen);
        // Shrinking by half a pixel puts the 1 px antialiased stroke on pixel centres, so it
        // covers one pixel row instead of smearing over two.
        painter->drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
      }
      painter->restore();
      return;
    }
    case PE_IndicatorRadioButton: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, true);
      const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
      const bool on = option->state & State_On;
      if (on) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
        painter->drawEllipse(r);
        painter->setBrush(pal.color(QPalette::HighlightedText));
        // The inner dot's radius is 26 % of the indicator width, or 32 % under the mouse; for a 16
        // px indicator that is about 4.2 px or 5.1 px.
        const qreal inner = r.width() * (hovered ? 0.32 : 0.26);
        painter->drawEllipse(r.center(), inner, inner);
      } else {
        QColor border = pal.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        border.setAlphaF(enabled ? 0.6f : 0.3f);
        painter->setPen(QPen(border, 1.0));
        painter->setBrush(hovered && enabled ? pal.color(QPalette::Light) : pal.color(QPalette::Base));
        painter->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
      }
      painter->restore();
      return;
    }
    case PE_FrameFocusRect: {
      // Focus is shown by the controls' own borders; only very wide windows add a glow.
      const QWidget* window = widget ? widget->window() : nullptr;
      // Width is measured in physical pixels, as logical width times device pixel ratio. A widget
      // without a window, or a window below the threshold, gets no glow, and nothing is drawn.
      const qreal glow = window ? focusGlowFor(window->width() * window->devicePixelRatioF()) : 0.0;
      if (glow <= 0.0) return;
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, true);
      QColor color = pal.color(QPalette::Highlight);
      color.setAlphaF(0.6f);
      painter->setPen(QPen(color, glow));
      painter->setBrush(Qt::NoBrush);
      // Insetting by half the pen width keeps the whole stroke inside the option rect.
      painter->drawRoundedRect(QRectF(option->rect).adjusted(glow / 2, glow / 2, -glow / 2, -glow / 2), 4, 4);
      painter->restore();
      return;
    }
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

// apply runs on every AppTheme::changed but not at construction; install performs the first apply.
AppStyle::AppStyle(AppTheme& theme, QObject* parent) : QObject(parent), theme_(theme) {
  connect(&theme_, &AppTheme::changed, this, &AppStyle::apply);
}

void AppStyle::install() {
  // QApplication takes ownership of the style object.
  QApplication::setStyle(new OskroStyle());
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(13);
  font.setHintingPreference(QFont::PreferNoHinting);
  QApplication::setFont(font);
  apply();
}

// Example: a 13 px font scaled by 1.5 becomes lround(19.5) = 20 px, and scaled by 0.05 becomes 1
// px rather than 0. A font with neither a positive pixel size nor a positive point size is
// returned unchanged.
QFont AppStyle::scaled(QFont font, double factor) {
  if (font.pixelSize() > 0)
    font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
  else if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * factor);
  return font;
}

void AppStyle::apply() {
  // ThemeColors::install runs before the palette and style sheet change. As a result, code reached
  // from those changes, and listeners of applied (emitted last), read the new colours through
  // ThemeColors::current() and colors().
  colors_ = ThemeColors::of(theme_);
  ThemeColors::install(colors_);
  QApplication::setPalette(themePalette(colors_));
  qApp->setStyleSheet(themeStyleSheet(colors_));
  emit applied();
}

}  // namespace oskro
