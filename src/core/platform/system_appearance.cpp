#include "core/platform/system_appearance.h"

namespace oskro::platform {

SystemAccentShades PlainSystemAppearance::accentColor() const {
  // The desktop's usual default accent, blue 0078D4, with the shades desktops derive from it.
  return SystemAccentShades{0xFF0078D4u, 0xFF001A68u, 0xFF003E92u, 0xFF0067C0u,
                            0xFF0091F8u, 0xFF4CC2FFu, 0xFF99EBFFu};
}

namespace {
std::shared_ptr<const SystemAppearance>& current() {
  static std::shared_ptr<const SystemAppearance> appearance = std::make_shared<PlainSystemAppearance>();
  return appearance;
}
}  // namespace

const SystemAppearance& systemAppearance() { return *current(); }

void setSystemAppearance(std::shared_ptr<const SystemAppearance> appearance) {
  current() = appearance ? std::move(appearance) : std::make_shared<PlainSystemAppearance>();
}

}  // namespace oskro::platform
