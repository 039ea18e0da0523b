/*
 * Picks a tile's symbol and colour from the file name by an ordered table of extension groups,
 * falling back to the folder symbol, and hands both the lookup and the drawing to FileKindIcon
 * with one look shared by every tile.
 */
#include "quarantine/QuarantineFileIcon.h"

#include "kit/SystemColors.h"

#include <QPainter>
#include <array>

namespace {
constexpr FileKindIcon::Look kLook{QuarantineFileIcon::kSide, 6, 12, 0.08, 0.6};

// Looked up in this order; the first kind listing the extension wins.
const std::array<FileKindIcon::Kind, 8>& kinds()
{
    // Built once, on the first call, and kept for the program's life; moving a group earlier
    // changes which kind wins for an extension listed twice.
    static const std::array<FileKindIcon::Kind, 8> table = {{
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

QString QuarantineFileIcon::extension(const QString& fileName) { return FileKindIcon::extension(fileName); }

QuarantineFileIcon::IconInfo QuarantineFileIcon::iconInfo() const
{
    // Folders and unknown kinds get the folder symbol.
    return FileKindIcon::lookup(fileName_, kinds(), {QStringLiteral("folder.fill"), SystemColors::cyan()});
}

void QuarantineFileIcon::paint(QPainter& painter, const QPointF& origin) const
{
    // The kind is looked up again on each paint; nothing is cached per icon.
    FileKindIcon::paintTile(painter, origin, iconInfo(), kLook);
}
