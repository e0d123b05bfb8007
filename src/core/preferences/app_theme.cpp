/*
 * Holds the application's appearance in one AppTheme object and turns stored settings indexes into
 * typed values. Setters and the two bulk appliers write fields and then emit changed(). The bulk
 * appliers also post a call that sends the current window effect to the process-wide backdrop,
 * tinted from the accent and marked dark or light. Colour and brightness come from the installed
 * system appearance, read anew on every call, when no accent is chosen or the mode is system.
 * Fixed tables supply the accent swatches and the effect lists for each platform.
 */
#include "core/preferences/app_theme.h"

#include <QTimer>
#include <algorithm>

#include "core/base/app_info.h"
#include "core/platform/platform.h"
#include "core/preferences/app_config.h"

namespace oskro {

QString AccentColor::toString() const {
  // Prints each value as eight upper-case hex digits with leading zeros, so 0xFF0078D4 prints
  // FF0078D4.
  auto hex = [](quint32 v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); };
  return QStringLiteral("AccentColor(darkest: %1, darker: %2, dark: %3, normal: %4, light: %5, lighter: %6, "
                        "lightest: %7)")
      .arg(hex(darkest), hex(darker), hex(dark), hex(normal), hex(light), hex(lighter), hex(lightest));
}

QString themeModeName(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::system: return QStringLiteral("system");
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
  }
  // Reached only for a value outside the three members, which gives an empty string.
  return {};
}

QString paneDisplayModeName(PaneDisplayMode mode) {
  switch (mode) {
    case PaneDisplayMode::top: return QStringLiteral("top");
    case PaneDisplayMode::expanded: return QStringLiteral("expanded");
    case PaneDisplayMode::compact: return QStringLiteral("compact");
    case PaneDisplayMode::minimal: return QStringLiteral("minimal");
    // This member is named "auto", not after the member itself.
    case PaneDisplayMode::automatic: return QStringLiteral("auto");
  }
  return {};
}

QString navigationIndicatorName(NavigationIndicators indicator) {
  // Anything but sticky, including values out of range, is named "end".
  return indicator == NavigationIndicators::sticky ? QStringLiteral("sticky") : QStringLiteral("end");
}

QString gridThemeLabel(ZelvoGridTheme theme) {
  // Any value other than zelvoGrid gets the new grid's label.
  return theme == ZelvoGridTheme::zelvoGrid ? QStringLiteral("Zelvo Grid") : QStringLiteral("Zelvo New Grid");
}

const std::array<AccentColor, 8>& accentColors() {
  // The array position is the stored accentColorIndex and matches accentColorNames(); each row
  // lists the seven shades in AccentColor's field order, darkest first.
  static const std::array<AccentColor, 8> colors = {{
      {0xFFF9A825, 0xFFFBC02D, 0xFFFDD835, 0xFFFFEB3B, 0xFFFFEE58, 0xFFFFF176, 0xFFFFF59D},  // Yellow
      {0xFF993D07, 0xFFAC4508, 0xFFD1540A, 0xFFF7630C, 0xFFF87A30, 0xFFF99154, 0xFFFA9E68},  // Orange
      {0xFF8F0A15, 0xFFA20B18, 0xFFB90D1C, 0xFFE81123, 0xFFEC404F, 0xFFEE5865, 0xFFF06B76},  // Red
      {0xFF6F0061, 0xFF7E006E, 0xFF90007E, 0xFFB4009E, 0xFFC333B1, 0xFFCA4CBB, 0xFFD060C2},  // Magenta
      {0xFF472F68, 0xFF513576, 0xFF644293, 0xFF744DA9, 0xFF8664B4, 0xFF9D82C2, 0xFFA890C9},  // Purple
      {0xFF004A83, 0xFF005494, 0xFF0066B4, 0xFF0078D4, 0xFF268CDA, 0xFF4CA0E0, 0xFF60ABE4},  // Blue
      {0xFF006E5B, 0xFF007C67, 0xFF00977D, 0xFF00B294, 0xFF26BDA4, 0xFF4CC9B4, 0xFF60CFBC},  // Teal
      {0xFF094C09, 0xFF0C5D0C, 0xFF0E6F0E, 0xFF107C10, 0xFF278927, 0xFF4B9C4B, 0xFF6AAD6A},  // Green
  }};
  return colors;
}

const QStringList& accentColorNames() {
  static const QStringList names = {"Yellow", "Orange", "Red", "Magenta", "Purple", "Blue", "Teal", "Green"};
  return names;
}

// Density is fixed at construction from the build's platform and has no setter.
AppTheme::AppTheme(QObject* parent) : QObject(parent), visualDensity_(defaultVisualDensity()) {}

// With no chosen accent this asks the installed system appearance on each call, so a replaced
// appearance shows through without any changed() signal.
AccentColor AppTheme::color() const { return accent_ ? *accent_ : systemAccentColor(); }

void AppTheme::setColor(std::optional<AccentColor> accent) {
  // Like every setter, this notifies even when the value is unchanged and does not touch the
  // window.
  accent_ = accent;
  emit changed();
}

void AppTheme::setMode(ThemeMode mode) {
  mode_ = mode;
  emit changed();
}

void AppTheme::setDisplayMode(PaneDisplayMode mode) {
  displayMode_ = mode;
  emit changed();
}

void AppTheme::setIndicator(NavigationIndicators indicator) {
  indicator_ = indicator;
  emit changed();
}

void AppTheme::setWindowEffect(WindowEffect effect) {
  windowEffect_ = effect;
  emit changed();
}

Brightness AppTheme::brightness() const {
  switch (mode_) {
    case ThemeMode::dark: return Brightness::dark;
    case ThemeMode::light: return Brightness::light;
    case ThemeMode::system: break;
  }
  return platform::systemAppearance().brightness();
}

void AppTheme::applyConfig(const AppConfig& config) {
  // Indexes out of range are clamped to the nearest member: theme mode 5 reads dark and pane mode
  // -1 reads top.
  mode_ = static_cast<ThemeMode>(std::clamp(config.themeModeIndex, 0, 2));
  displayMode_ = static_cast<PaneDisplayMode>(std::clamp(config.paneDisplayModeIndex, 0, 4));
  indicator_ = static_cast<NavigationIndicators>(std::clamp(config.navigationIndicatorIndex, 0, 1));
  // Only the seven effects of Windows are applied here: the positions that the settings
  // screen gives to the macOS effects read as the last of them.
  const auto& effects = windowsEffects();
  // Index 12 clamps to 6 and gives tabbed; -1 gives disabled.
  windowEffect_ = effects[std::clamp(config.windowEffectIndex, 0, static_cast<int>(effects.size()) - 1)];
  // Only exactly -1 means the system accent; -2 clamps to 0, Yellow, and 12 clamps to 7, Green.
  if (config.accentColorIndex == -1)
    accent_.reset();
  else
    accent_ = accentColors()[std::clamp(config.accentColorIndex, 0, 7)];
  // Notifies before posting the effect, so listeners rebuild first and the window changes on a
  // later turn of the event loop.
  emit changed();
  setEffectAfterNextFrame();
}

void AppTheme::applyDefaults() {
  // These repeat the member initialisers; textDirection_ is reset too, while visualDensity_ is
  // kept.
  mode_ = ThemeMode::dark;
  displayMode_ = PaneDisplayMode::compact;
  indicator_ = NavigationIndicators::sticky;
  windowEffect_ = WindowEffect::disabled;
  textDirection_ = Qt::LeftToRight;
  accent_.reset();
  emit changed();
  setEffectAfterNextFrame();
}

void AppTheme::setEffectAfterNextFrame() {
  // Posted, so that the window changes after the views have rebuilt with the new values.
  QTimer::singleShot(0, this, [this] { setEffect(windowEffect_); });
}

void AppTheme::setEffect(WindowEffect effect) {
  platform::WindowEffectRequest request;
  request.effect = effect;
  // In system mode this follows the system appearance's brightness at the moment of the call.
  request.dark = brightness() == Brightness::dark;
  if (effect == WindowEffect::solid || effect == WindowEffect::acrylic)
    request.tint = (color().normal & 0x00FFFFFFu) | (12u << 24);
  platform::windowEffects().apply(request);
}

const std::vector<WindowEffect>& AppTheme::windowsEffects() {
  // The order must match the stored windowEffectIndex, since applyConfig indexes this list by it.
  static const std::vector<WindowEffect> effects = {WindowEffect::disabled, WindowEffect::solid,
                                                    WindowEffect::transparent, WindowEffect::aero,
                                                    WindowEffect::acrylic, WindowEffect::mica,
                                                    WindowEffect::tabbed};
  return effects;
}

const std::vector<WindowEffect>& AppTheme::linuxEffects() {
  static const std::vector<WindowEffect> effects = {WindowEffect::disabled, WindowEffect::transparent};
  return effects;
}

const std::vector<WindowEffect>& AppTheme::macosEffects() {
  static const std::vector<WindowEffect> effects = [] {
    std::vector<WindowEffect> list = {WindowEffect::disabled};
    // Adds titlebar through underPageBackground, enum positions 7 to 20, which with disabled gives
    // fifteen entries.
    for (int i = static_cast<int>(WindowEffect::titlebar); i < platform::kWindowEffectCount; ++i)
      list.push_back(static_cast<WindowEffect>(i));
    return list;
  }();
  return effects;
}

AccentColor AppTheme::systemAccentColor() {
  const platform::SystemAccentShades s = platform::systemAppearance().accentColor();
  // The system's accent fills normal, and the six derived shades map across by name.
  return AccentColor{s.darkest, s.darker, s.dark, s.accent, s.light, s.lighter, s.lightest};
}

VisualDensity AppTheme::defaultVisualDensity() {
  return isDesktop() ? VisualDensity::compact : VisualDensity::standard;
}

QString AppTheme::applicationTitle() {
  return AppInfo::title() + QStringLiteral(": ") + AppInfo::version() + QStringLiteral("-") + AppInfo::buildNumber();
}

AppTheme& appTheme() {
  static AppTheme* theme = new AppTheme();  // lives for the whole run
  return *theme;
}

}  // namespace oskro
