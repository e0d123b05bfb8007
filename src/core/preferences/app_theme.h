#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "core/platform/system_appearance.h"
#include "core/platform/window_effects.h"

namespace oskro {

struct AppConfig;
using platform::Brightness;
using platform::WindowEffect;

// One accent colour with its seven named shades (ARGB); "normal" is the colour itself.
struct AccentColor {
  quint32 darkest = 0;
  quint32 darker = 0;
  quint32 dark = 0;
  quint32 normal = 0;
  quint32 light = 0;
  quint32 lighter = 0;
  quint32 lightest = 0;

  // The shade used for fills and borders: "lighter" on a dark theme, "dark" on a light one.
  quint32 defaultBrushFor(Brightness brightness) const {
    return brightness == Brightness::dark ? lighter : dark;
  }
  bool operator==(const AccentColor&) const = default;
  QString toString() const;
};

enum class ThemeMode { system, light, dark };
enum class PaneDisplayMode { top, expanded, compact, minimal, automatic };
enum class NavigationIndicators { sticky, end };
enum class ZelvoGridTheme { zelvoGrid, zelvoNewGrid };
enum class VisualDensity { standard, comfortable, compact };

// Labels as the settings screen shows them before capitalising.
QString themeModeName(ThemeMode mode);                 // "system", "light", "dark"
QString paneDisplayModeName(PaneDisplayMode mode);     // "top", ..., "auto"
QString navigationIndicatorName(NavigationIndicators indicator);  // "sticky", "end"
QString gridThemeLabel(ZelvoGridTheme theme);          // "Zelvo Grid", "Zelvo New Grid"

// The eight accent colours, positions 0 to 7 of the settings record's accentColorIndex.
const std::array<AccentColor, 8>& accentColors();
// "Yellow", "Orange", "Red", "Magenta", "Purple", "Blue", "Teal", "Green".
const QStringList& accentColorNames();

// The one holder of the application's look. Every write notifies the listeners through
// changed(); applyConfig and applyDefaults notify once for all their fields.
class AppTheme : public QObject {
  Q_OBJECT
 public:
  explicit AppTheme(QObject* parent = nullptr);

  // The chosen accent, or the system's accent (read anew) when none is chosen.
  AccentColor color() const;
  std::optional<AccentColor> chosenAccent() const { return accent_; }
  void setColor(std::optional<AccentColor> accent);

  ThemeMode mode() const { return mode_; }
  void setMode(ThemeMode mode);
  PaneDisplayMode displayMode() const { return displayMode_; }
  void setDisplayMode(PaneDisplayMode mode);
  NavigationIndicators indicator() const { return indicator_; }
  void setIndicator(NavigationIndicators indicator);
  // Writing the effect does not touch the window; setEffect does.
  WindowEffect windowEffect() const { return windowEffect_; }
  void setWindowEffect(WindowEffect effect);
  VisualDensity visualDensity() const { return visualDensity_; }
  Qt::LayoutDirection textDirection() const { return textDirection_; }

  // Dark for the dark mode, light for the light mode, the desktop's for the system mode.
  Brightness brightness() const;

  // Applies the appearance positions of a settings record (clamped into their lists;
  // an accent position of exactly -1 is the system's accent), notifies once, and shows
  // the window effect once the event loop has run.
  void applyConfig(const AppConfig& config);
  // Back to the built-in look: dark, compact, sticky, no effect, the system's accent.
  void applyDefaults();
  // Shows the backdrop effect on the window, tinted for solid and acrylic.
  void setEffect(WindowEffect effect);

  // The effects offered and applied on Windows, and the ones held for Linux and macOS.
  static const std::vector<WindowEffect>& windowsEffects();
  static const std::vector<WindowEffect>& linuxEffects();
  static const std::vector<WindowEffect>& macosEffects();

  // The system's accent colour as a swatch, built anew at every call.
  static AccentColor systemAccentColor();
  // The platform's default visual density: compact on desktops.
  static VisualDensity defaultVisualDensity();
  // "Zelvo Oskro: <version>-<build number>".
  static QString applicationTitle();

 signals:
  void changed();

 private:
  void setEffectAfterNextFrame();

  std::optional<AccentColor> accent_;
  ThemeMode mode_ = ThemeMode::dark;
  PaneDisplayMode displayMode_ = PaneDisplayMode::compact;
  NavigationIndicators indicator_ = NavigationIndicators::sticky;
  WindowEffect windowEffect_ = WindowEffect::disabled;
  VisualDensity visualDensity_;
  Qt::LayoutDirection textDirection_ = Qt::LeftToRight;
};

// The application's one theme, created at its first use.
AppTheme& appTheme();

}  // namespace oskro
