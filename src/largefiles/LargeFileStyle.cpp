/*
 * Maps a file's size to a warning colour and its name's extension to a symbol and colour for the
 * large-files row. The extension table is built once, on first use, and passed to
 * FileKindIcon::lookup with a gray "doc.fill" fallback.
 */
#include "largefiles/LargeFileStyle.h"

#include "foundation/ColorPalette.h"
#include "kit/SystemColors.h"

#include <array>

namespace LargeFileStyle {
namespace {
// Looked up in this order; the first kind listing the extension wins.
const std::array<FileKindIcon::Kind, 9>& kinds()
{
    // A function-local static, so the table is built once, on the first call, and the reference
    // returned stays valid for the rest of the run.
    static const std::array<FileKindIcon::Kind, 9> table = {{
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

}  // namespace

QColor sizeColor(uint64_t bytes)
{
    // Each bound is strict. Exactly 1073741824 bytes is not above the second bound, so it falls
    // through to the third test and comes out yellow.
    if (bytes > 5368709120ULL) return SystemColors::red();
    if (bytes > 1073741824ULL) return SystemColors::orange();
    if (bytes > 524288000ULL) return SystemColors::yellow();
    return ColorPalette::accent();
}

TypeIcon fileTypeIcon(const QString& fileName)
{
    // The fallback is used for any extension that no entry of kinds() lists.
    return FileKindIcon::lookup(fileName, kinds(), {QStringLiteral("doc.fill"), SystemColors::gray()});
}

}  // namespace LargeFileStyle
