#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace oskro::platform {

// Window backdrop effects. The first seven are the effects of Windows; the rest are
// the ones macOS knows. The numbers are the positions stored in the settings record.
enum class WindowEffect {
  disabled,
  solid,
  transparent,
  aero,
  acrylic,
  mica,
  tabbed,
  titlebar,
  selection,
  menu,
  popover,
  sidebar,
  headerView,
  sheet,
  windowBackground,
  hudWindow,
  fullScreenUI,
  toolTip,
  contentBackground,
  underWindowBackground,
  underPageBackground,
};

inline constexpr int kWindowEffectCount = 21;

// The effect's name as the user sees it ("disabled", "headerView", ...).
QString windowEffectName(WindowEffect effect);

// One request to the window backdrop.
struct WindowEffectRequest {
  WindowEffect effect = WindowEffect::disabled;
  quint32 tint = 0;  // ARGB
  bool dark = false;
  bool operator==(const WindowEffectRequest&) const = default;
};

// Shows a backdrop effect behind the application's window.
class WindowEffects {
 public:
  virtual ~WindowEffects() = default;
  virtual void apply(const WindowEffectRequest& request) = 0;
};

// Where the windowing system offers no backdrop effects: the window keeps its own
// opaque background. The last request is kept so that the look can be told.
class PlainWindowEffects : public WindowEffects {
 public:
  void apply(const WindowEffectRequest& request) override { last_ = request; }
  std::optional<WindowEffectRequest> last() const { return last_; }

 private:
  std::optional<WindowEffectRequest> last_;
};

// The backdrop in use: the plain one unless replaced.
WindowEffects& windowEffects();
// Replaces it process-wide; nullptr restores the plain one.
void setWindowEffects(std::shared_ptr<WindowEffects> effects);

}  // namespace oskro::platform
