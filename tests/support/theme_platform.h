#pragma once

#include <memory>
#include <vector>

#include "core/platform/system_appearance.h"
#include "core/platform/window_effects.h"

namespace oskro::test {

// A desktop whose accent and brightness a test sets, read anew at every use.
class ScriptedAppearance : public platform::SystemAppearance {
 public:
  platform::SystemAccentShades shades = platform::PlainSystemAppearance().accentColor();
  platform::Brightness shade = platform::Brightness::light;
  platform::SystemAccentShades accentColor() const override { return shades; }
  platform::Brightness brightness() const override { return shade; }
};

// Every backdrop request, in order.
class RecordingWindowEffects : public platform::WindowEffects {
 public:
  std::vector<platform::WindowEffectRequest> requests;
  void apply(const platform::WindowEffectRequest& request) override { requests.push_back(request); }
};

// Installs both for the lifetime of the guard, then restores the plain ones.
struct ThemePlatformGuard {
  std::shared_ptr<ScriptedAppearance> appearance = std::make_shared<ScriptedAppearance>();
  std::shared_ptr<RecordingWindowEffects> effects = std::make_shared<RecordingWindowEffects>();
  ThemePlatformGuard() {
    platform::setSystemAppearance(appearance);
    platform::setWindowEffects(effects);
  }
  ~ThemePlatformGuard() {
    platform::setSystemAppearance(nullptr);
    platform::setWindowEffects(nullptr);
  }
  ThemePlatformGuard(const ThemePlatformGuard&) = delete;
  ThemePlatformGuard& operator=(const ThemePlatformGuard&) = delete;
};

}  // namespace oskro::test
