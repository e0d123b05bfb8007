/*
 * Keeps the table that gives each Icon its name and its character in the icon font, and draws
 * those characters as icons. The table is indexed directly by the enum's value, which the
 * compile-time checks below enforce. loadIconFont must succeed before drawing for the registered
 * family to be used: it checks the file against every row, then stores the family that iconFont
 * asks for. paintIcon is the one drawing routine; iconPixmap and GlyphIconEngine both go through
 * it, and the engine keeps its results in the process-wide QPixmapCache.
 */
#include "components/icons/icons.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cmath>

namespace oskro {

namespace {

// One row of the table: the enum value it must sit at, the name that iconName and iconNamed use,
// and the character that glyphText draws.
struct IconEntry {
  Icon icon;
  const char* name;
  char32_t codePoint;  // in the Material Icons font; the comment gives the font's own name
};

// The one list of the application's icons.
constexpr std::array kIcons{
    IconEntry{Icon::home, "home", 0xe88a},                // home
    IconEntry{Icon::scan, "scan", 0xe627},                // sync
    IconEntry{Icon::usb, "usb", 0xe1e0},                  // usb
    IconEntry{Icon::usbOff, "usbOff", 0xe4fa},            // usb_off
    IconEntry{Icon::usbConnected, "usbConnected", 0xefe6},  // cable
    IconEntry{Icon::plug, "plug", 0xe63c},                // power
    IconEntry{Icon::unplug, "unplug", 0xe646},            // power_off
    IconEntry{Icon::configuration, "configuration", 0xe429},  // tune
    IconEntry{Icon::controller, "controller", 0xe322},    // memory
    IconEntry{Icon::io, "io", 0xe8c0},                    // settings_input_component
    IconEntry{Icon::tuning, "tuning", 0xe3ec},            // grid_on
    IconEntry{Icon::expert, "expert", 0xe869},            // build
    IconEntry{Icon::calculator, "calculator", 0xea5f},    // calculate
    IconEntry{Icon::segments, "segments", 0xe1db},        // storage
    IconEntry{Icon::compare, "compare", 0xeb7d},          // difference
    IconEntry{Icon::canDump, "canDump", 0xeb2f},          // lan
    IconEntry{Icon::dataLogger, "dataLogger", 0xe6e1},    // show_chart
    IconEntry{Icon::firmware, "firmware", 0xe2c3},        // cloud_upload
    IconEntry{Icon::settings, "settings", 0xe8b8},        // settings
    IconEntry{Icon::menu, "menu", 0xe5d2},                // menu
    IconEntry{Icon::search, "search", 0xe8b6},            // search
    IconEntry{Icon::upload, "upload", 0xf09b},            // upload
    IconEntry{Icon::download, "download", 0xf090},        // download
    IconEntry{Icon::backup, "backup", 0xe8ba},            // settings_backup_restore
    IconEntry{Icon::restart, "restart", 0xf053},          // restart_alt
    IconEntry{Icon::record, "record", 0xe061},            // fiber_manual_record
    IconEntry{Icon::stop, "stop", 0xe047},                // stop
    IconEntry{Icon::add, "add", 0xe145},                  // add
    IconEntry{Icon::remove, "remove", 0xe15b},            // remove
    IconEntry{Icon::edit, "edit", 0xe3c9},                // edit
    IconEntry{Icon::trash, "trash", 0xe872},              // delete
    IconEntry{Icon::refresh, "refresh", 0xe5d5},          // refresh
    IconEntry{Icon::chevronDown, "chevronDown", 0xe5cf},  // expand_more
    IconEntry{Icon::chevronUp, "chevronUp", 0xe5ce},      // expand_less
    IconEntry{Icon::chevronLeft, "chevronLeft", 0xe5cb},  // chevron_left
    IconEntry{Icon::chevronRight, "chevronRight", 0xe5cc},  // chevron_right
    IconEntry{Icon::check, "check", 0xe5ca},              // check
    IconEntry{Icon::close, "close", 0xe5cd},              // close
    IconEntry{Icon::warning, "warning", 0xe002},          // warning
    IconEntry{Icon::person, "person", 0xe7fd},            // person
    IconEntry{Icon::checkCircle, "checkCircle", 0xe86c},  // check_circle
    IconEntry{Icon::hourglass, "hourglass", 0xe88b},      // hourglass_empty
    IconEntry{Icon::error, "error", 0xe000},              // error
    IconEntry{Icon::autorenew, "autorenew", 0xe863},      // autorenew
    IconEntry{Icon::car, "car", 0xe531},                  // directions_car
    IconEntry{Icon::star, "star", 0xe838},                // star
    IconEntry{Icon::starOutline, "starOutline", 0xe83a},  // star_border
    IconEntry{Icon::bell, "bell", 0xe7f4},                // notifications
    IconEntry{Icon::alert, "alert", 0xe645},              // priority_high
    IconEntry{Icon::toggleOn, "toggleOn", 0xe9f6},        // toggle_on
    IconEntry{Icon::toggleOff, "toggleOff", 0xe9f5},      // toggle_off
    IconEntry{Icon::speed, "speed", 0xe9e4},              // speed
    IconEntry{Icon::thermostat, "thermostat", 0xf076},    // thermostat
    IconEntry{Icon::dashboard, "dashboard", 0xe871},      // dashboard
    IconEntry{Icon::openInNew, "openInNew", 0xe89e},      // open_in_new
    IconEntry{Icon::dock, "dock", 0xe258},                // vertical_align_bottom
    IconEntry{Icon::collapse, "collapse", 0xf1cf},        // close_fullscreen
    IconEntry{Icon::list, "list", 0xe896},                // list
    IconEntry{Icon::bookmarks, "bookmarks", 0xe98b},      // bookmarks
    IconEntry{Icon::apps, "apps", 0xe5c3},                // apps
    IconEntry{Icon::dragIndicator, "dragIndicator", 0xe945},  // drag_indicator
    IconEntry{Icon::windowMinimize, "windowMinimize", 0xe15b},  // remove
    IconEntry{Icon::windowMaximize, "windowMaximize", 0xe3c6},  // crop_square
    IconEntry{Icon::windowRestore, "windowRestore", 0xe3e0},    // filter_none
    IconEntry{Icon::windowClose, "windowClose", 0xe5cd},        // close
    IconEntry{Icon::pin, "pin", 0xf10d},                        // push_pin
    IconEntry{Icon::dockMaximize, "dockMaximize", 0xf1ce},      // open_in_full
    IconEntry{Icon::dockRestore, "dockRestore", 0xf1cf},        // close_fullscreen
    IconEntry{Icon::resizeGrip, "resizeGrip", 0xf1e4},          // south_east
    IconEntry{Icon::guideLeft, "guideLeft", 0xe5c4},            // arrow_back
    IconEntry{Icon::guideRight, "guideRight", 0xe5c8},          // arrow_forward
    IconEntry{Icon::guideVertical, "guideVertical", 0xea16},    // height
    IconEntry{Icon::guideCenter, "guideCenter", 0xe8d8},        // tab
    // Data logger
    IconEntry{Icon::playArrow, "playArrow", 0xe037},      // play_arrow
    IconEntry{Icon::pause, "pause", 0xe034},              // pause
    IconEntry{Icon::zoomIn, "zoomIn", 0xe8ff},            // zoom_in
    IconEntry{Icon::zoomOut, "zoomOut", 0xe900},          // zoom_out
    IconEntry{Icon::history, "history", 0xe889},          // history
    IconEntry{Icon::folderOpen, "folderOpen", 0xe2c8},    // folder_open
    IconEntry{Icon::folder, "folder", 0xe2c7},            // folder
    IconEntry{Icon::myLocation, "myLocation", 0xe55c},    // my_location
    IconEntry{Icon::aspectRatio, "aspectRatio", 0xe85b},  // aspect_ratio
    IconEntry{Icon::viewQuilt, "viewQuilt", 0xe8f1},      // view_quilt
    // CAN dump
    IconEntry{Icon::contentCopy, "contentCopy", 0xe14d},  // content_copy
};

// Checks at compile time that every row's icon equals its index, so a row moved out of place stops
// the build rather than drawing the wrong glyph.
constexpr bool tableFollowsTheEnum() {
  for (std::size_t i = 0; i < kIcons.size(); ++i)
    if (static_cast<std::size_t>(kIcons[i].icon) != i) return false;
  return true;
}
static_assert(tableFollowsTheEnum(), "every icon has its row, in the order of the enum");
// The first check passes for a table that simply ends early; this one also requires the table to
// reach the last enumerator.
static_assert(static_cast<std::size_t>(Icon::contentCopy) + 1 == kIcons.size(), "every icon has its row");

// Plain indexing with no bounds check, correct for every enumerator only because of the two checks
// above.
const IconEntry& entryOf(Icon icon) { return kIcons[static_cast<std::size_t>(icon)]; }

// Built once, on the first call, as a function-local static; the span that allIcons returns refers
// to this array, so it stays valid for the whole run.
const std::array<Icon, kIcons.size()>& iconList() {
  static const auto list = [] {
    std::array<Icon, kIcons.size()> out{};
    for (std::size_t i = 0; i < kIcons.size(); ++i) out[i] = kIcons[i].icon;
    return out;
  }();
  return list;
}

// The family the font registers under; taken from the file once it is loaded.
QString& loadedFamily() {
  // Empty until loadIconFont succeeds, and iconFontLoaded reads exactly that.
  static QString family;
  return family;
}

// fromUcs4 turns the single code point into the UTF-16 that QString holds.
QString glyphText(Icon icon) {
  const char32_t cp = entryOf(icon).codePoint;
  return QString::fromUcs4(&cp, 1);
}

// Keeps the colour's RGB and divides only its alpha by three, so opaque 1.0 becomes about 0.33 and
// 0.6 becomes 0.2.
QColor dimmed(const QColor& color) {
  QColor c = color;
  c.setAlphaF(c.alphaF() / 3);
  return c;
}

// Draws a glyph at each size and ratio a widget asks for, so that nothing is scaled.
class GlyphIconEngine : public QIconEngine {
 public:
  // A default, invalid QColor for `disabled` or `active` means colorFor falls back to the normal
  // colour.
  GlyphIconEngine(Icon icon, QColor normal, QColor disabled, QColor active)
      : icon_(icon), normal_(normal), disabled_(disabled), active_(active) {}

  // Paints straight into the target at the painter's own resolution, with no intermediate pixmap.
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    paintIcon(*painter, icon_, rect, colorFor(mode));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // A request without a ratio is served by the same cached path at ratio 1.
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` is in device pixels; QIcon sets the ratio on what it hands out.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    // An empty size gives a null pixmap instead of a zero-sized one.
    if (size.isEmpty()) return {};
    const QColor color = colorFor(mode);
    // The key holds the code point, the full ARGB colour and the size; opaque black at 48x48 for
    // home gives "oskro-icon-e88a-ff000000-48x48". Icons that share a code point, such as remove
    // and windowMinimize, therefore share cached pixmaps.
    const QString key = QStringLiteral("oskro-icon-%1-%2-%3x%4")
                            .arg(entryOf(icon_).codePoint, 0, 16)
                            .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size.width())
                            .arg(size.height());
    QPixmap pixmap;
    // The cache may evict entries at any time, in which case the pixmap is simply painted again.
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    {
      QPainter p(&pixmap);
      paintIcon(p, icon_, QRectF(QPointF(0, 0), QSizeF(size)), color);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
  }

  // The copy carries the same icon and colours, so a cloned QIcon looks the same.
  QIconEngine* clone() const override { return new GlyphIconEngine(*this); }
  QString key() const override { return QStringLiteral("oskro-glyph"); }
  bool isNull() override { return false; }

 private:
  // Disabled uses its own colour or a dimmed normal, Active uses its own colour or normal, and
  // every other mode, Selected included, uses normal.
  QColor colorFor(QIcon::Mode mode) const {
    switch (mode) {
      case QIcon::Disabled:
        return disabled_.isValid() ? disabled_ : dimmed(normal_);
      case QIcon::Active:
        return active_.isValid() ? active_ : normal_;
      default:
        return normal_;
    }
  }

  Icon icon_;
  QColor normal_;
  QColor disabled_;
  QColor active_;
};

}  // namespace

// Fails at the first problem, in this order: no such file, not a readable font, a table character
// the font lacks. Only after all checks pass is the file registered, so a file that fails any
// check never enters the font database.
QString loadIconFont(const QString& fontFile) {
  const auto failure = [&](const QString& what) {
    return QStringLiteral("The icon font \"%1\" %2. Install the package \"%3\" (apt-get install %3).")
        .arg(fontFile, what, QString::fromLatin1(kIconFontPackage));
  };
  // The file is checked on every call, also once a font is loaded, so that a wrong file is
  // always reported.
  if (!QFileInfo(fontFile).isFile()) return failure(QStringLiteral("is missing"));
  // QRawFont reads the file directly, without registering it, so the check has no effect on the
  // application's fonts.
  const QRawFont raw(fontFile, 24);
  if (!raw.isValid()) return failure(QStringLiteral("cannot be read as a font"));
  // Every icon must be in the file: an older or different font would draw blanks.
  for (const IconEntry& e : kIcons)
    if (!raw.supportsCharacter(static_cast<uint>(e.codePoint)))
      return failure(QStringLiteral("has no glyph for the icon \"%1\" (U+%2); it may be an older version")
                         .arg(QLatin1String(e.name), QString::number(uint(e.codePoint), 16).toUpper()));
  // Once a family is stored, later calls stop after the checks, so the file is registered at most
  // once.
  if (iconFontLoaded()) return {};
  const int id = QFontDatabase::addApplicationFont(fontFile);
  // A negative id means registration failed, and no families are queried for it.
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  if (families.isEmpty()) {
    // A file that registered but yields no family is removed again before the failure is reported.
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
    return failure(QStringLiteral("cannot be loaded"));
  }
  // The first family is the one every later iconFont call asks for.
  loadedFamily() = families.first();
  return {};
}

bool iconFontLoaded() { return !loadedFamily().isEmpty(); }

QFont iconFont(int pixelSize) {
  // Before a successful load the font asks for the family by the literal name "Material Icons".
  QFont font(iconFontLoaded() ? loadedFamily() : QStringLiteral("Material Icons"));
  // Zero or negative sizes are raised to 1 pixel.
  font.setPixelSize(std::max(1, pixelSize));
  // Without font merging, a missing character is not drawn from another font; without hinting, the
  // shapes are not snapped differently at each size.
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

std::span<const Icon> allIcons() { return iconList(); }

char32_t iconCodePoint(Icon icon) { return entryOf(icon).codePoint; }

QString iconName(Icon icon) { return QLatin1String(entryOf(icon).name); }

// A linear, case-sensitive search over the table; the first row whose name matches wins, and an
// unknown name gives nullopt.
std::optional<Icon> iconNamed(QStringView name) {
  for (const IconEntry& e : kIcons)
    if (name == QLatin1String(e.name)) return e.icon;
  return std::nullopt;
}

void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color) {
  // The glyph square is the shorter side: a 40x24 box gives side 24, centre (20,12), top-left
  // (8,0), and a baseline at y 24.
  const qreal side = std::min(box.width(), box.height());
  // An empty or inverted box draws nothing.
  if (side <= 0) return;
  // The size is rounded to whole pixels, at least 1, so 23.6 draws at 24.
  const int pixels = std::max(1, int(std::lround(side)));
  // The font places each glyph's square between the baseline and one em above it.
  QPointF topLeft(box.center().x() - pixels / 2.0, box.center().y() - pixels / 2.0);
  // On a plain (translated or scaled) device the square starts on a whole device pixel,
  // so the glyph's straight edges fall on the pixel grid the same way at every position.
  const QTransform toDevice = painter.deviceTransform();
  // Only translation and scaling are snapped; rotation, shear or projection keep the unrounded
  // position.
  if (toDevice.type() <= QTransform::TxScale) {
    const QPointF onDevice = toDevice.map(topLeft);
    // With a device scale of 2, a top-left at x 8.3 maps to 16.6, rounds to 17 and maps back to
    // 8.5.
    topLeft = toDevice.inverted().map(QPointF(std::round(onDevice.x()), std::round(onDevice.y())));
  }
  // save and restore leave the caller's font, pen and render hints as they were.
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(iconFont(pixels));
  painter.setPen(color);
  // The baseline lies one glyph square below the top, matching the placement described above.
  painter.drawText(QPointF(topLeft.x(), topLeft.y() + pixels), glyphText(icon));
  painter.restore();
}

QPixmap iconPixmap(Icon icon, const QColor& color, int size, qreal devicePixelRatio) {
  // A zero or negative ratio is treated as 1.
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // The pixmap holds size times ratio device pixels, for example 48x48 for size 24 at ratio 2,
  // while paintIcon draws in the 24x24 logical box.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paintIcon(painter, icon, QRectF(0, 0, size, size), color);
  return pixmap;
}

QIcon themedIcon(Icon icon, const QColor& color, const QColor& disabledColor, const QColor& activeColor) {
  // The QIcon takes ownership of the engine it is given.
  return QIcon(new GlyphIconEngine(icon, color, disabledColor, activeColor));
}

}  // namespace oskro
