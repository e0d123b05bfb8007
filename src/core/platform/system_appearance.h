#pragma once

#include <QtGlobal>
#include <memory>

namespace oskro::platform {

enum class Brightness { light, dark };

// The system's accent colour with the six shades the system derives from it (ARGB).
struct SystemAccentShades {
  quint32 accent = 0;
  quint32 darkest = 0;
  quint32 darker = 0;
  quint32 dark = 0;
  quint32 light = 0;
  quint32 lighter = 0;
  quint32 lightest = 0;
  bool operator==(const SystemAccentShades&) const = default;
};

// What the desktop says about its look.
class SystemAppearance {
 public:
  virtual ~SystemAppearance() = default;
  // The accent colour in use now; an implementation that cannot read one gives its stand-in.
  virtual SystemAccentShades accentColor() const = 0;
  virtual Brightness brightness() const = 0;
};

// For desktops that publish no accent colour: the usual default blue accent (0078D4 with
// its desktop shades) stands in, and the desktop counts as light, which is what the toolkit assumes there.
class PlainSystemAppearance : public SystemAppearance {
 public:
  SystemAccentShades accentColor() const override;
  Brightness brightness() const override { return Brightness::light; }
};

// The appearance in use: the plain one unless replaced.
const SystemAppearance& systemAppearance();
// Replaces it process-wide; nullptr restores the plain one.
void setSystemAppearance(std::shared_ptr<const SystemAppearance> appearance);

}  // namespace oskro::platform
