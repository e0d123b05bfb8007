#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

class QPainter;

namespace oskro {

// Every icon the application shows, drawn from the Material Icons font in any colour and
// at any size. The table in icons.cpp gives each its glyph and the name the navigation
// entries refer to it by.
enum class Icon {
  // Navigation pane
  home,
  scan,
  usb,
  usbOff,
  usbConnected,
  plug,
  unplug,
  configuration,
  controller,
  io,
  tuning,
  expert,
  calculator,
  segments,
  compare,
  canDump,
  dataLogger,
  firmware,
  settings,
  menu,
  search,
  // Commands
  upload,
  download,
  backup,
  restart,
  record,
  stop,
  add,
  remove,
  edit,
  trash,
  refresh,
  // Controls
  chevronDown,
  chevronUp,
  chevronLeft,
  chevronRight,
  check,
  close,
  warning,
  person,
  // Procedures and their states
  checkCircle,
  hourglass,
  error,
  autorenew,
  car,
  // Live values
  star,
  starOutline,
  bell,
  alert,
  toggleOn,
  toggleOff,
  speed,
  thermostat,
  dashboard,
  openInNew,
  dock,
  collapse,
  list,
  bookmarks,
  apps,
  dragIndicator,
  // Window buttons
  windowMinimize,
  windowMaximize,
  windowRestore,
  windowClose,
  // Docking area
  pin,
  dockMaximize,
  dockRestore,
  resizeGrip,
  guideLeft,
  guideRight,
  guideVertical,
  guideCenter,
  // Data logger
  playArrow,
  pause,
  zoomIn,
  zoomOut,
  history,
  folderOpen,
  folder,
  myLocation,
  aspectRatio,
  viewQuilt,
  // CAN dump
  contentCopy,
};

// The file the icons are drawn from, as the Debian package installs it.
inline constexpr const char* kIconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
// The package that provides that file.
inline constexpr const char* kIconFontPackage = "fonts-material-design-icons-iconfont";

// Checks that the file holds every icon and loads it into the application's font database
// (once; later calls only check). Returns an empty string on success, else a message that
// names the file and the package to install. Needs a QGuiApplication.
QString loadIconFont(const QString& fontFile = QString::fromLatin1(kIconFontFile));
bool iconFontLoaded();
// The icon font at the given pixel size (without fallback to other fonts).
QFont iconFont(int pixelSize);

// Every icon, in the order of the enum.
std::span<const Icon> allIcons();
char32_t iconCodePoint(Icon icon);
// The icon's name ("home", "canDump", ...), as data outside the widgets refers to it.
QString iconName(Icon icon);
std::optional<Icon> iconNamed(QStringView name);

// Draws the icon centred in `box` (the glyph's square is the box's shorter side) in `color`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color);
// The icon as a size x size pixmap for the given device pixel ratio.
QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);

// The icon in `color`; disabled in `disabledColor` (by default `color` at a third of its
// opacity); under the pointer of an auto-raised button in `activeColor` (by default `color`).
// It renders for each requested size and device pixel ratio, so it stays sharp on any screen.
QIcon themedIcon(Icon icon, const QColor& color, const QColor& disabledColor = QColor(),
                 const QColor& activeColor = QColor());

}  // namespace oskro
