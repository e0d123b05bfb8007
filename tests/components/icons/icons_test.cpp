#include "components/icons/icons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>

namespace oskro {
namespace {

QImage argb(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

// The box around every pixel that is not fully transparent.
QRect inkBox(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
  return box;
}

// Pixels that are neither empty nor fully covered: the blur along the glyph's edges.
int partlyCovered(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int a = qAlpha(image.pixel(x, y));
      if (a > 0 && a < 255) ++count;
    }
  return count;
}

// The colour of the most opaque pixel.
QColor ink(const QImage& image) {
  QColor best(Qt::transparent);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
  return best;
}

TEST(Icons, EveryIconHasItsOwnNameAndAGlyphOfTheLoadedFont) {
  ASSERT_TRUE(iconFontLoaded());
  const QFont font = iconFont(24);
  EXPECT_EQ(QFontInfo(font).family(), "Material Icons");
  const QFontMetrics metrics(font);
  const QRawFont raw = QRawFont::fromFont(font);
  ASSERT_TRUE(raw.isValid());
  const QRawFont file(QString::fromLatin1(kIconFontFile), 24);
  QSet<QString> names;
  ASSERT_FALSE(allIcons().empty());
  for (Icon icon : allIcons()) {
    const QString name = iconName(icon);
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(names.contains(name));
    names.insert(name);
    EXPECT_EQ(iconNamed(name), icon);
    const uint cp = iconCodePoint(icon);
    // Material Icons keeps its glyphs in the private use area.
    EXPECT_GE(cp, 0xe000u);
    EXPECT_LE(cp, 0xf8ffu);
    EXPECT_TRUE(metrics.inFontUcs4(cp));
    EXPECT_TRUE(raw.supportsCharacter(cp));
    EXPECT_TRUE(file.supportsCharacter(cp));
    // Drawn, the glyph leaves ink: no blank box.
    EXPECT_TRUE(inkBox(argb(iconPixmap(icon, Qt::black, 24, 1.0))).isValid());
  }
  EXPECT_FALSE(iconNamed(u"nonsense"));
  EXPECT_FALSE(iconNamed(u""));
}

TEST(Icons, PixmapsTakeTheColourTheyAreGiven) {
  // The text colours of the dark and the light look, an accent and a warning colour.
  for (const QColor& color : {QColor(0xff, 0xff, 0xff), QColor(0x1b, 0x1b, 0x1b), QColor(0x00, 0x78, 0xd4),
                              QColor(0xe8, 0x11, 0x23)}) {
    SCOPED_TRACE(color.name().toStdString());
    for (Icon icon : {Icon::home, Icon::stop, Icon::check, Icon::windowClose}) {
      const QImage image = argb(iconPixmap(icon, color, 24, 2.0));
      int solid = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (c.alpha() < 255) continue;
          ++solid;
          ASSERT_EQ(c.rgb(), color.rgb()) << iconName(icon).toStdString() << " at " << x << "," << y;
        }
      EXPECT_GT(solid, 0) << iconName(icon).toStdString();
    }
  }
}

TEST(Icons, ThemedIconsShowEachStateInItsColour) {
  const QColor text(0x1b, 0x1b, 0x1b), disabled(0xa0, 0xa0, 0xa0), hover(Qt::white);
  const QIcon full = themedIcon(Icon::stop, text, disabled, hover);
  EXPECT_FALSE(full.isNull());
  EXPECT_EQ(ink(argb(full.pixmap(QSize(24, 24), 1.0, QIcon::Normal))).rgba(), text.rgba());
  EXPECT_EQ(ink(argb(full.pixmap(QSize(24, 24), 1.0, QIcon::Selected))).rgba(), text.rgba());
  EXPECT_EQ(ink(argb(full.pixmap(QSize(24, 24), 1.0, QIcon::Disabled))).rgba(), disabled.rgba());
  EXPECT_EQ(ink(argb(full.pixmap(QSize(24, 24), 1.0, QIcon::Active))).rgba(), hover.rgba());
  // Without its own colours the disabled icon is the colour at a third of its opacity,
  // and the icon under the pointer keeps its colour.
  const QIcon plain = themedIcon(Icon::stop, text);
  const QColor faded = ink(argb(plain.pixmap(QSize(24, 24), 1.0, QIcon::Disabled)));
  EXPECT_NEAR(faded.red(), text.red(), 3);
  EXPECT_NEAR(faded.green(), text.green(), 3);
  EXPECT_NEAR(faded.blue(), text.blue(), 3);
  EXPECT_NEAR(faded.alpha(), 85, 2);
  EXPECT_EQ(ink(argb(plain.pixmap(QSize(24, 24), 1.0, QIcon::Active))).rgba(), text.rgba());
}

// Sizes the widgets use, at both ratios: each pixmap is drawn at its own resolution with
// the glyph in the middle, not scaled from another.
TEST(Icons, PixmapsAtRatioOneAndTwoAreFullSizeAndCentred) {
  for (qreal ratio : {1.0, 2.0})
    for (int size : {10, 12, 16, 20, 24, 32}) {
      SCOPED_TRACE(testing::Message() << size << " at " << ratio);
      for (const QPixmap& pixmap : {iconPixmap(Icon::add, Qt::black, size, ratio),
                                    themedIcon(Icon::add, Qt::black).pixmap(QSize(size, size), ratio)}) {
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.size(), QSize(size, size) * ratio);
        const QRect box = inkBox(argb(pixmap));
        ASSERT_TRUE(box.isValid());
        // The plus is symmetric: as much room left as right, above as below (within a pixel).
        const int device = int(size * ratio);
        EXPECT_LE(std::abs(box.left() - (device - 1 - box.right())), 1) << box.left() << " " << box.right();
        EXPECT_LE(std::abs(box.top() - (device - 1 - box.bottom())), 1) << box.top() << " " << box.bottom();
        // The glyph fills the same share of the square at every size (14 of 24 units).
        EXPECT_NEAR(box.width(), device * 14.0 / 24.0, 1.5);
      }
    }
}

// Where the icon's 24-unit grid meets whole device pixels, a square glyph has no blurred
// edge: at 24 and 48 device pixels, and also when the box does not start on a whole pixel.
TEST(Icons, SquareGlyphIsSharpOnTheDevicePixelGrid) {
  for (auto [size, ratio] : {std::pair{24, 1.0}, std::pair{24, 2.0}, std::pair{12, 2.0}, std::pair{48, 1.0}}) {
    SCOPED_TRACE(testing::Message() << size << " at " << ratio);
    const QImage drawn = argb(iconPixmap(Icon::stop, Qt::black, size, ratio));
    EXPECT_EQ(partlyCovered(drawn), 0);
    EXPECT_EQ(inkBox(drawn).width(), int(size * ratio) / 2);  // 12 of 24 units
    EXPECT_EQ(partlyCovered(argb(themedIcon(Icon::stop, Qt::black).pixmap(QSize(size, size), ratio))), 0);

    QPixmap offGrid(QSize(size + 3, size + 3) * ratio);
    offGrid.setDevicePixelRatio(ratio);
    offGrid.fill(Qt::transparent);
    {
      QPainter painter(&offGrid);
      paintIcon(painter, Icon::stop, QRectF(1.3, 1.7, size, size), Qt::black);
    }
    EXPECT_EQ(partlyCovered(argb(offGrid)), 0);
  }
}

// A missing or wrong font file is refused with a message naming the file and the package;
// the font already loaded stays in use.
TEST(Icons, WrongFontFileGivesAClearFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString notAFont = dir.filePath("MaterialIcons-Regular.ttf");
  {
    QFile file(notAFont);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font at all");
  }
  struct Case {
    QString file;
    QString reason;
  };
  const Case cases[] = {
      {dir.filePath("missing/MaterialIcons-Regular.ttf"), "is missing"},
      {dir.path(), "is missing"},
      {notAFont, "cannot be read as a font"},
      // A real font without the icons.
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "has no glyph for the icon \"home\" (U+E88A)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    if (c.file.startsWith("/usr") && !QFile::exists(c.file)) continue;
    const QString error = loadIconFont(c.file);
    EXPECT_TRUE(error.contains("\"" + c.file + "\"")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
    EXPECT_TRUE(error.contains("fonts-material-design-icons-iconfont")) << error.toStdString();
  }
  EXPECT_TRUE(iconFontLoaded());
  EXPECT_EQ(loadIconFont(), QString());
  EXPECT_EQ(QFontInfo(iconFont(16)).family(), "Material Icons");
}

}  // namespace
}  // namespace oskro
