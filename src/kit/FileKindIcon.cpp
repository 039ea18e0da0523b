/*
 * Turns a file name into a symbol and colour and paints them as a tile. extension isolates the
 * lower-cased last extension, and lookup walks the caller's kind table in order for it. paintTile
 * fills a rounded square and centres the symbol on it, both in the looked-up colour at the Look's
 * two opacities.
 */
#include "kit/FileKindIcon.h"

#include "kit/Painting.h"
#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>

namespace FileKindIcon {

QString extension(const QString& fileName)
{
    // Section -1 keeps only the text after the last slash, so a dot in a folder name ("a.b/c")
    // never counts.
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A trailing dot ("notes.") passes this check and yields an empty extension, which lookup
    // treats like no extension.
    if (dot <= 0) return {};
    return last.mid(dot + 1).toLower();
}

Info lookup(const QString& fileName, std::span<const Kind> kinds, const Info& fallback)
{
    const QString ext = extension(fileName);
    if (!ext.isEmpty())
        for (const Kind& kind : kinds)
            for (const char* e : kind.extensions)
                if (ext == QLatin1String(e)) return {QString::fromLatin1(kind.symbol), kind.color()};
    return fallback;
}

void paintTile(QPainter& painter, const QPointF& origin, const Info& info, const Look& look)
{
    const QRectF tile(origin, QSizeF(look.side, look.side));
    Painting::fillRounded(painter, tile, look.cornerRadius, SystemColors::opacity(info.color, look.fillOpacity));
    Symbols::paint(painter, tile.center(), info.symbol, look.symbolSize, SystemColors::opacity(info.color, look.symbolOpacity));
}

}  // namespace FileKindIcon
