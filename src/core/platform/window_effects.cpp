/*
 * Names window effects by their enum position and holds the process-wide backdrop implementation.
 * That is a plain one that only records each request, unless setWindowEffects installs another; an
 * empty pointer reinstalls a fresh plain one.
 */
#include "core/platform/window_effects.h"

namespace oskro::platform {

QString windowEffectName(WindowEffect effect) {
  static const char* const names[kWindowEffectCount] = {
      "disabled",  "solid",      "transparent", "aero",          "acrylic",           "mica",
      "tabbed",    "titlebar",   "selection",   "menu",          "popover",           "sidebar",
      "headerView", "sheet",     "windowBackground", "hudWindow", "fullScreenUI",     "toolTip",
      "contentBackground", "underWindowBackground", "underPageBackground"};
  const int i = static_cast<int>(effect);
  // The name table follows the enum order, so position 12 reads "headerView"; a value cast from
  // outside 0..20 gives an empty string.
  return i >= 0 && i < kWindowEffectCount ? QString::fromLatin1(names[i]) : QString();
}

namespace {
std::shared_ptr<WindowEffects>& current() {
  static std::shared_ptr<WindowEffects> effects = std::make_shared<PlainWindowEffects>();
  return effects;
}
}  // namespace

WindowEffects& windowEffects() { return *current(); }

void setWindowEffects(std::shared_ptr<WindowEffects> effects) {
  current() = effects ? std::move(effects) : std::make_shared<PlainWindowEffects>();
}

}  // namespace oskro::platform
