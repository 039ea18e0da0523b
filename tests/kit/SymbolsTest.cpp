// Every symbol name the program uses has an icon; icons render; unknown names draw the fallback.
#include "kit/Symbols.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {
// String literals that look like symbol names ("trash.fill"), or any literal handed straight to
// Symbols; dotted names that are something else (reverse-domain identifiers, file names) are
// left out by their first or last part.
QMap<QString, QString> symbolNamesInSources()
{
    // First parts that mark reverse-domain identifiers; a dotted literal starting with one of
    // these is not taken as a symbol name.
    static const QSet<QString> notSymbolPrefixes = {QStringLiteral("com"), QStringLiteral("org"), QStringLiteral("net"),
                                                    QStringLiteral("io"),  QStringLiteral("qt"),  QStringLiteral("de")};
    // Last parts that mark file names; "notes.txt" is skipped by its "txt".
    static const QSet<QString> fileExtensions = {
        QStringLiteral("plist"), QStringLiteral("json"), QStringLiteral("db"),   QStringLiteral("sqlite"),
        QStringLiteral("txt"),   QStringLiteral("log"),  QStringLiteral("png"),  QStringLiteral("jpg"),
        QStringLiteral("jpeg"),  QStringLiteral("svg"),  QStringLiteral("heic"), QStringLiteral("gif"),
        QStringLiteral("tiff"),  QStringLiteral("pdf"),  QStringLiteral("zip"),  QStringLiteral("gz"),
        QStringLiteral("tar"),   QStringLiteral("dmg"),  QStringLiteral("pkg"),  QStringLiteral("sh"),
        QStringLiteral("swift"), QStringLiteral("cpp"),  QStringLiteral("h"),    QStringLiteral("xml"),
        QStringLiteral("html"),  QStringLiteral("otf"),  QStringLiteral("ttf"),  QStringLiteral("app"),
        QStringLiteral("desktop"), QStringLiteral("service"), QStringLiteral("conf"), QStringLiteral("tmp"),
        QStringLiteral("list")};
    // Matches a quoted literal of lowercase words joined by dots, such as "trash.fill" or
    // "gauge.with.needle.fill"; a single word with no dot never matches, so such names are found
    // only by the direct pattern below.
    static const QRegularExpression dotted(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)+)\""));
    // Takes the first quoted literal in a call to Symbols::icon, paint, pixmap or has, as long as
    // no semicolon, newline or other quote comes before it; these names bypass the prefix and
    // extension filters.
    static const QRegularExpression direct(
        QStringLiteral("Symbols::(?:icon|paint|pixmap|has)\\([^\"\\n;]*?\"([^\"]+)\""));
    // A QMap keeps the names sorted, so failures are reported in a stable order.
    QMap<QString, QString> found;  // name -> first file
    // Every .cpp and .h file under the source tree's src folder, at any depth.
    QDirIterator it(QString::fromStdString(TestEnvironment::sourceDir() + "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        // A file that cannot be opened is skipped, not reported.
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = dotted.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            const QStringList parts = name.split(QLatin1Char('.'));
            // For example, "com.example.tool" is dropped by its first part and "notes.txt" by its
            // last.
            if (notSymbolPrefixes.contains(parts.first()) || fileExtensions.contains(parts.last())) continue;
            found.insert(name, path);
        }
        for (auto m = direct.globalMatch(text); m.hasNext();) found.insert(m.next().captured(1), path);
    }
    return found;
}

// Paints the symbol in white at size 24, centred in a transparent 40 by 40 image, so any pixel
// with alpha above zero was drawn by the symbol.
QImage paintSymbol(const QString& name)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Symbols::paint(p, QPointF(20, 20), name, 24, Qt::white);
    return image;
}

// Counts every pixel with any coverage, faint antialiased edges included.
int paintedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}
}  // namespace

TEST(Symbols, EveryNameUsedInTheSourcesHasAnIcon)
{
    const QMap<QString, QString> used = symbolNamesInSources();
    // The scan does find the names the code uses (the modules' symbols).
    EXPECT_TRUE(used.contains(QStringLiteral("gauge.with.needle.fill")));
    // Each failure names the symbol and a source file that uses it.
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        EXPECT_TRUE(Symbols::has(it.key())) << "no icon for \"" << it.key().toStdString() << "\" used in "
                                            << it.value().toStdString();
}

TEST(Symbols, EveryMappedIconIsCompiledInAndDraws)
{
    const QStringList names = Symbols::names();
    // A lower bound, so an empty or cut-short mapping fails instead of passing the loop trivially.
    EXPECT_GT(names.size(), 100);
    for (const QString& name : names) {
        // Each mapped name must resolve to a resource file that exists.
        EXPECT_TRUE(QFile::exists(Symbols::resourcePath(name))) << name.toStdString();
        // More than 10 covered pixels out of 1600 rules out an icon that draws nothing or only a
        // speck.
        EXPECT_GT(paintedPixels(paintSymbol(name)), 10) << name.toStdString();
    }
    // The icons' license file must sit beside them in the source tree.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(TestEnvironment::sourceDir() + "/resources/icons/LICENSE")));
}

TEST(Symbols, UnknownNameDrawsAVisibleFallbackInItsOwnColour)
{
    EXPECT_FALSE(Symbols::has(QStringLiteral("no.such.symbol")));
    // An unknown name has no resource path, shown as an empty string.
    EXPECT_TRUE(Symbols::resourcePath(QStringLiteral("no.such.symbol")).isEmpty());
    // Painting an unknown name still draws the fallback, and in its own colour rather than the
    // white that paintSymbol asks for.
    const QImage image = paintSymbol(QStringLiteral("no.such.symbol"));
    int magenta = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Counts opaque pixels with high red and blue and low green; the requested white fails
            // the green test, so only the fallback's own colour counts.
            magenta += c.alpha() == 255 && c.red() > 200 && c.green() < 60 && c.blue() > 120;
        }
    EXPECT_GT(magenta, 20);
}

TEST(Symbols, TintAndPixelRatio)
{
    const QPixmap one = Symbols::pixmap(QStringLiteral("trash.fill"), 20, Qt::red, 1.0);
    const QPixmap two = Symbols::pixmap(QStringLiteral("trash.fill"), 20, Qt::red, 2.0);
    // The same logical size at ratio 2.0 has twice the pixel width.
    EXPECT_EQ(two.width(), one.width() * 2);
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
    const QImage image = one.toImage();
    bool sawRed = false, sawOther = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Transparent pixels are skipped; every covered pixel must have some red and exactly
            // zero green and blue, so the tint replaces the icon's own colours everywhere it
            // draws.
            if (c.alpha() == 0) continue;
            if (c.red() > 0 && c.green() == 0 && c.blue() == 0) sawRed = true;
            else sawOther = true;
        }
    EXPECT_TRUE(sawRed);
    EXPECT_FALSE(sawOther);
}
