#include "largefiles/LargeFileStyle.h"

#include "foundation/ColorPalette.h"
#include "kit/SystemColors.h"

#include <array>
#include <initializer_list>

namespace LargeFileStyle {
namespace {
struct Kind {
    std::initializer_list<const char*> extensions;
    const char* symbol;
    QColor (*color)();
};

// Looked up in this order; the first kind listing the extension wins.
const std::array<Kind, 9>& kinds()
{
    static const std::array<Kind, 9> table = {{
        {{"zip", "rar", "7z", "tar", "gz"}, "doc.zipper", &SystemColors::yellow},
        {{"dmg", "iso"}, "opticaldiscsymbol", &SystemColors::blue},
        {{"pkg"}, "shippingbox", &SystemColors::orange},
        {{"mp4", "mov", "avi", "mkv", "wmv"}, "film", &SystemColors::purple},
        {{"mp3", "wav", "flac", "aac", "m4a"}, "music.note", &SystemColors::pink},
        {{"png", "jpg", "jpeg", "gif", "heic", "tiff", "psd"}, "photo", &SystemColors::green},
        {{"pdf"}, "doc.text.fill", &SystemColors::red},
        {{"app"}, "app.gift.fill", &SystemColors::cyan},
        {{"vmdk", "qcow2", "vdi"}, "desktopcomputer", &SystemColors::orange},
    }};
    return table;
}

// The text after the last dot of the last component; a leading dot starts no extension.
QString extension(const QString& fileName)
{
    const QString last = fileName.section(QLatin1Char('/'), -1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == last.size() - 1) return {};
    return last.mid(dot + 1).toLower();
}
}  // namespace

QColor sizeColor(uint64_t bytes)
{
    if (bytes > 5368709120ULL) return SystemColors::red();
    if (bytes > 1073741824ULL) return SystemColors::orange();
    if (bytes > 524288000ULL) return SystemColors::yellow();
    return ColorPalette::accent();
}

TypeIcon fileTypeIcon(const QString& fileName)
{
    const QString ext = extension(fileName);
    if (!ext.isEmpty())
        for (const Kind& kind : kinds())
            for (const char* e : kind.extensions)
                if (ext == QLatin1String(e)) return {QString::fromLatin1(kind.symbol), kind.color()};
    return {QStringLiteral("doc.fill"), SystemColors::gray()};
}

}  // namespace LargeFileStyle
