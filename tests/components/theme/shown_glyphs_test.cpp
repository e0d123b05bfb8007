// Every sign the application writes in its texts (emoji, arrows, dots) must have a glyph in one
// of the installed fonts; otherwise Qt draws an empty box in its place. The texts are read from
// the string literals of the source tree, so a new text with an uncovered sign fails here.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>
#include <map>
#include <set>

#include "oskro_test_paths.h"

namespace oskro {
namespace {

struct Sign {
  char32_t code = 0;
  QString where;  // "file:line" of its first use
};

// The characters above Latin-1 inside string and character literals of one C++ file (comments
// skipped), with the line of each.
std::vector<std::pair<char32_t, int>> literalSigns(const QString& text) {
  std::vector<std::pair<char32_t, int>> found;
  enum { code, lineComment, blockComment, literal } state = code;
  QChar quote;
  int line = 1;
  const QList<uint> chars = text.toUcs4();
  for (qsizetype i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    const char32_t next = i + 1 < chars.size() ? chars[i + 1] : 0;
    if (c == '\n') ++line;
    switch (state) {
      case code:
        if (c == '/' && next == '/') state = lineComment;
        else if (c == '/' && next == '*') state = blockComment, ++i;
        else if (c == '"' || c == '\'') state = literal, quote = QChar(c);
        break;
      case lineComment:
        if (c == '\n') state = code;
        break;
      case blockComment:
        if (c == '*' && next == '/') state = code, ++i;
        break;
      case literal:
        if (c == '\\') ++i;
        else if (c == quote.unicode() || c == '\n') state = code;
        else if (c > 0xFF) found.emplace_back(c, line);
        break;
    }
  }
  return found;
}

// Joiners and presentation selectors shape the sign before them and have no glyph of their own.
bool drawsNoGlyph(char32_t c) {
  return c == 0x200D || c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x2060 && c <= 0x2064) ||
         (c >= 0x1F3FB && c <= 0x1F3FF);
}

TEST(ShownGlyphs, EverySignInTheApplicationsTextsHasAGlyphInAnInstalledFont) {
  std::map<char32_t, Sign> signs;
  QDirIterator files(QStringLiteral(OSKRO_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  int read = 0;
  while (files.hasNext()) {
    QFile file(files.next());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    ++read;
    for (const auto& [c, line] : literalSigns(QString::fromUtf8(file.readAll())))
      if (!drawsNoGlyph(c) && !signs.count(c))
        signs[c] = {c, file.fileName().mid(int(qstrlen(OSKRO_SOURCE_DIR)) + 1) + QLatin1Char(':') + QString::number(line)};
  }
  ASSERT_GT(read, 100) << "the source tree was found";
  ASSERT_TRUE(signs.count(U'❌')) << "the texts of the home screen were read";

  std::vector<QRawFont> fonts;
  for (const QString& family : QFontDatabase::families()) fonts.push_back(QRawFont::fromFont(QFont(family)));
  QStringList missing;
  for (const auto& [code, sign] : signs) {
    const bool covered =
        std::any_of(fonts.begin(), fonts.end(), [&](const QRawFont& f) { return f.isValid() && f.supportsCharacter(code); });
    if (!covered)
      missing << QStringLiteral("U+%1 %2 (%3)")
                     .arg(uint(code), 4, 16, QLatin1Char('0'))
                     .arg(QString::fromUcs4(&code, 1), sign.where);
  }
  EXPECT_TRUE(missing.isEmpty()) << "no installed font draws:\n" << missing.join('\n').toStdString()
                                 << "\n(install the fonts of scripts/deps.sh, or draw the sign from the icon set)";
}

TEST(ShownGlyphs, SignsAreReadFromLiteralsOnly) {
  const QString source = QStringLiteral(
      "// a comment with ✓\n"
      "auto a = QStringLiteral(\"❌ No devices\");  // and → here\n"
      "/* ⚠ block\n ⚠ */ char b = '·'; auto c = \"\\\"✅\";\n");
  const auto found = literalSigns(source);
  ASSERT_EQ(found.size(), 2u) << "comments and Latin-1 are skipped";
  EXPECT_EQ(found[0], std::make_pair(char32_t(U'❌'), 2));
  EXPECT_EQ(found[1], std::make_pair(char32_t(U'✅'), 4));
}

}  // namespace
}  // namespace oskro
