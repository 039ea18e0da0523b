#include "quarantine/QuarantineFileIcon.h"

#include "kit/Shapes.h"
#include "kit/Symbols.h"
#include "kit/SystemColors.h"

#include <QPainter>
#include <array>

namespace {
constexpr double kCornerRadius = 6, kSymbolSize = 12;

struct Kind {
    std::initializer_list<const char*> extensions;
    const char* symbol;
    QColor (*color)();
};

// Looked up in this order; the first kind listing the extension wins.
const std::array<Kind, 8>& kinds()
{
    static const std::array<Kind, 8> table = {{
        {{"zip", "rar", "7z", "tar", "gz"}, "doc.zipper", &SystemColors::yellow},
        {{"dmg", "iso"}, "opticaldiscsymbol", &SystemColors::blue},
        {{"pkg"}, "shippingbox", &SystemColors::orange},
        {{"pdf"}, "doc.text.fill", &SystemColors::red},
        {{"mp4", "mov", "avi", "mkv"}, "film", &SystemColors::purple},
        {{"mp3", "wav", "flac"}, "music.note", &SystemColors::pink},
        {{"png", "jpg", "jpeg", "gif", "heic"}, "photo", &SystemColors::green},
        {{"log", "txt"}, "doc.plaintext", &SystemColors::gray},
    }};
    return table;
}
}  // namespace

QString QuarantineFileIcon::extension(const QString& fileName)
{
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, not an extension.
    if (dot <= 0) return {};
    return last.mid(dot + 1).toLower();
}

QuarantineFileIcon::IconInfo QuarantineFileIcon::iconInfo() const
{
    const QString ext = extension(fileName_);
    if (!ext.isEmpty()) {
        for (const Kind& kind : kinds())
            for (const char* e : kind.extensions)
                if (ext == QLatin1String(e)) return {QString::fromLatin1(kind.symbol), kind.color()};
    }
    return {QStringLiteral("folder.fill"), SystemColors::cyan()};
}

void QuarantineFileIcon::paint(QPainter& painter, const QPointF& origin) const
{
    const IconInfo info = iconInfo();
    const QRectF tile(origin, QSizeF(kSide, kSide));
    painter.fillPath(Shapes::continuousRoundedRect(tile, kCornerRadius), SystemColors::opacity(info.color, 0.08));
    Symbols::paint(painter, tile.center(), info.symbol, kSymbolSize, SystemColors::opacity(info.color, 0.6));
}
